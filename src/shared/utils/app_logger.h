#pragma once

#include "app_config.h"
#include "log_entry_formatter.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>

// An error attached to a log entry: written in the entry's error section.
class LoggedError {
public:
    LoggedError() = default;
    LoggedError(const QString &text)
        : m_text(text)
    {}
    LoggedError(const char *text)
        : m_text(QString::fromUtf8(text))
    {}
    // Application errors give their text form; any other exception its what().
    LoggedError(const std::exception &error);

    const std::optional<QString> &text() const { return m_text; }

private:
    std::optional<QString> m_text;
};

// The application log: framed entries to the console and to
// "<support folder>/logs/quillet.log", rotated at start when it has reached
// 10 MiB (three old copies ".1" newest to ".3" oldest).
//
// Threshold: debug under the development environment, warning under
// production, fixed when the logger is created. QUILLET_LOG_LEVEL (debug,
// info, warning, error, fatal) overrides it for a user who needs more detail.
// Before init() entries go to the console only.
class AppLogger {
public:
    static constexpr qint64 rotationSizeBytes = 10 * 1024 * 1024;
    static constexpr int rotatedCopies = 3;

    using ConsoleWriter = std::function<void(LogLevel level, const QString &block)>;

    // Prepares the folder, rotates, and opens the file for appending. Calling
    // it again makes a fresh logger on the same file. Throws AppException when
    // the folder, the rotation or the file fails.
    static void init();

    static void debug(const QString &message);
    static void info(const QString &message);
    static void warning(const QString &message, const LoggedError &error = {},
                        const QString &stackTrace = {});
    static void error(const QString &message, const LoggedError &error = {}, const QString &stackTrace = {});
    static void fatal(const QString &message, const LoggedError &error = {}, const QString &stackTrace = {});
    static void log(LogLevel level, const QString &message, const LoggedError &error = {},
                    const QString &stackTrace = {});
    // Same threshold and frame, but never written to the log file.
    static void logToConsole(LogLevel level, const QString &message, const LoggedError &error = {});

    // The current log file, none until init() has run.
    static std::optional<QString> logFilePath();

    static LogLevel thresholdFor(Environment environment);

    // Replaces the console output (nullptr restores standard error).
    static void setConsoleWriter(ConsoleWriter writer);

    // Closes the file and goes back to console only, as before init().
    static void shutdown();

private:
    static void _rotateLogFileIfNeeded(const QString &path);
    static void _write(LogLevel level, const QString &message, const LoggedError &error,
                       const QString &stackTrace, bool toFile);
};

// For the services whose chatter stays out of the log file (the recogniser,
// the model manager): the console only.
class ConsoleLogger {
public:
    void debug(const QString &message) const { AppLogger::logToConsole(LogLevel::debug, message); }
    void info(const QString &message) const { AppLogger::logToConsole(LogLevel::info, message); }
    void warning(const QString &message, const LoggedError &error = {}) const
    {
        AppLogger::logToConsole(LogLevel::warning, message, error);
    }
    void error(const QString &message, const LoggedError &error = {}) const
    {
        AppLogger::logToConsole(LogLevel::error, message, error);
    }
};
