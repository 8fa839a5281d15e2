/*
 * Computes a model file's SHA-256 in fixed blocks and writes one HTTP response body into the model
 * file. ModelBodyWriter is driven by the reply's signals. On the first data, onReadyRead checks
 * the status, opens the file in append or truncate mode, and then drains the reply into it. finish
 * is called once the reply has ended: it starts the writer if data never came, drains the rest and
 * closes the file. The reply, the model, the progress callback and the logger are held by pointer
 * or reference and must outlive the writer. Afterwards status, bodyBytes and writeError tell the
 * caller how the response went.
 */
#include "model_file_stream.h"

#include "shared/utils/private_files.h"

#include <QCryptographicHash>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace {

constexpr qint64 mebibyte = 1048576;
// Hashing reads this much at a time: progress every MiB, memory stays flat.
constexpr qint64 hashBlockBytes = mebibyte;
// The most taken from the network buffer in one go.
constexpr qint64 writeBlockBytes = 256 * 1024;

} // namespace

ModelFileHash hashModelFile(const QString &path,
                            const std::function<void(qint64 done, qint64 total)> &onBlock)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("Cannot open %1: %2").arg(path, file.errorString())};
    // total is the size when the file was opened; the reported total is raised to done if the file
    // grows while it is being read.
    const qint64 total = file.size();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(hashBlockBytes, Qt::Uninitialized);
    qint64 done = 0;
    while (true) {
        const qint64 count = file.read(block.data(), block.size());
        // A negative count is a read error and zero is end of file. An empty file is hashed
        // without any onBlock call.
        if (count < 0)
            return {{}, QStringLiteral("Cannot read %1: %2").arg(path, file.errorString())};
        if (count == 0)
            break;
        hash.addData(QByteArrayView(block.constData(), count));
        done += count;
        onBlock(done, std::max(done, total));
    }
    // toHex gives lower-case characters, the catalog's form.
    return {QString::fromLatin1(hash.result().toHex()), {}};
}

ModelBodyWriter::ModelBodyWriter(QNetworkReply *reply, const ModelInfo &model, QString path, qint64 offset,
                                 const ModelManager::Progress &onProgress, const ConsoleLogger &log)
    : m_reply(reply)
    , m_model(model)
    , m_file(std::move(path))
    , m_offset(offset)
    , m_onProgress(onProgress)
    , m_log(log)
{}

void ModelBodyWriter::captureRepositoryHeaders()
{
    // Each value is kept from the first response that carries it, with quotes removed from the
    // etag; both are used only for logging.
    if (m_linkedEtag.isEmpty() && m_reply->hasRawHeader("x-linked-etag"))
        m_linkedEtag = QString::fromLatin1(m_reply->rawHeader("x-linked-etag")).remove(QLatin1Char('"'));
    if (!m_linkedSize && m_reply->hasRawHeader("x-linked-size")) {
        bool ok = false;
        const qint64 size = m_reply->rawHeader("x-linked-size").trimmed().toLongLong(&ok);
        if (ok)
            m_linkedSize = size;
    }
}

std::optional<int> ModelBodyWriter::status() const
{
    const QVariant code = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (code.isValid())
        return code.toInt();
    // A file:// repository has no status: a readable file is a whole one.
    if (m_reply->error() == QNetworkReply::NoError)
        return 200;
    return std::nullopt;
}

void ModelBodyWriter::onReadyRead()
{
    // The first data decides, from the status, whether the file is opened and how.
    if (!m_started)
        _start();
    // A closed file means the status was not 200 or 206, or opening failed; the data then stays
    // unread in the reply.
    if (m_file.isOpen())
        _drain();
}

void ModelBodyWriter::finish()
{
    // A response that finished without error and never signalled data, such as one with an empty
    // body, still opens the file and so creates or truncates it.
    if (!m_started && m_reply->error() == QNetworkReply::NoError)
        _start();
    if (m_file.isOpen()) {
        _drain();
        // A flush failure is recorded only when no earlier write error already explains the
        // failure.
        if (!m_file.flush() && !m_writeError)
            m_writeError = QStringLiteral("Cannot write %1: %2").arg(m_file.fileName(), m_file.errorString());
        m_file.close();
    }
}

void ModelBodyWriter::_start()
{
    m_started = true;
    const std::optional<int> code = status();
    // Other statuses leave the file untouched; the caller reports them from status().
    if (code != 200 && code != 206)
        return;
    captureRepositoryHeaders();
    if (!m_linkedEtag.isEmpty())
        m_log.info(QStringLiteral("Found HuggingFace SHA256: %1...").arg(m_linkedEtag.left(8)));
    if (m_linkedSize)
        m_log.info(QStringLiteral("Found HuggingFace size: ") + ModelManager::_formatBytes(*m_linkedSize));
    // A 200 answer to a range request carries the whole file, so it overwrites instead of
    // appending. With an offset of 5 MB, a 206 appends and counts from 5 MB, while a 200 truncates
    // and counts from 0.
    if (m_offset > 0 && code == 200)
        m_log.warning(QStringLiteral("Server ignored the range request; downloading from the start"));
    const bool append = m_offset > 0 && code == 206;
    m_received = append ? m_offset : 0;
    const QIODevice::OpenMode mode =
        append ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate;
    if (!PrivateFiles::open(m_file, mode)) {
        m_writeError = QStringLiteral("Cannot write %1: %2").arg(m_file.fileName(), m_file.errorString());
        // Aborting ends the reply early, and the caller then finds writeError set.
        m_reply->abort();
    }
}

void ModelBodyWriter::_drain()
{
    while (m_reply->bytesAvailable() > 0) {
        // Blocks end on MiB boundaries so that every whole MiB is logged.
        const qint64 toBoundary = mebibyte - m_received % mebibyte;
        const QByteArray block = m_reply->read(std::min(toBoundary, writeBlockBytes));
        if (block.isEmpty())
            return;
        // A short write closes the file and aborts the reply, so no later data is written after a
        // gap.
        if (m_file.write(block) != block.size()) {
            m_writeError = QStringLiteral("Cannot write %1: %2").arg(m_file.fileName(), m_file.errorString());
            m_file.close();
            m_reply->abort();
            return;
        }
        m_received += block.size();
        m_receivedThisResponse += block.size();
        // Progress is measured against the catalog size and is not reported when that size is 0;
        // after a resume it starts from the offset, not from zero.
        if (m_onProgress && m_model.sizeBytes > 0)
            m_onProgress(static_cast<double>(m_received) / static_cast<double>(m_model.sizeBytes));
        // An exact multiple is always reached, because of the block sizing above.
        if (m_received % mebibyte == 0) {
            m_log.debug(
                QStringLiteral("Download progress: %1 / %2 (%3%)")
                    .arg(ModelManager::_formatBytes(m_received),
                         ModelManager::_formatBytes(m_model.sizeBytes),
                         QString::number(100.0 * static_cast<double>(m_received) /
                                             static_cast<double>(std::max<qint64>(1, m_model.sizeBytes)),
                                         'f', 1)));
        }
    }
}
