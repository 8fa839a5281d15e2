#pragma once

// The application binary run as a user would run it, with its own home
// folder and a local model repository, and a text field in another process
// for its text to land in. Shared by the end-to-end test and the latency
// benchmark.

#include "support/model_repository_server.h"

#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A text field in another process: its window id and every change of its text.
class TextTarget {
public:
    explicit TextTarget(QString program);
    ~TextTarget();

    // Starts it; its X window id, or empty.
    QString start();
    bool has(const QByteArray &line) const { return m_output.split('\n').contains(line); }
    int textChanges() const { return int(m_output.count("TEXT:")); }
    const QByteArray &output() const { return m_output; }

private:
    QString m_program;
    QProcess m_process;
    QByteArray m_output;
};

class ApplicationProcess {
public:
    // `binary`: the application; `hotkey` and `settings` are stored before it starts.
    ApplicationProcess(QString binary, QString hotkey, QJsonObject settings = {});
    ~ApplicationProcess();

    // Serves `modelFile` as the default model and starts the application.
    bool start(const QString &modelFile);
    // The model is loaded and the hotkey registered, within `timeoutMs`.
    bool waitUntilReady(int timeoutMs);

    QString home(const QString &relative = QString()) const { return m_home.filePath(relative); }
    QString log() const;
    bool logged(const QString &text) const { return log().contains(text); }
    QStringList files(const QString &folder, const QString &pattern) const;
    // The tray's status words in the order the host took them.
    QStringList trayStatuses() const;
    // Sends `signal` (SIGTERM, SIGINT) and waits up to `timeoutMs` for the
    // process to end: its exit code, or -1 when it is still running or crashed.
    int signalAndWait(int signal, int timeoutMs);

private:
    QString m_binary;
    QString m_hotkey;
    QJsonObject m_settings;
    QTemporaryDir m_home;
    std::unique_ptr<ModelRepositoryServer> m_repository;
    QProcess m_process;
};

// Runs a program to its end; false when it fails or hangs.
bool runProgram(const QString &program, const QStringList &arguments, QString *error = nullptr);
