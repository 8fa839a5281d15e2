#pragma once

#include "core/window/window_control.h"

#include <QCoro/QCoroTask>

// The main window's collapsed size, also its minimum.
inline constexpr QSize mainWindowCollapsedSize{500, 165};

// Brings the main window to its start-up form: normal state, 500 × 165, shown,
// not resizable, in the top-left corner of the screen.
QCoro::Task<> prepareMainWindow(WindowControl &window);
