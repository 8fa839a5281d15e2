#pragma once

#include "core/whisper/model_manager.h"

#include <QFile>
#include <QString>

#include <functional>
#include <optional>

class QNetworkReply;

// The SHA-256 of a model file as 64 lower-case hexadecimal characters, or
// why it could not be computed.
struct ModelFileHash {
    QString hex;
    QString error;
};

// Streams the file through the hash one block at a time, so memory stays at
// one block whatever the model's size. Meant for a worker thread: `onBlock`
// is called there after every block with the bytes hashed so far.
ModelFileHash hashModelFile(const QString &path,
                            const std::function<void(qint64 done, qint64 total)> &onBlock);

// Streams one response body into the model file, block by block, reporting
// progress against the catalog size, and keeps what the download attempt
// needs to judge the response afterwards. Lives on the reply's thread.
class ModelBodyWriter {
public:
    ModelBodyWriter(QNetworkReply *reply, const ModelInfo &model, QString path, qint64 offset,
                    const ModelManager::Progress &onProgress, const ConsoleLogger &log);

    // The repository's headers may come with a redirect rather than the
    // final answer, so they are picked up whenever headers arrive.
    void captureRepositoryHeaders();
    // The HTTP status; a file:// repository has none, and a readable file
    // there counts as 200.
    std::optional<int> status() const;
    void onReadyRead();
    // After the reply has finished: takes what is left and closes the file.
    void finish();

    qint64 bodyBytes() const { return m_receivedThisResponse; }
    const std::optional<QString> &writeError() const { return m_writeError; }

private:
    void _start();
    void _drain();

    QNetworkReply *m_reply;
    const ModelInfo &m_model;
    QFile m_file;
    qint64 m_offset;
    const ModelManager::Progress &m_onProgress;
    const ConsoleLogger &m_log;
    bool m_started = false;
    qint64 m_received = 0;
    qint64 m_receivedThisResponse = 0;
    QString m_linkedEtag;
    std::optional<qint64> m_linkedSize;
    std::optional<QString> m_writeError;
};
