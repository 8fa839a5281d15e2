#pragma once

#include "host/linux/remote_desktop_keyboard.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

// Text insertion in a Wayland session, where no application may send keys
// to another by itself. Each method is tried in this order and the first
// that works is used:
//  1. the RemoteDesktop portal's keyboard (GNOME, KDE);
//  2. wtype, the virtual-keyboard protocol (wlroots compositors);
//  3. the clipboard, with a desktop notification "Text copied — press Ctrl+V".
// The log says which method is in use whenever that changes.
class WaylandTextInsertion : public QObject {
    Q_OBJECT

public:
    enum class Method { none, remoteDesktop, wtype, clipboard };
    Q_ENUM(Method)

    static constexpr char copiedSummary[] = "Text copied \u2014 press Ctrl+V";

    explicit WaylandTextInsertion(QObject *parent = nullptr);
    ~WaylandTextInsertion() override;

    // The method that inserted the text: a typing one, or the clipboard
    // (then the user was told to paste); none when not even the clipboard
    // could take it.
    QCoro::Task<Method> insert(QString text);

    // The method of the last insertion; none before the first.
    Method methodInUse() const { return m_inUse; }
    static QString describe(Method method);

signals:
    void methodChanged(WaylandTextInsertion::Method method);

private:
    void _use(Method method);

    RemoteDesktopKeyboard m_portal;
    Method m_inUse = Method::none;
};
