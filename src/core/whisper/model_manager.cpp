/*
 * Finds, checks and downloads recognition models listed in a catalog (built-in or overridden) into
 * a models folder. isModelDownloaded judges a file by its presence, by its size against the
 * catalog and, unless verification is skipped, by its SHA-256 hashed on a thread-pool thread, and
 * it caches each verdict per id. downloadModel returns at once for a model already in place;
 * otherwise it runs up to downloadAttempts attempts with growing pauses between them. Each
 * _downloadAttempt makes a GET request, resuming with a Range header only when allowed, streams
 * the body through ModelBodyWriter, turns the outcome into exceptions and verifies the digest. All
 * of this runs as coroutines on the caller's event loop.
 */
#include "model_manager.h"

#include "core/whisper/model_file_stream.h"
#include "shared/utils/app_paths.h"
#include "shared/utils/async_delay.h"
#include "shared/utils/model_repository_config.h"
#include "shared/utils/private_files.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSet>
#include <QSslCertificate>
#include <QSslError>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>

namespace {

constexpr qint64 mebibyte = 1048576;

// User-facing advice that ends the final exception when the last error looks like a certificate
// failure; the error text is appended after it.
const QString certificateAdvice =
    QStringLiteral("SSL Certificate Verification Failed\n\nThis usually means:\n"
                   "  • Your system time is incorrect\n"
                   "  • A corporate proxy is intercepting SSL connections\n"
                   "  • System certificates need updating\n\nPlease try:\n"
                   "  1. Verify your system date/time is correct\n"
                   "  2. Try a different network (e.g., mobile hotspot)\n"
                   "  3. Update your operating system\n"
                   "  4. Check with your IT department if on corporate network\n\nTechnical details: ");

// Prefixed to the log line of an attempt that failed on a handshake or certificate.
const QString certificateCauses =
    QStringLiteral("SSL certificate verification failed during download.\n\nPossible causes:\n"
                   "  1. System time is incorrect - check date/time settings\n"
                   "  2. Corporate proxy/firewall - check network settings\n"
                   "  3. Outdated system certificates - update your OS\n"
                   "  4. Network configuration issue - try different network\n\nError: ");

// Recognises certificate failures by marker text in a message, for errors that did not arrive as
// HandshakeException.
bool looksLikeCertificateFailure(const QString &text)
{
    return text.contains(QLatin1String("CERTIFICATE_VERIFY_FAILED")) ||
           text.contains(QLatin1String("HandshakeException"));
}

// Milliseconds as decimal seconds for messages: 1500 ms gives "1.5" and 30000 ms gives "30".
QString secondsText(std::chrono::milliseconds duration)
{
    return QString::number(static_cast<double>(duration.count()) / 1000.0);
}

// Deletes through the event loop: a reply may still be delivering a signal.
struct LaterDeleter {
    void operator()(QObject *object) const { object->deleteLater(); }
};

// Joins each attribute of the subject, or of the issuer when `issuer` is set, as "/NAME=value",
// one entry per value, so a certificate with CN and O gives "/CN=.../O=..."; the result is empty
// when there are none.
QString distinguishedName(const QSslCertificate &certificate, bool issuer)
{
    const QList<QByteArray> attributes =
        issuer ? certificate.issuerInfoAttributes() : certificate.subjectInfoAttributes();
    QString name;
    for (const QByteArray &attribute : attributes) {
        const QStringList values =
            issuer ? certificate.issuerInfo(attribute) : certificate.subjectInfo(attribute);
        for (const QString &value : values)
            name += QLatin1Char('/') + QString::fromLatin1(attribute) + QLatin1Char('=') + value;
    }
    return name;
}

} // namespace

