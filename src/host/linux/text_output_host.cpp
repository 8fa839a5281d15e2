/*
 * Serves the text-output channel's calls, choosing per call between a Wayland path and an X11 path
 * from Qt's platform. On X11, a paste first asks on a worker thread which window has the focus, to
 * pick Ctrl+V or Ctrl+Shift+V, then hands the text and keys to ClipboardPaste. On Wayland it goes
 * through the owned WaylandTextInsertion. When text is left for the user to paste,
 * pasteUnconfirmed is signalled and the answer is still true. A restart launches a copy of the
 * executable through a replaceable launcher, then quits on a later event-loop turn.
 */
#include "text_output_host.h"

#include "clipboard_paste.h"
#include "frontmost_window.h"
#include "terminal_classes.h"
#include "wayland_clipboard.h"
#include "x11_paster.h"
#include "x11_session.h"

#include "platform/channels/contracts/text_output_channel.h"
#include "shared/utils/app_logger.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QProcess>
#include <QTimer>
#include <QtConcurrent>

TextOutputHost::TextOutputHost(QObject *parent)
    : HostChannel(TextOutputChannel::name, parent)
    , m_wayland(new WaylandTextInsertion(this))
    , m_launcher([](const QString &program, const QStringList &arguments) {
        // The default launcher starts the new process detached in the current directory, so it
        // outlives this one.
        return QProcess::startDetached(program, arguments, QDir::currentPath());
    })
{}

TextOutputHost::~TextOutputHost() = default;

namespace {

// The keys that paste in the window with the focus: terminals take
// Ctrl+Shift+V. Asked off the UI thread (blocking X11 round trips).
QCoro::Task<X11Paster::Keys> pasteKeysForFocusedWindow()
{
    QFuture<std::optional<FrontmostWindow>> asking =
        QtConcurrent::run([] { return FrontmostWindow::query(); });
    const std::optional<FrontmostWindow> window = co_await asking;
    // When no focused window is found, plain Ctrl+V is used.
    if (window && TerminalClasses::isTerminal(window->wmInstance, window->wmClass)) {
        AppLogger::info(QStringLiteral("Pasting into a terminal (%1): Ctrl+Shift+V").arg(window->wmClass));
        co_return X11Paster::Keys::ctrlShiftV;
    }
    co_return X11Paster::Keys::ctrlV;
}

QString keysText(X11Paster::Keys keys)
{
    return keys == X11Paster::Keys::ctrlShiftV ? QStringLiteral("Ctrl+Shift+V") : QStringLiteral("Ctrl+V");
}

} // namespace

QCoro::Task<bool> TextOutputHost::_pasteOnX11(QString text)
{
    if (!X11Paster::isAvailable()) {
        // The session check runs before the permission error is thrown to the caller.
        X11Session::checkAndReport();
        throw PlatformException(
            TextOutputChannel::ErrorCode::permissionDenied,
            QStringLiteral("Simulated paste needs an X11 session with the XTEST extension"));
    }
    QCoro::Task<X11Paster::Keys> choosing = pasteKeysForFocusedWindow();
    const X11Paster::Keys keys = co_await choosing;
    QCoro::Task<ClipboardPaste::Outcome> pasting = ClipboardPaste::run(text, keys);
    // pasted answers true; unconfirmed answers true and signals the keys that were used; notSent
    // answers false.
    switch (co_await pasting) {
    case ClipboardPaste::Outcome::pasted:
        co_return true;
    case ClipboardPaste::Outcome::unconfirmed:
        emit pasteUnconfirmed(keysText(keys));
        co_return true;
    case ClipboardPaste::Outcome::notSent:
        break;
    }
    co_return false;
}

bool TextOutputHost::isWaylandSession()
{
    return X11Session::isWaylandPlatform();
}

QCoro::Task<bool> TextOutputHost::_insertOnWayland(QString text)
{
    QCoro::Task<WaylandTextInsertion::Method> inserting = m_wayland->insert(text);
    const WaylandTextInsertion::Method method = co_await inserting;
    // Only the clipboard method signals pasteUnconfirmed; any method other than none counts as
    // inserted.
    if (method == WaylandTextInsertion::Method::clipboard)
        emit pasteUnconfirmed(QStringLiteral("Ctrl+V"));
    co_return method != WaylandTextInsertion::Method::none;
}

QCoro::Task<QVariant> TextOutputHost::_paste(QString text)
{
    if (isWaylandSession()) {
        QCoro::Task<bool> inserting = _insertOnWayland(text);
        co_return co_await inserting;
    }
    QCoro::Task<bool> pasting = _pasteOnX11(text);
    co_return co_await pasting;
}

QCoro::Task<bool> TextOutputHost::_copy(QString text)
{
    if (isWaylandSession()) {
        QCoro::Task<bool> copying = WaylandClipboard::put(text);
        co_return co_await copying;
    }
    // On X11 the copy completes without awaiting.
    co_return ClipboardPaste::leaveForUser(text);
}

bool TextOutputHost::_restart()
{
    const QString program = QCoreApplication::applicationFilePath();
    // mid(1) drops the program path and keeps only the user's arguments.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (!m_launcher(program, arguments)) {
        AppLogger::error(QStringLiteral("Could not start a new instance of ") + program);
        return false;
    }
    AppLogger::info(QStringLiteral("Started a new instance; quitting this one"));
    emit restarting();
    // With quitting turned off, restarting is emitted but this process keeps running.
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
    // Every handled method returns from its case; any other method falls through to
    // MissingPluginException.
    switch (ChannelContract::methodOf<Method>(call)) {
    case Method::hasPermissions:
        // In a Wayland session the answer is true whether or not XTEST is present.
        co_return X11Paster::isAvailable() || isWaylandSession();
    case Method::pasteText: {
        const QString text = TextArgs::fromCall(call).text;
        QCoro::Task<QVariant> pasting = _paste(text);
        co_return co_await pasting;
    }
    case Method::copyToClipboard: {
        QCoro::Task<bool> copying = _copy(TextArgs::fromCall(call).text);
        co_return co_await copying;
    }
    case Method::restartApp:
        co_return _restart();
    }
    throw MissingPluginException(call.method, channel());
}
