/*
 * Sends a simulated Ctrl+V, or Ctrl+Shift+V, through XTEST on Qt's X11 connection.
 * pasteFromClipboard first checks for the extension. It then polls keyboardReleased every
 * releasePoll until no key is down or releaseWait has passed. Once the keys are up, it builds a
 * fresh keysym table to find the keycodes it needs, fakes the presses and releases in nested
 * order, and flushes.
 */
#include "x11_paster.h"

#include "x11_session.h"

#include "shared/utils/app_logger.h"
#include "shared/utils/async_delay.h"

#include <QElapsedTimer>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>

namespace {

// With releaseWait at 2000 ms, this gives about 134 checks before the paste is given up.
constexpr std::chrono::milliseconds releasePoll{15};

struct KeySymbolsDeleter {
    void operator()(xcb_key_symbols_t *symbols) const { xcb_key_symbols_free(symbols); }
};

// Returns 0 when the keysym has no keycode; real X keycodes start at 8, so 0 serves as "none" for
// the caller's check.
std::uint8_t keycodeFor(xcb_key_symbols_t *symbols, std::uint32_t keysym)
{
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
    if (!codes)
        return 0;
    // Only the first keycode bound to the keysym is used; the xcb-allocated list is freed here
    // either way.
    const std::uint8_t code = codes[0] == XCB_NO_SYMBOL ? 0 : codes[0];
    std::free(codes);
    return code;
}

void fakeKey(xcb_connection_t *connection, std::uint8_t type, std::uint8_t keycode)
{
    xcb_test_fake_input(connection, type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

} // namespace

bool X11Paster::isAvailable()
{
    xcb_connection_t *connection = X11Session::connection();
    if (!connection)
        return false;
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_test_id);
    return extension && extension->present;
}

bool X11Paster::keyboardReleased()
{
    xcb_connection_t *connection = X11Session::connection();
    if (!connection)
        return true;
    xcb_query_keymap_reply_t *keymap =
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    if (!keymap)
        return true;
    bool released = true;
    // keys is the server's bitmap with one bit per keycode, so any nonzero byte means at least one
    // key is held.
    for (const std::uint8_t byte : keymap->keys)
        released = released && byte == 0;
    std::free(keymap);
    return released;
}

QCoro::Task<bool> X11Paster::pasteFromClipboard(Keys keys)
{
    if (!isAvailable())
        co_return false;
    QElapsedTimer waited;
    waited.start();
    while (!keyboardReleased()) {
        if (waited.elapsed() >= releaseWait.count()) {
            AppLogger::warning(QStringLiteral("Paste not sent: keys are still held"));
            co_return false;
        }
        co_await delay(releasePoll);
    }
    // The connection may have gone while waiting (the display closed).
    xcb_connection_t *connection = X11Session::connection();
    if (!connection)
        co_return false;
    // The deleter frees the table on every co_return below, including the early failure.
    std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter> symbols(xcb_key_symbols_alloc(connection));
    const std::uint8_t control = symbols ? keycodeFor(symbols.get(), XK_Control_L) : 0;
    const std::uint8_t v = symbols ? keycodeFor(symbols.get(), XK_v) : 0;
    const bool withShift = keys == Keys::ctrlShiftV;
    const std::uint8_t shift = symbols && withShift ? keycodeFor(symbols.get(), XK_Shift_L) : 0;
    // A zero keycode for any required key means the fake input cannot be sent, so nothing is
    // pressed at all.
    if (!control || !v || (withShift && !shift)) {
        AppLogger::warning(QStringLiteral("Paste not sent: the keyboard has no Control, Shift or V key"));
        co_return false;
    }
    // Modifiers go down before V and come up after it, in reverse order, so the target sees V only
    // while they are held.
    fakeKey(connection, XCB_KEY_PRESS, control);
    if (withShift)
        fakeKey(connection, XCB_KEY_PRESS, shift);
    fakeKey(connection, XCB_KEY_PRESS, v);
    fakeKey(connection, XCB_KEY_RELEASE, v);
    if (withShift)
        fakeKey(connection, XCB_KEY_RELEASE, shift);
    fakeKey(connection, XCB_KEY_RELEASE, control);
    // xcb buffers requests; without the flush the fake keys could sit unsent.
    xcb_flush(connection);
    co_return true;
}