// Empty arguments fall back to defaults: the application support folder's models/whisper, the
// configured repository URL, and the built-in catalog with the configured override file applied
// when there is one.
ModelManager::ModelManager(QString modelsDirectory, QString repositoryBaseUrl, QList<ModelInfo> catalog,
                           std::chrono::milliseconds retryPauseUnit)
    : m_modelsDirectory(std::move(modelsDirectory))
    , m_repositoryBaseUrl(std::move(repositoryBaseUrl))
    , m_catalog(std::move(catalog))
    , m_retryPauseUnit(retryPauseUnit)
{
    if (m_modelsDirectory.isEmpty())
        m_modelsDirectory = AppPaths::applicationSupportDirectory() + QStringLiteral("/models/whisper");
    if (m_repositoryBaseUrl.isEmpty())
        m_repositoryBaseUrl = ModelRepositoryConfig::repositoryBaseUrl();
    while (m_repositoryBaseUrl.endsWith(QLatin1Char('/')))
        m_repositoryBaseUrl.chop(1);
    if (m_catalog.isEmpty()) {
        const std::optional<QString> overrides = ModelRepositoryConfig::catalogOverridePath();
        m_catalog = overrides ? ModelCatalog::withOverrides(ModelCatalog::builtIn(), *overrides)
                              : ModelCatalog::builtIn();
    }
}

ModelManager::~ModelManager() = default;

// Searches this manager's catalog, which may differ from ModelCatalog::builtIn by its overrides.
std::optional<ModelInfo> ModelManager::modelInfo(const QString &id) const
{
    for (const ModelInfo &model : m_catalog) {
        if (model.id == id)
            return model;
    }
    return std::nullopt;
}

// Throws ArgumentError for an id outside the catalog.
ModelInfo ModelManager::_requireModel(const QString &id) const
{
    std::optional<ModelInfo> model = modelInfo(id);
    if (!model)
        throw ArgumentError(QStringLiteral("Unknown model: ") + id);
    return *model;
}

QString ModelManager::getModelsDirectory()
{
    // Checked before creating, so the log line appears only when the folder is new; a folder that
    // cannot be made throws AppException.
    const bool existed = QFileInfo(m_modelsDirectory).isDir();
    QString error;
    if (!PrivateFiles::makeFolder(m_modelsDirectory, &error))
        throw AppException(QStringLiteral("Cannot create models directory: ") + error);
    if (!existed)
        m_log.info(QStringLiteral("Created models directory: ") + m_modelsDirectory);
    return m_modelsDirectory;
}

QString ModelManager::getModelPath(const QString &id)
{
    // Does not create the folder, and throws for an unknown id.
    return m_modelsDirectory + QLatin1Char('/') + _requireModel(id).fileName;
}

void ModelManager::setTimeouts(std::chrono::milliseconds connection, std::chrono::milliseconds idle)
{
    m_connectionTimeout = connection;
    m_idleTimeout = idle;
}

