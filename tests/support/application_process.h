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

    // Starts it with `environment`; its window id, or empty.
    QString start(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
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

    // Runs the binary through `wrapper` (a program and its arguments, such as
    // a tracer) when not empty.
    void setWrapper(QStringList wrapper) { m_wrapper = std::move(wrapper); }
    // The log level to start with; empty: the application's own default.
    void setLogLevel(QString level) { m_logLevel = std::move(level); }
    // Set in the application's environment after everything else (a Wayland
    // session: QT_QPA_PLATFORM, WAYLAND_DISPLAY, a session bus, PATH).
    void setEnvironment(QProcessEnvironment extra) { m_extraEnvironment = std::move(extra); }
    // Starts without the local repository and catalog: the application then
    // fetches from its built-in public repository.
    void useBuiltInRepository() { m_builtInRepository = true; }

    // Serves `modelFile` as the default model and starts the application.
    bool start(const QString &modelFile);
    // The application's own process (not the wrapper's); 0 when there is none.
    qint64 applicationPid() const;
    // The model is loaded and the hotkey registered, within `timeoutMs`.
    bool waitUntilReady(int timeoutMs);

    QString home(const QString &relative = QString()) const { return m_home.filePath(relative); }
    // The local repository's port; 0 when there is none.
    quint16 repositoryPort() const { return m_repository ? m_repository->port() : 0; }
    QString log() const;
    bool logged(const QString &text) const { return log().contains(text); }
    QStringList files(const QString &folder, const QString &pattern) const;
    // The tray's status words in the order the host took them.
    QStringList trayStatuses() const;
    // The main window's X11 id while it is on screen (not the tray icon's
    // window); empty when it is not.
    QString visibleMainWindow() const;
    // Sends `signal` (SIGTERM, SIGINT) and waits up to `timeoutMs` for the
    // process to end: its exit code, or -1 when it is still running or crashed.
    int signalAndWait(int signal, int timeoutMs);

private:
    QString m_binary;
    QString m_hotkey;
    QJsonObject m_settings;
    QStringList m_wrapper;
    QString m_logLevel = QStringLiteral("debug");
    bool m_builtInRepository = false;
    QProcessEnvironment m_extraEnvironment;
    QTemporaryDir m_home;
    std::unique_ptr<ModelRepositoryServer> m_repository;
    QByteArray m_console; // before the process: it may still write here while it ends
    QProcess m_process;
};

// Runs a program to its end; false when it fails or hangs.
bool runProgram(const QString &program, const QStringList &arguments, QString *error = nullptr);
