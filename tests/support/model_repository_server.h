#pragma once

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

// A model repository on 127.0.0.1 for tests: HTTP/1.1 (or HTTPS with a given
// certificate) on a free port, serving the files of a folder by name, with
// Range support and the repository's "x-linked-etag" / "x-linked-size"
// headers. Each request is answered by the next scripted behaviour (then by
// the default one) and recorded. One request per connection.
class ModelRepositoryServer : public QObject {
    Q_OBJECT

public:
    enum class Mode {
        normal,
        internalError,    // 500
        rangeUnsatisfied, // 416 whatever was asked
        cutConnection,    // headers for the whole body, then close after `cutAfterBytes`
        wrongBytes,       // same length, one byte changed in every MiB
        ignoreRange,      // 200 with the whole file even when a range was asked
        delayHeaders,     // wait `delayMs`, then answer normally
        throttled,        // the body in pieces of `cutAfterBytes`, one every `delayMs`
    };
    struct Behaviour {
        Mode mode = Mode::normal;
        qint64 cutAfterBytes = 0;
        int delayMs = 0;
    };
    struct Request {
        QString path;
        QByteArray range; // empty when none was sent
    };

    explicit ModelRepositoryServer(QString folder, QObject *parent = nullptr);
    ~ModelRepositoryServer() override;

    // Listens on 127.0.0.1 on a free port; TLS when a certificate is given.
    bool listen();
    bool listenTls(const QSslCertificate &certificate, const QSslKey &key);
    QString baseUrl() const;
    quint16 port() const;

    void script(QList<Behaviour> perRequest, Behaviour afterwards);
    void script(QList<Behaviour> perRequest) { script(std::move(perRequest), Behaviour()); }
    // Replaces the SHA-256 announced in "x-linked-etag" (default: the served file's).
    void setLinkedEtag(std::optional<QByteArray> etag) { m_linkedEtag = std::move(etag); }

    const QList<Request> &requests() const { return m_requests; }

    // A self-signed certificate for CN=127.0.0.1, made by openssl in `folder`.
    static std::optional<std::pair<QSslCertificate, QSslKey>>
    makeSelfSignedCertificate(const QString &folder);

private:
    void _accept();
    void _onReadable(QTcpSocket *socket);
    void _answer(QTcpSocket *socket, const QString &path, const QByteArray &range,
                 const Behaviour &behaviour);

    QString m_folder;
    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    QList<Behaviour> m_script;
    Behaviour m_afterwards;
    std::optional<QByteArray> m_linkedEtag;
    QList<Request> m_requests;
};
