#include "text_output_host.h"

#include "x11_paster.h"
#include "x11_session.h"

#include "shared/utils/app_logger.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>

TextOutputHost::TextOutputHost(QObject *parent)
    : HostChannel(channelName, parent)
    , m_launcher([](const QString &program, const QStringList &arguments) {
        return QProcess::startDetached(program, arguments, QDir::currentPath());
    })
{}

TextOutputHost::~TextOutputHost() = default;

namespace {

QString textArgument(const MethodCall &call)
{
    const QVariant value = call.arguments.toMap().value(QStringLiteral("text"));
    if (call.arguments.metaType().id() != QMetaType::QVariantMap || value.metaType().id() != QMetaType::QString)
        throw PlatformException(QStringLiteral("bad_args"), call.method + QStringLiteral(" needs the text \"text\""));
    return value.toString();
}

} // namespace

bool TextOutputHost::_copy(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text, QClipboard::Clipboard);
    return clipboard->text(QClipboard::Clipboard) == text;
}

QCoro::Task<QVariant> TextOutputHost::_paste(QString text)
{
    if (!X11Paster::isAvailable()) {
        X11Session::checkAndReport();
        throw PlatformException(QStringLiteral("PERMISSION_DENIED"),
                                QStringLiteral("Simulated paste needs an X11 session with the XTEST extension"));
    }
    if (!_copy(text))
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
    if (call.method == QLatin1String("hasPermissions"))
        co_return X11Paster::isAvailable();
    if (call.method == QLatin1String("pasteText")) {
        const QString text = textArgument(call);
        QCoro::Task<QVariant> pasting = _paste(text);
        co_return co_await pasting;
    }
    if (call.method == QLatin1String("copyToClipboard"))
        co_return _copy(textArgument(call));
    if (call.method == QLatin1String("restartApp"))
        co_return _restart();
    throw MissingPluginException(call.method, channelName);
}