// The cache is read only when verification is skipped, but every outcome below is stored, so a
// later skipped check reuses a verified or failed result.
QCoro::Task<bool> ModelManager::isModelDownloaded(QString id, bool skipVerification,
                                                  Progress onVerificationProgress)
{
    if (skipVerification) {
        const auto cached = m_statusCache.constFind(id);
        if (cached != m_statusCache.cend()) {
            m_log.debug(QStringLiteral("Model \"%1\" status from cache: %2")
                            .arg(id, *cached ? QLatin1String("true") : QLatin1String("false")));
            co_return *cached;
        }
    }

    // The listener sees each value once: the check and the hashing both mark
    // the start and the end.
    Progress report;
    if (onVerificationProgress) {
        // The last fraction is shared by every copy of the wrapper, so the 0.0 and 1.0 sent both
        // here and by _verifyChecksum reach the listener once each.
        auto last = std::make_shared<std::optional<double>>();
        Progress listener = onVerificationProgress;
        report = [last, listener](double fraction) {
            if (*last && **last == fraction)
                return;
            *last = fraction;
            listener(fraction);
        };
    }

    std::optional<QString> failure;
    try {
        const QString path = getModelPath(id);
        const QFileInfo file(path);
        if (!file.isFile()) {
            m_statusCache.insert(id, false);
            co_return false;
        }
        // Below minimumModelBytes the file is refused whatever the catalog says.
        if (file.size() < minimumModelBytes) {
            m_log.warning(
                QStringLiteral("Model file too small: %1 bytes, likely incomplete").arg(file.size()));
            m_statusCache.insert(id, false);
            co_return false;
        }
        const ModelInfo model = _requireModel(id);
        // Shorter than the catalog says: an interrupted download, which the
        // download resumes, not a damaged model to report.
        if (model.sizeBytes > 0 && file.size() < model.sizeBytes) {
            m_log.warning(QStringLiteral("Model file incomplete: %1 of %2 bytes, the download will resume")
                              .arg(file.size())
                              .arg(model.sizeBytes));
            m_statusCache.insert(id, false);
            co_return false;
        }
        // Skipping verification accepts a file of at least the catalog size without hashing it.
        if (skipVerification) {
            m_statusCache.insert(id, true);
            co_return true;
        }
        // A placeholder digest cannot be checked, so the file counts as downloaded on its size
        // alone.
        if (!isPlaceholderChecksum(model.sha256)) {
            if (report)
                report(0.0);
            QCoro::Task<bool> verification = _verifyChecksum(path, model.sha256, report);
            const bool intact = co_await verification;
            if (!intact) {
                m_log.warning(QStringLiteral("Model \"%1\" failed checksum verification: %2").arg(id, path));
                m_statusCache.insert(id, false);
                co_return false;
            }
            if (report)
                report(1.0);
        }
        m_statusCache.insert(id, true);
        co_return true;
    } catch (const AppException &error) {
        failure = error.toString();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // Errors caught above are logged here, outside the handlers, and count as not downloaded.
    m_log.error(QStringLiteral("Error checking model: ") + failure.value_or(QString()));
    m_statusCache.insert(id, false);
    co_return false;
}

QCoro::Task<bool> ModelManager::_verifyChecksum(QString path, QString expected, Progress onProgress)
{
    m_log.info(QStringLiteral("Verifying SHA256 checksum of ") + path);
    if (onProgress)
        onProgress(0.0);
    // A string of any length other than 64 cannot be a SHA-256 hex digest, so the file is refused
    // before hashing.
    if (expected.size() != 64) {
        m_log.error(QStringLiteral("Invalid SHA256 hash length: %1").arg(expected.size()));
        co_return false;
    }

    // The worker posts each fraction to this object, so the listener runs on
    // this thread; the posts are delivered before the object goes.
    auto receiver = std::make_unique<QObject>();
    QObject *target = receiver.get();
    // Points at this coroutine's own parameter, which stays in the coroutine frame until the
    // posted calls have been delivered below.
    const Progress *listener = onProgress ? &onProgress : nullptr;
    const QString file = path;
    const auto onBlock = [target, listener](qint64 done, qint64 total) {
        if (!listener)
            return;
        // total is never below done, so the fraction stays between 0 and 1.
        const double fraction = static_cast<double>(done) / static_cast<double>(total);
        QMetaObject::invokeMethod(
            target, [listener, fraction] { (*listener)(fraction); }, Qt::QueuedConnection);
    };
    QFuture<ModelFileHash> hashing =
        QtConcurrent::run([file, onBlock] { return hashModelFile(file, onBlock); });
    const ModelFileHash outcome = co_await hashing;
    // Delivers the queued progress calls still waiting for target before it is destroyed, so none
    // is lost and none runs after the listener is gone.
    QCoreApplication::sendPostedEvents(target, QEvent::MetaCall);
    receiver.reset();

    if (!outcome.error.isEmpty()) {
        m_log.error(QStringLiteral("Checksum verification failed: ") + outcome.error);
        co_return false;
    }
    // Compared without regard to case, so a catalog digest in upper case still matches the
    // lower-case hex.
    if (outcome.hex.compare(expected, Qt::CaseInsensitive) != 0) {
        m_log.error(
            QStringLiteral("Checksum mismatch:\n  Expected: %1\n  Actual: %2").arg(expected, outcome.hex));
        co_return false;
    }
    m_log.info(QStringLiteral("Checksum verified: ") + path);
    if (onProgress)
        onProgress(1.0);
    co_return true;
}

QCoro::Task<QString> ModelManager::downloadModel(QString id, Progress onProgress)
{
    const ModelInfo model = _requireModel(id);
    const QString path = getModelPath(id);
    // A file already present and intact is not fetched again.
    QCoro::Task<bool> check = isModelDownloaded(id);
    if (co_await check) {
        m_log.info(QStringLiteral("Model already downloaded: ") + path);
        if (onProgress)
            onProgress(1.0);
        co_return path;
    }
    // Creates the models folder before any attempt writes into it, and throws when it cannot.
    getModelsDirectory();
    m_log.info(QStringLiteral("Downloading model: %1 (%2)").arg(id, _formatBytes(model.sizeBytes)));

    QString lastError;
    for (int attempt = 1; attempt <= downloadAttempts; ++attempt) {
        m_log.info(QStringLiteral("Download attempt %1/%2").arg(attempt).arg(downloadAttempts));
        bool handshake = false;
        try {
            // Only the first attempt may resume a partial file. Each failed attempt removes its
            // file, so the later attempts start from byte zero.
            QCoro::Task<QString> single = _downloadAttempt(model, path, onProgress, attempt == 1);
            const QString downloaded = co_await single;
            co_return downloaded;
        } catch (const HandshakeException &error) {
            handshake = true;
            lastError = error.toString();
        } catch (const AppException &error) {
            lastError = error.toString();
        } catch (const std::exception &error) {
            lastError = QString::fromUtf8(error.what());
        }

        // Handshake exceptions, and errors whose text reads like a certificate failure, get the
        // longer certificate message in the log.
        if (handshake || looksLikeCertificateFailure(lastError))
            m_log.error(certificateCauses + lastError);
        else
            m_log.error(QStringLiteral("Download attempt %1 failed: %2").arg(attempt).arg(lastError));
        // Whatever the attempt left is suspect: the next one starts afresh.
        if (QFileInfo::exists(path))
            QFile::remove(path);
        if (attempt < downloadAttempts) {
            // Pauses grow linearly: with a 2 s unit, the waits after attempts 1 and 2 are 2 s and
            // 4 s.
            const std::chrono::milliseconds pause = m_retryPauseUnit * attempt;
            m_log.info(QStringLiteral("Waiting %1s before retry...").arg(secondsText(pause)));
            // The listener learns the number of the coming attempt and how long the wait will be.
            if (m_onRetryWait)
                m_onRetryWait(attempt + 1, pause);
            QCoro::Task<> waiting = delay(pause);
            co_await waiting;
        }
    }

    const QString detail = looksLikeCertificateFailure(lastError)
                               ? certificateAdvice + lastError
                               : QStringLiteral("Last error: ") + lastError;
    throw AppException(
        QStringLiteral("Failed to download model after %1 attempts.\n\n").arg(downloadAttempts) + detail);
}

QCoro::Task<QString> ModelManager::_downloadAttempt(ModelInfo model, QString path, Progress onProgress,
                                                    bool allowResume)
{
    const QUrl url(m_repositoryBaseUrl + QLatin1Char('/') + model.fileName);
    qint64 offset = 0;
    const QFileInfo partial(path);
    // A partial file of at least one byte is continued from its end: 100 MiB on disk asks for
    // "bytes=104857600-".
    if (allowResume && partial.isFile() && partial.size() >= 1) {
        offset = partial.size();
        m_log.info(QStringLiteral("Resuming download from byte %1").arg(offset));
    }

    QNetworkRequest request(url);
    if (offset > 0)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + '-');
    // The transfer timeout is the idle timeout: Qt aborts the reply when no data moves for that
    // long.
    request.setTransferTimeout(static_cast<int>(m_idleTimeout.count()));

    // A fresh client per attempt, so that no connection outlives the attempt.
    std::unique_ptr<QNetworkAccessManager, LaterDeleter> client(new QNetworkAccessManager);
    // The reply is owned by the client, so the later deleteLater of the client disposes of the
    // reply as well.
    QNetworkReply *reply = client->get(request);
    // Owns every connection below: they end with the attempt.
    auto context = std::make_unique<QObject>();
    // The writer and the flags below live in the coroutine frame, and the lambdas reach them by
    // pointer; this holds because resetting context disconnects the lambdas before the frame ends.
    ModelBodyWriter writer(reply, model, path, offset, onProgress, m_log);
    ModelBodyWriter *body = &writer;
    const ConsoleLogger *log = &m_log;

    auto connectTimer = std::make_unique<QTimer>();
    connectTimer->setSingleShot(true);
    bool timedOut = false;
    bool *timedOutFlag = &timedOut;
    QTimer *timer = connectTimer.get();
    // Fires only when no headers, redirect or data arrive within the connection timeout; the flag
    // tells this abort apart from other cancellations.
    QObject::connect(timer, &QTimer::timeout, context.get(), [reply, timedOutFlag] {
        *timedOutFlag = true;
        reply->abort();
    });
    // Headers or a redirect end the wait for a connection, and repository headers may come with
    // either.
    const auto onHeaders = [timer, body] {
        timer->stop();
        body->captureRepositoryHeaders();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, context.get(), onHeaders);
    QObject::connect(reply, &QNetworkReply::redirected, context.get(), onHeaders);
    QObject::connect(reply, &QNetworkReply::readyRead, context.get(), [timer, body] {
        timer->stop();
        body->onReadyRead();
    });

    // Certificate problems are logged and left unignored, so Qt refuses the
    // connection and the reply ends with a handshake failure.
    std::optional<QString> certificateProblem;
    std::optional<QString> *problem = &certificateProblem;
    // Collects the text of each error and prefers a certificate attached to an error over the peer
    // certificate; the port shown is 443 when the URL names none.
    QObject::connect(
        reply, &QNetworkReply::sslErrors, context.get(),
        [reply, problem, log](const QList<QSslError> &errors) {
            QSslCertificate certificate = reply->sslConfiguration().peerCertificate();
            QStringList reasons;
            for (const QSslError &error : errors) {
                reasons << error.errorString();
                if (!error.certificate().isNull())
                    certificate = error.certificate();
            }
            const QUrl address = reply->url();
            log->warning(QStringLiteral("SSL certificate verification failed for %1:%2\nSubject: "
                                        "%3\nIssuer: %4\nValid from: %5\nValid until: %6")
                             .arg(address.host())
                             .arg(address.port(443))
                             .arg(distinguishedName(certificate, false), distinguishedName(certificate, true),
                                  certificate.effectiveDate().toString(Qt::ISODate),
                                  certificate.expiryDate().toString(Qt::ISODate)));
            *problem = reasons.join(QStringLiteral("; "));
        });

    timer->start(m_connectionTimeout);
    // Suspends until the reply finishes, by completion, by error or by abort.
    auto finished = qCoro(reply, &QNetworkReply::finished);
    co_await finished;
    connectTimer->stop();
    // Writes out the rest of the body and closes the file before the outcome is judged.
    writer.finish();

    // The reply's figures are read now, because resetting the client below deletes the reply.
    const std::optional<int> status = writer.status();
    const QNetworkReply::NetworkError networkError = reply->error();
    const QString networkErrorText = reply->errorString();
    const QVariant contentLength = reply->header(QNetworkRequest::ContentLengthHeader);
    const QString host =
        QStringLiteral("%1:%2").arg(url.host()).arg(url.port(url.scheme() == "https" ? 443 : 80));
    // Context goes first, disconnecting the lambdas, and only then are the client and its reply
    // scheduled for deletion.
    context.reset();
    client.reset();

    // A timeout is checked first, because the abort it caused also sets a network error.
    if (timedOut) {
        throw AppException(
            QStringLiteral("No response from %1 within %2 s").arg(host, secondsText(m_connectionTimeout)));
    }
    if (certificateProblem || networkError == QNetworkReply::SslHandshakeFailedError) {
        throw HandshakeException(QStringLiteral("Certificate verification failed for %1: %2")
                                     .arg(host, certificateProblem.value_or(networkErrorText)));
    }
    // Any status other than 200 or 206 fails the attempt. A 416 means the range start lies past
    // the server's file, so the partial file is dropped and the next try starts from the
    // beginning.
    if (status && *status != 200 && *status != 206) {
        if (*status == 416) {
            m_log.warning(
                QStringLiteral("Server cannot satisfy the range request; removing the partial file"));
            if (QFileInfo::exists(path))
                QFile::remove(path);
        }
        throw AppException(QStringLiteral("Failed to download model: HTTP %1").arg(*status));
    }
    // A write error is reported before the network error, because the writer's abort makes the
    // reply fail as well.
    if (writer.writeError())
        throw AppException(*writer.writeError());
    if (networkError != QNetworkReply::NoError)
        throw AppException(QStringLiteral("Download failed: ") + networkErrorText);
    // bodyBytes counts this response only, as Content-Length does for both full and ranged
    // answers: resuming at 100 MB with Content-Length 50 MB and 40 MB received reports a cut after
    // 40 MB of 50 MB.
    if (contentLength.isValid() && writer.bodyBytes() < contentLength.toLongLong()) {
        throw AppException(QStringLiteral("Download cut off after %1 of %2 bytes")
                               .arg(writer.bodyBytes())
                               .arg(contentLength.toLongLong()));
    }
    m_log.info(QStringLiteral("Download complete: ") + _formatBytes(QFileInfo(path).size()));

    // Only the catalog's digest is trusted: the repository's own header is
    // informative and must not decide what a good file is.
    if (isPlaceholderChecksum(model.sha256)) {
        m_log.warning(QStringLiteral("No real SHA256 checksum known for model \"%1\"; skipping verification")
                          .arg(model.id));
    } else {
        // A mismatch removes the file and throws, and downloadModel treats that as a failed
        // attempt.
        QCoro::Task<bool> verification = _verifyChecksum(path, model.sha256, Progress());
        const bool intact = co_await verification;
        if (!intact) {
            QFile::remove(path);
            throw AppException(QStringLiteral("Model checksum verification failed"));
        }
    }
    m_log.info(QStringLiteral("Model downloaded successfully: ") + path);
    co_return path;
}

// Binary units under the short names: 1536 gives "1.5 KB", 1048576 gives "1.0 MB" and 1073741824
// gives "1.0 GB".
QString ModelManager::_formatBytes(qint64 bytes)
{
    const double value = static_cast<double>(bytes);
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < mebibyte)
        return QString::number(value / 1024.0, 'f', 1) + QStringLiteral(" KB");
    if (bytes >= 1073741824)
        return QString::number(value / 1073741824.0, 'f', 1) + QStringLiteral(" GB");
    return QString::number(value / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

// Recognises digests that are not real ones: 64 characters made of a single 4 to 8 character unit
// repeated, such as a 4-character group written 16 times, or using at most four distinct
// characters. Any other length returns false, and _verifyChecksum then refuses it on its length.
bool ModelManager::isPlaceholderChecksum(const QString &sha256)
{
    if (sha256.size() != 64)
        return false;
    static const QRegularExpression repeatedUnit(QStringLiteral("^(.{4,8})\\1+$"));
    if (repeatedUnit.match(sha256).hasMatch())
        return true;
    const QSet<QChar> distinct(sha256.cbegin(), sha256.cend());
    return distinct.size() <= 4;
}
