#pragma once

#include "app_logger.h"

// Turns errors reported by the UI framework into log entries. Never rethrows
// and never ends the process; the caller decides what counts as fatal.
namespace ErrorHandler {

inline constexpr auto frameworkErrorLabel = "Qt Quick Framework Error";

void handle(const LoggedError &error, bool fatal);

} // namespace ErrorHandler
