#pragma once

#include "core/whisper/model_catalog.h"
#include "shared/utils/app_exception.h"
#include "shared/utils/app_logger.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// The TLS handshake with the model repository failed, typically because its
// certificate did not verify. The retry loop recognises it by this type (and
// its text form) to give the certificate advice.
class HandshakeException : public AppException {
public:
    using AppException::AppException;
    QString typeName() const override { return QStringLiteral("HandshakeException"); }
};

// The models the application offers: where their files live, whether a file
// is present and intact, and downloading one with resume, three attempts and
// SHA-256 verification against the catalog. Lives on the UI thread; hashing
// runs on a worker thread. Logs to the console only.
class ModelManager {
public:
    using Progress = std::function<void(double)>;
    // Before each pause between attempts: the attempt that follows it, and how long it waits.
    using RetryWait = std::function<void(int nextAttempt, std::chrono::milliseconds pause)>;

    static constexpr qint64 minimumModelBytes = 1048576;
    static constexpr int downloadAttempts = 3;

    // Empty arguments: "<support folder>/models/whisper", the configured
    // repository, and the built-in catalog with the rows of the
    // QUILLET_MODEL_CATALOG file (when set) replacing the rows of the same id.
    explicit ModelManager(QString modelsDirectory = {}, QString repositoryBaseUrl = {},
                          QList<ModelInfo> catalog = {},
                          std::chrono::milliseconds retryPauseUnit = std::chrono::seconds(2));
    virtual ~ModelManager();

    ModelManager(const ModelManager &) = delete;
    ModelManager &operator=(const ModelManager &) = delete;

    const QList<ModelInfo> &catalog() const { return m_catalog; }
    std::optional<ModelInfo> modelInfo(const QString &id) const;

    // Creates the folder (with its parents) when it is missing.
    QString getModelsDirectory();
    // Throws ArgumentError "Unknown model: <id>".
    virtual QString getModelPath(const QString &id);

    // Never fails. A quick check (skipVerification) looks at the cache, or at
    // the file's existence and size only; a full check also hashes the file,
    // reporting the fraction hashed (0.0 first, 1.0 last, no value twice).
    virtual QCoro::Task<bool> isModelDownloaded(QString id, bool skipVerification = false,
                                                Progress onVerificationProgress = {});
    // Returns the model's path once it is present and verified. Throws
    // ArgumentError for an unknown id, AppException after three failed attempts.
    virtual QCoro::Task<QString> downloadModel(QString id, Progress onProgress);

    // The connection time-out (no response headers in time aborts) and the
    // idle time-out (no bytes in time aborts): 30 s and 600 s by default.
    void setTimeouts(std::chrono::milliseconds connection, std::chrono::milliseconds idle);
    // Told of every pause between download attempts; empty: nobody is.
    void setRetryListener(RetryWait listener) { m_onRetryWait = std::move(listener); }

    static QString _formatBytes(qint64 bytes);
    // True when the value looks like a stand-in rather than a real digest, so
    // verifying against it would make no sense.
    static bool isPlaceholderChecksum(const QString &sha256);

private:
    QCoro::Task<bool> _verifyChecksum(QString path, QString expected, Progress onProgress);
    QCoro::Task<QString> _downloadAttempt(ModelInfo model, QString path, Progress onProgress,
                                          bool allowResume);
    ModelInfo _requireModel(const QString &id) const;

    QString m_modelsDirectory;
    QString m_repositoryBaseUrl;
    QList<ModelInfo> m_catalog;
    std::chrono::milliseconds m_retryPauseUnit;
    std::chrono::milliseconds m_connectionTimeout = std::chrono::seconds(30);
    std::chrono::milliseconds m_idleTimeout = std::chrono::seconds(600);
    QHash<QString, bool> m_statusCache;
    RetryWait m_onRetryWait;
    ConsoleLogger m_log;
};
