#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// The clipboard of a Wayland session, for text left there for the user.
// Compositors take a new clipboard only from the client that has the focus,
// which a dictation app in the background does not; `wl-copy`
// (wl-clipboard) sets it without the focus through the data-control
// protocol, so it goes first, and Qt's clipboard is the fallback.
class WaylandClipboard {
public:
    // True when the clipboard holds `text`.
    static QCoro::Task<bool> put(QString text);
};
