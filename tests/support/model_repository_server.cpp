/*
 * Serves a folder's files over a local TCP or TLS listener, one HTTP request per connection.
 * _accept adopts each pending socket and feeds its bytes to _onReadable, which buffers the request
 * head on the socket until the blank line arrives, records path and Range, and takes the next
 * scripted behaviour, or the default once the script is empty. _answer then writes status,
 * repository headers and body shaped by that behaviour, and closes the connection.
 * makeSelfSignedCertificate runs openssl to make the pair listenTls takes.
 */
#include "model_repository_server.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Spacing for Mode::wrongBytes: one byte is flipped at each multiple of this, so a 3 MiB file has
// bytes 0, 1048576 and 2097152 changed.
constexpr qint64 mebibyte = 1048576;

QByteArray statusLine(int status)
{
    switch (status) {
    case 200:
        return "HTTP/1.1 200 OK\r\n";
    case 206:
        return "HTTP/1.1 206 Partial Content\r\n";
    case 404:
        return "HTTP/1.1 404 Not Found\r\n";
    case 416:
        return "HTTP/1.1 416 Range Not Satisfiable\r\n";
    default:
        return "HTTP/1.1 500 Internal Server Error\r\n";
    }
}

// "bytes=<start>-" or "bytes=<start>-<end>"; the start is all this server needs.
std::optional<qint64> rangeStart(const QByteArray &range)
{
    if (!range.startsWith("bytes="))
        return std::nullopt;
    const QByteArray byteRange = range.mid(6);
    const qsizetype dash = byteRange.indexOf('-');
    bool ok = false;
    // Only the part before the dash is parsed: "bytes=100-199" yields 100, while a suffix form
    // such as "bytes=-500" leaves an empty number, which fails and gives no range.
    const qint64 start = byteRange.left(dash).toLongLong(&ok);
    return ok && start >= 0 ? std::optional<qint64>(start) : std::nullopt;
}

// Headers only, with an empty body; disconnectFromHost lets the written bytes drain before the
// socket closes.
void sendBare(QTcpSocket *socket, int status, const QByteArray &extraHeaders = {})
{
    socket->write(statusLine(status) + extraHeaders + "Content-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
}

} // namespace

ModelRepositoryServer::ModelRepositoryServer(QString folder, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{}

ModelRepositoryServer::~ModelRepositoryServer() = default;

bool ModelRepositoryServer::listen()
{
    m_server = std::make_unique<QTcpServer>();
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &ModelRepositoryServer::_accept);
    return m_server->listen(QHostAddress::LocalHost, 0);
}

bool ModelRepositoryServer::listenTls(const QSslCertificate &certificate, const QSslKey &key)
{
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(configuration);
    m_tls = true;
    m_server = std::move(server);
    // Only connections whose handshake succeeded become pending.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &ModelRepositoryServer::_accept);
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 ModelRepositoryServer::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

QString ModelRepositoryServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? "https" : "http").arg(port());
}

void ModelRepositoryServer::script(QList<Behaviour> perRequest, Behaviour afterwards)
{
    // Each listed behaviour serves exactly one request, in arrival order, and afterwards answers
    // every request once the list runs out; calling script again discards whatever is left.
    m_script = std::move(perRequest);
    m_afterwards = afterwards;
}

void ModelRepositoryServer::_accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _onReadable(socket); });
        // Bytes already buffered before the readyRead connection existed would not raise the
        // signal again, so they are read now.
        if (socket->bytesAvailable() > 0)
            _onReadable(socket);
    }
}

void ModelRepositoryServer::_onReadable(QTcpSocket *socket)
{
    if (socket->property("answered").toBool())
        return;
    // The head may arrive in pieces, so the partial text is kept on the socket itself until the
    // blank line that ends it appears.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("head", head);
        return;
    }
    socket->setProperty("answered", true);
    const QList<QByteArray> lines = head.left(end).split('\n');
    // E.g. "GET /ggml-base.bin HTTP/1.1" splits into method, path and version; value(1) gives an
    // empty path when the line is shorter.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    QByteArray range;
    for (const QByteArray &line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "range")
            range = line.mid(colon + 1).trimmed();
    }
    const QString path = QString::fromUtf8(requestLine.value(1));
    // Recorded before any behaviour runs, so requests() also lists requests answered with errors
    // or after a delay.
    m_requests.append({path, range});

    const Behaviour behaviour = m_script.isEmpty() ? m_afterwards : m_script.takeFirst();
    if (behaviour.mode == Mode::delayHeaders) {
        QTimer::singleShot(behaviour.delayMs, socket, [this, socket, path, range, behaviour] {
            _answer(socket, path, range, behaviour);
        });
        return;
    }
    _answer(socket, path, range, behaviour);
}

