/*
 * Inserts dictated text by trying the RemoteDesktop portal, then wtype, then the clipboard with a
 * desktop notification, and returns the first method that worked. Each attempt is awaited before
 * the next starts, and each failure is logged with its reason. _use records the method and logs
 * and emits methodChanged only when it differs from the last one.
 */
#include "wayland_text_insertion.h"

#include "desktop_notification.h"
#include "wayland_clipboard.h"
#include "wtype_typist.h"

#include "shared/utils/app_logger.h"

WaylandTextInsertion::WaylandTextInsertion(QObject *parent)
    : QObject(parent)
{}

WaylandTextInsertion::~WaylandTextInsertion() = default;

QString WaylandTextInsertion::describe(Method method)
{
    switch (method) {
    case Method::remoteDesktop:
        return QStringLiteral("typed through the RemoteDesktop portal");
    case Method::wtype:
        return QStringLiteral("typed through wtype");
    case Method::clipboard:
        return QStringLiteral("copied to the clipboard, with a notification to paste");
    case Method::none:
        break;
    }
    // Method::none falls out of the switch and ends here.
    return QStringLiteral("none");
}

void WaylandTextInsertion::_use(Method method)
{
    // Same method as last time: no log line and no signal.
    if (method == m_inUse)
        return;
    m_inUse = method;
    AppLogger::info(QStringLiteral("Text insertion method: ") + describe(method));
    emit methodChanged(method);
}

QCoro::Task<WaylandTextInsertion::Method> WaylandTextInsertion::insert(QString text)
{
    QCoro::Task<bool> portalTyping = m_portal.type(text);
    if (co_await portalTyping) {
        _use(Method::remoteDesktop);
        co_return Method::remoteDesktop;
    }
    // The portal's failure is only logged, and wtype is tried next regardless.
    AppLogger::info(QStringLiteral("RemoteDesktop portal not used: ") + m_portal.lastProblem());

    QString problem;
    QCoro::Task<bool> wtypeTyping = WtypeTypist::type(text, &problem);
    if (co_await wtypeTyping) {
        _use(Method::wtype);
        co_return Method::wtype;
    }
    AppLogger::info(QStringLiteral("wtype not used: ") + problem);

    QCoro::Task<bool> copying = WaylandClipboard::put(text);
    if (!co_await copying) {
        AppLogger::error(QStringLiteral("Text could not be inserted, nor copied to the clipboard"));
        // Recording none means the next successful insertion logs and signals again.
        _use(Method::none);
        co_return Method::none;
    }
    QCoro::Task<bool> telling = DesktopNotification::send(
        QString::fromUtf8(copiedSummary), QStringLiteral("Your dictation is on the clipboard."));
    // The notification's result is ignored: the text is on the clipboard either way, so clipboard
    // is reported.
    co_await telling;
    _use(Method::clipboard);
    co_return Method::clipboard;
}
