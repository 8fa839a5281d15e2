#pragma once

#include <QString>

// Terminals paste on Ctrl+Shift+V (Ctrl+V reaches the shell as ^V and the
// text is lost). Known by their X11 window class.
namespace TerminalClasses {

// `wmInstance` and `wmClass`: the two parts of WM_CLASS, in any case.
bool isTerminal(const QString &wmInstance, const QString &wmClass);

} // namespace TerminalClasses
