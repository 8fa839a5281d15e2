#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

enum class LogLevel { debug, info, warning, error, fatal };

// "DEBUG", "INFO", "WARNING", "ERROR", "FATAL".
QString logLevelLabel(LogLevel level);

struct LogEntry {
    LogLevel level = LogLevel::info;
    QDateTime time;
    QString message;
    std::optional<QString> error;
    std::optional<QString> stackTrace;
};

// Renders one entry as a framed block no wider than 120 columns:
//
//   ┌───────…   (119 "─")
//   │ <time> <LEVEL>
//   ├┄┄┄┄┄┄┄…   (119 "┄")
//   │ message, wrapped to fit
//   ├┄┄┄┄┄┄┄…
//   │ attached error, when there is one
//   ├┄┄┄┄┄┄┄…
//   │ stack trace, when there is one
//   └───────…
namespace LogEntryFormatter {

inline constexpr int width = 120;

// The block's lines, each ending in "\n".
QString format(const LogEntry &entry);

} // namespace LogEntryFormatter
