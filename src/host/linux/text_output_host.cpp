#include "text_output_host.h"

#include "x11_paster.h"
#include "x11_session.h"

#include "platform/channels/contracts/text_output_channel.h"
#include "shared/utils/app_logger.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTimer>

TextOutputHost::TextOutputHost(QObject *parent)
    : HostChannel(TextOutputChannel::name, parent)
    , m_launcher([](const QString &program, const QStringList &arguments) {
        return QProcess::startDetached(program, arguments, QDir::currentPath());
    })
{}

TextOutputHost::~TextOutputHost() = default;

bool TextOutputHost::_copy(const QString &text, Keeping keeping)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    auto *data = new QMimeData;
    data->setText(text);
    // Text put there only to be pasted: clipboard managers (Klipper, and the
    // others that honour the same hint) leave it out of their history.
    if (keeping == Keeping::pasteOnly)
        data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    clipboard->setMimeData(data, QClipboard::Clipboard);
    return clipboard->text(QClipboard::Clipboard) == text;
}

QCoro::Task<QVariant> TextOutputHost::_paste(QString text)
{
    if (!X11Paster::isAvailable()) {
        X11Session::checkAndReport();
        throw PlatformException(
            TextOutputChannel::ErrorCode::permissionDenied,
            QStringLiteral("Simulated paste needs an X11 session with the XTEST extension"));
    }
    if (!_copy(text, Keeping::pasteOnly))
        co_return false;
    const bool sent = co_await X11Paster::pasteFromClipboard();
    co_return sent;
}

bool TextOutputHost::_restart()
{
    const QString program = QCoreApplication::applicationFilePath();
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (!m_launcher(program, arguments)) {
        AppLogger::error(QStringLiteral("Could not start a new instance of ") + program);
        return false;
    }
    AppLogger::info(QStringLiteral("Started a new instance; quitting this one"));
    emit restarting();
    if (m_quitOnRestart) {
        // Queued so that the caller still receives its answer.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    }
    return true;
}

QCoro::Task<QVariant> TextOutputHost::handleCall(MethodCall call)
{
    using TextOutputChannel::Method;
    using TextOutputChannel::TextArgs;
    switch (ChannelContract::methodOf<Method>(call)) {
    case Method::hasPermissions:
        co_return X11Paster::isAvailable();
    case Method::pasteText: {
        const QString text = TextArgs::fromCall(call).text;
        QCoro::Task<QVariant> pasting = _paste(text);
        co_return co_await pasting;
    }
    case Method::copyToClipboard:
        co_return _copy(TextArgs::fromCall(call).text, Keeping::forTheUser);
    case Method::restartApp:
        co_return _restart();
    }
    throw MissingPluginException(call.method, channel());
}
