#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// Typing through `wtype`, the virtual-keyboard protocol of wlroots
// compositors (sway, Hyprland, river, ...). The text goes to wtype on its
// standard input, never on its command line.
class WtypeTypist {
public:
    // The program found on PATH; empty when it is not installed.
    static QString program();

    // False when wtype is missing, fails (a compositor without the protocol)
    // or hangs; the reason is in `problem`.
    static QCoro::Task<bool> type(QString text, QString *problem);
};
