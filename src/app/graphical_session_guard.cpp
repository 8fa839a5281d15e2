/*
 * Installs a temporary Qt message handler for the lifetime of a GraphicalSessionGuard. Messages
 * from qt.qpa.* categories are held, others go straight to the previously installed handler, and a
 * fatal message prints failureLine and exits at once with status 1. The destructor restores the
 * previous handler and replays the held messages to it in their order. The held list and the
 * previous handler live at file scope because a Qt message handler is a plain function with no
 * object to reach.
 */
#include "graphical_session_guard.h"

#include <QByteArray>
#include <QList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

QtMessageHandler previousHandler = nullptr;
QList<HeldMessage> held;

void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        // Making the application is all that runs meanwhile, and its only
        // fatal error is a platform that cannot start.
        std::fprintf(stderr, "%s\n", qPrintable(GraphicalSessionGuard::failureLine()));
        // _Exit skips atexit handlers and static destructors, so nothing more of Qt runs and the
        // held messages are dropped.
        std::_Exit(1);
    }
    // The 7-character prefix match holds every category under "qt.qpa.", such as "qt.qpa.xcb" or
    // "qt.qpa.plugin".
    if (context.category && std::strncmp(context.category, "qt.qpa.", 7) == 0) {
        held.append({type, QByteArray(context.category), text});
        return;
    }
    previousHandler(type, context, text);
}

} // namespace

GraphicalSessionGuard::GraphicalSessionGuard()
    : m_previous(qInstallMessageHandler(handle))
{
    previousHandler = m_previous;
}

GraphicalSessionGuard::~GraphicalSessionGuard()
{
    qInstallMessageHandler(m_previous);
    // std::exchange empties the list before the replay, so the guard leaves nothing behind. The
    // replayed context carries only the category, with no file, line or function.
    for (const HeldMessage &message : std::exchange(held, {})) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        m_previous(message.type, context, message.text);
    }
}

QString GraphicalSessionGuard::failureLine()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    const QString instead =
        QStringLiteral("; to transcribe audio files without one, use: quillet transcribe FILE");
    // Neither variable is set, so the line says there is no session at all rather than naming a
    // display that failed.
    if (display.isEmpty() && wayland.isEmpty()) {
        return QStringLiteral(
                   "quillet: the window needs a graphical session (X11 or Wayland), and neither DISPLAY "
                   "nor WAYLAND_DISPLAY is set") +
               instead;
    }
    QStringList named;
    if (!display.isEmpty())
        named.append(QStringLiteral("DISPLAY=") + display);
    if (!wayland.isEmpty())
        named.append(QStringLiteral("WAYLAND_DISPLAY=") + wayland);
    // For example, with only DISPLAY=:0 set this gives "…none could be opened (DISPLAY=:0); to
    // transcribe audio files…".
    return QStringLiteral("quillet: the window needs a graphical session (X11 or Wayland), and none could be "
                          "opened (%1)")
               .arg(named.join(QStringLiteral(", "))) +
           instead;
}
