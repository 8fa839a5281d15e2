#include "frontmost_window.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct Disconnect {
    void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, /*only_if_exists=*/1, static_cast<uint16_t>(qstrlen(name)), name);
    ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The property's bytes when it exists with that type; empty otherwise (also
// for an atom the server does not know). Texts are short: 16 KiB are plenty.
QByteArray property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    if (name == XCB_ATOM_NONE || type == XCB_ATOM_NONE)
        return {};
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, name, type, 0, /*32-bit units=*/4096);
    ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply || reply->type != type)
        return {};
    const int length = xcb_get_property_value_length(reply.get());
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
}

std::optional<quint32> cardinal(const QByteArray &value)
{
    if (value.size() < 4)
        return std::nullopt;
    quint32 number;
    std::memcpy(&number, value.constData(), sizeof number); // native order, as the server sends it
    return number;
}

xcb_window_t rootWindow(xcb_connection_t *connection, int screenNumber)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; screens.rem > 0; xcb_screen_next(&screens), ++i) {
        if (i == screenNumber)
            return screens.data->root;
    }
    return XCB_WINDOW_NONE;
}

} // namespace

std::optional<FrontmostWindow> FrontmostWindow::query(const QByteArray &displayName)
{
    int screenNumber = 0;
    Connection connection(
        xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber));
    if (!connection || xcb_connection_has_error(connection.get()))
        return std::nullopt;
    xcb_connection_t *x = connection.get();
    const xcb_window_t root = rootWindow(x, screenNumber);
    if (root == XCB_WINDOW_NONE)
        return std::nullopt;

    const xcb_atom_t activeWindowAtom = atom(x, "_NET_ACTIVE_WINDOW");
    const auto active = cardinal(property(x, root, activeWindowAtom, XCB_ATOM_WINDOW));
    if (!active || *active == XCB_WINDOW_NONE)
        return std::nullopt;
    // Window managers can leave the property naming a window that is gone
    // (openbox does when the last window closes).
    ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, *active), nullptr), &std::free);
    if (!attributes)
        return std::nullopt;

    FrontmostWindow front;
    front.window = *active;

    // WM_CLASS: two NUL-terminated texts, instance then class.
    const QList<QByteArray> wmClass = property(x, *active, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    front.wmInstance = wmClass.size() > 0 ? QString::fromLocal8Bit(wmClass.at(0)) : QString();
    front.wmClass = wmClass.size() > 1 ? QString::fromLocal8Bit(wmClass.at(1)) : QString();

    const QByteArray title = property(x, *active, atom(x, "_NET_WM_NAME"), atom(x, "UTF8_STRING"));
    front.title = !title.isEmpty()
                      ? QString::fromUtf8(title)
                      : QString::fromLatin1(property(x, *active, XCB_ATOM_WM_NAME, XCB_ATOM_STRING));

    // A process id means something only on the machine the window's client
    // runs on: a window shown from another host names some other process here.
    const QByteArray machine = property(x, *active, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING);
    const bool local = machine.isEmpty() || QString::fromLocal8Bit(machine).section(
                                                QLatin1Char('\0'), 0, 0) == QSysInfo::machineHostName();
    if (local) {
        if (const auto pid = cardinal(property(x, *active, atom(x, "_NET_WM_PID"), XCB_ATOM_CARDINAL));
            pid && *pid > 0) {
            front.pid = *pid;
            front.executable = executableOf(*pid);
        }
    }
    return front;
}

QString FrontmostWindow::executableOf(qint64 pid)
{
    const QString process = QStringLiteral("/proc/%1").arg(pid);
    QString target = QFileInfo(process + QStringLiteral("/exe")).symLinkTarget();
    if (!target.isEmpty()) {
        target.remove(QStringLiteral(" (deleted)")); // replaced by an update while running
        return QFileInfo(target).fileName();
    }
    // Another user's process: its program's name is still public.
    QFile comm(process + QStringLiteral("/comm"));
    if (comm.open(QIODevice::ReadOnly))
        return QString::fromLocal8Bit(comm.readAll()).trimmed();
    return {};
}