void ModelRepositoryServer::_answer(QTcpSocket *socket, const QString &path, const QByteArray &range,
                                    const Behaviour &behaviour)
{
    if (behaviour.mode == Mode::internalError)
        return sendBare(socket, 500);

    // Only the last path component names the file, so "/a/b/ggml-base.bin" serves
    // folder/ggml-base.bin; a path without a leading slash gets 404.
    QFile file(m_folder + QLatin1Char('/') + QFileInfo(path).fileName());
    if (!path.startsWith(QLatin1Char('/')) || !file.open(QIODevice::ReadOnly))
        return sendBare(socket, 404);
    QByteArray content = file.readAll();
    const qint64 size = content.size();
    if (behaviour.mode == Mode::wrongBytes) {
        for (qint64 at = 0; at < size; at += mebibyte)
            content[at] = static_cast<char>(content[at] ^ 0x5a);
    }
    // Like the real repository, the header describes what is served.
    const QByteArray etag =
        m_linkedEtag.value_or(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    const QByteArray repositoryHeaders =
        "x-linked-etag: \"" + etag + "\"\r\nx-linked-size: " + QByteArray::number(size) + "\r\n";

    const std::optional<qint64> start =
        behaviour.mode == Mode::ignoreRange ? std::nullopt : rangeStart(range);
    // A start at or past the end, e.g. 100 for a 100-byte file, gets 416 carrying the real size.
    if (behaviour.mode == Mode::rangeUnsatisfied || (start && *start >= size))
        return sendBare(socket, 416, "Content-Range: bytes */" + QByteArray::number(size) + "\r\n");

    const qint64 from = start.value_or(0);
    QByteArray headers = statusLine(start ? 206 : 200) + repositoryHeaders;
    if (start) {
        // Example: size 1000 and Range "bytes=400-" give "Content-Range: bytes 400-999/1000" and a
        // Content-Length of 600.
        headers += "Content-Range: bytes " + QByteArray::number(from) + '-' + QByteArray::number(size - 1) +
                   '/' + QByteArray::number(size) + "\r\n";
    }
    headers +=
        "Content-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(size - from) +
        "\r\nConnection: close\r\n\r\n";
    socket->write(headers);
    if (behaviour.mode == Mode::throttled && behaviour.cutAfterBytes > 0) {
        // A slow line: piece by piece, then closed. The timer goes with the socket.
        auto *pacer = new QTimer(socket);
        // Shared so each timer firing continues where the previous piece stopped; it begins at the
        // range start.
        auto sent = std::make_shared<qint64>(from);
        QObject::connect(pacer, &QTimer::timeout, socket, [socket, pacer, sent, content, size, behaviour] {
            // E.g. cutAfterBytes 4096 on a 10000-byte file from 0: pieces of 4096, 4096 and 1808,
            // then the timer stops and the socket closes.
            const qint64 piece = std::min(behaviour.cutAfterBytes, size - *sent);
            socket->write(content.constData() + *sent, piece);
            *sent += piece;
            if (*sent < size)
                return;
            pacer->stop();
            socket->disconnectFromHost();
        });
        pacer->start(behaviour.delayMs);
        return;
    }
    const qint64 bodyBytes =
        behaviour.mode == Mode::cutConnection ? std::min(behaviour.cutAfterBytes, size - from) : size - from;
    socket->write(content.constData() + from, bodyBytes);
    // Closes once everything written has gone out: a cut body ends early.
    socket->disconnectFromHost();
}

std::optional<std::pair<QSslCertificate, QSslKey>>
ModelRepositoryServer::makeSelfSignedCertificate(const QString &folder)
{
    const QString keyPath = folder + QStringLiteral("/key.pem");
    const QString certificatePath = folder + QStringLiteral("/certificate.pem");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certificatePath});
    // Not finishing within a minute, a crash or a non-zero exit gives nullopt, as do unreadable
    // files or PEM that does not parse below.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0)
        return std::nullopt;
    QFile keyFile(keyPath);
    QFile certificateFile(certificatePath);
    if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
    const QList<QSslCertificate> certificates = QSslCertificate::fromDevice(&certificateFile, QSsl::Pem);
    if (key.isNull() || certificates.isEmpty())
        return std::nullopt;
    return std::make_pair(certificates.first(), key);
}
