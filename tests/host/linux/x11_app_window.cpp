// A stand-in for a desktop application: one X11 window with the WM_CLASS,
// title and client machine given on the command line and this process's id
// in _NET_WM_PID. Prints the window's id, then serves until it is killed.
//
//   x11_app_window <instance> <class> <title> [client machine]

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Interns the atom, creating it if it does not exist yet because only_if_exists is 0. A null
// reply, as after a connection error, gives XCB_ATOM_NONE. The reply is allocated by xcb and must
// be freed by the caller.
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return value;
}

// Replaces the whole property with the string's bytes in 8-bit format. The length is value.size(),
// so no terminating zero is written unless the string itself holds one.
void setText(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type,
             const std::string &value)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, name, type, 8,
                        static_cast<uint32_t>(value.size()), value.data());
}

} // namespace

int main(int argc, char **argv)
{
    // Fewer than three arguments exits with 2, which keeps it apart from 1, the exit code for a
    // failed connection.
    if (argc < 4) {
        fprintf(stderr, "usage: %s <instance> <class> <title> [client machine]\n", argv[0]);
        return 2;
    }
    // A null display name connects to the server named by DISPLAY.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t background = screen->white_pixel;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 100, 100, 320, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &background);

    // WM_CLASS is the instance and the class, each followed by a zero byte. Appending '\0' as a
    // char keeps the zeros in the std::string. For example, "xterm" and "XTerm" give the 12 bytes
    // "xterm\0XTerm\0".
    std::string wmClass = std::string(argv[1]) + '\0' + argv[2] + '\0';
    setText(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wmClass);
    // The title goes into both the old WM_NAME and _NET_WM_NAME as UTF8_STRING.
    setText(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, argv[3]);
    setText(connection, window, atom(connection, "_NET_WM_NAME"), atom(connection, "UTF8_STRING"), argv[3]);
    // gethostname need not end a truncated name with a zero; the zero-filled buffer and the size
    // minus one leave the last byte zero.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    // An optional fourth argument replaces the local host name.
    setText(connection, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, argc > 4 ? argv[4] : host);
    const uint32_t pid = static_cast<uint32_t>(getpid());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "_NET_WM_PID"),
                        XCB_ATOM_CARDINAL, 32, 1, &pid);

    xcb_map_window(connection, window);
    xcb_flush(connection);
    printf("%u\n", window);
    // stdout may be a pipe and so fully buffered. Flushing lets the parent read the id now rather
    // than at exit.
    fflush(stdout);
    // Every event is discarded. The loop ends only when xcb_wait_for_event returns null, that is,
    // when the connection breaks.
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection))
        free(event);
    xcb_disconnect(connection);
    return 0;
}
