#pragma once

#include "host/linux/x11_paster.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>

// One paste that neither loses nor clobbers anything: the user's clipboard
// is saved (every format), the text is put there marked secret, the paste
// keys are sent, and once the target has read the text the paste is done;
// a moment later the old clipboard is put back, but only while the
// clipboard is still ours (something copied meanwhile is the user's and
// stays). A paste nobody read leaves the text on
// the clipboard, unmarked, for the user to paste by hand.
class ClipboardPaste {
public:
    enum class Outcome {
        pasted,      // the target read the text; the old clipboard comes back after `settle`
        unconfirmed, // nobody read it: the text stays on the clipboard for the user
        notSent,     // no keystrokes went out; the old clipboard is back
    };

    // How long the target has to read the text after the keystrokes.
    static constexpr std::chrono::milliseconds confirmWait{1000};
    // After the first read, before the old clipboard returns: a target may
    // read several formats one after the other.
    static constexpr std::chrono::milliseconds settle{300};

    static QCoro::Task<Outcome> run(QString text, X11Paster::Keys keys);
    // Puts the last paste's old clipboard back now rather than after `settle`.
    static void finishPendingRestore();

    // Puts `text` on the clipboard for the user (no secret mark); true when it is there.
    static bool leaveForUser(const QString &text);
};
