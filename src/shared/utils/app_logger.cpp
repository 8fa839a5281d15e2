/*
 * Keeps one process-wide logger behind a single mutex. _write checks the threshold, formats the
 * entry, and hands it to the console writer or to standard error. It then appends the entry to the
 * file, but only once init() has opened one. init() rotates the old file before opening the new
 * one, and shutdown() returns to console-only output. The threshold comes from QUILLET_LOG_LEVEL
 * or the environment, and the LogText helpers read the same threshold to decide whether user text
 * may appear at all.
 */
#include "app_logger.h"

#include "app_exception.h"
#include "app_paths.h"
#include "log_text.h"
#include "private_files.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// Lives in s_logger only between init() and shutdown(); its threshold is fixed when it is created,
// so a later change to the environment or QUILLET_LOG_LEVEL does not affect it.
struct Logger {
    LogLevel threshold = LogLevel::debug;
    std::unique_ptr<QFile> file;
};

// Log calls come from the UI thread, but background workers may log too; a
// lock keeps their entries whole.
QMutex &loggerMutex()
{
    // A function-local static is built on first use, so a log call made during static
    // initialisation still finds a constructed mutex.
    static QMutex mutex;
    return mutex;
}

// Empty s_logger means console-only output; s_logFilePath is set by init() and cleared by
// shutdown(); an empty s_consoleWriter means standard error.
std::optional<Logger> s_logger;
std::optional<QString> s_logFilePath;
AppLogger::ConsoleWriter s_consoleWriter;

// Only the five names match, after trimming and lower-casing: " Info " gives info, while "verbose"
// or an unset variable gives nullopt, so the environment default applies.
std::optional<LogLevel> levelOverride()
{
    const QString name = qEnvironmentVariable("QUILLET_LOG_LEVEL").trimmed().toLower();
    static const std::pair<const char *, LogLevel> levels[] = {
        {"debug", LogLevel::debug}, {"info", LogLevel::info},   {"warning", LogLevel::warning},
        {"error", LogLevel::error}, {"fatal", LogLevel::fatal},
    };
    for (const auto &[label, level] : levels) {
        if (name == QLatin1String(label))
            return level;
    }
    return std::nullopt;
}

// One ANSI colour escape per level; the empty fallback covers values outside the enum.
const char *consoleColour(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return "\033[90m";
    case LogLevel::info:
        return "\033[36m";
    case LogLevel::warning:
        return "\033[33m";
    case LogLevel::error:
        return "\033[31m";
    case LogLevel::fatal:
        return "\033[1;35m";
    }
    return "";
}

void writeToStandardError(LogLevel level, const QString &block)
{
    // Checked once per process: output redirected to a file or pipe gets no escape codes, and the
    // colour is reset after each block so later output is not tinted.
    static const bool colour = isatty(fileno(stderr));
    const QByteArray bytes = block.toUtf8();
    if (colour)
        std::fputs(consoleColour(level), stderr);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    if (colour)
        std::fputs("\033[0m", stderr);
    std::fflush(stderr);
}

void renameOrThrow(const QString &from, const QString &to)
{
    if (!QFile::rename(from, to))
        throw AppException(QStringLiteral("Could not rotate log file %1 to %2").arg(from, to));
}

} // namespace

LoggedError::LoggedError(const std::exception &error)
{
    if (const auto *appError = dynamic_cast<const AppException *>(&error))
        m_text = appError->toString();
    else
        m_text = QString::fromUtf8(error.what());
}

// The variable wins over the environment: production with QUILLET_LOG_LEVEL=debug logs everything.
LogLevel AppLogger::thresholdFor(Environment environment)
{
    if (const auto level = levelOverride())
        return *level;
    return environment == Environment::development ? LogLevel::debug : LogLevel::warning;
}

void AppLogger::init()
{
    const QString folder = AppPaths::applicationSupportDirectory() + QStringLiteral("/logs");
    // Folders open to others are reported once the file can take the warning.
    QStringList exposed;
    QString folderError;
    if (!PrivateFiles::makeFolderQuietly(folder, exposed, &folderError))
        throw AppException(QStringLiteral("Could not create log folder: ") + folderError);
    const QString path = folder + QStringLiteral("/quillet.log");

    {
        // The path is recorded before rotation and opening, so logFilePath() returns it even if
        // either step throws; s_logger then keeps whatever it held before.
        QMutexLocker lock(&loggerMutex());
        s_logFilePath = path;
        _rotateLogFileIfNeeded(path);

        auto file = std::make_unique<QFile>(path);
        if (!PrivateFiles::open(*file, QIODevice::WriteOnly | QIODevice::Append))
            throw AppException(
                QStringLiteral("Could not open log file %1: %2").arg(path, file->errorString()));
        // Replaces any earlier logger, whose unique_ptr closes its file.
        s_logger = Logger{thresholdFor(AppConfig::instance().environment()), std::move(file)};
    }
    // Outside the lock because the report logs through _write, which takes the same non-recursive
    // QMutex and would deadlock here.
    PrivateFiles::reportExposedFolders(exposed);
}

// Runs with the logger mutex held. With rotatedCopies 3, it removes ".3", renames ".2" to ".3" and
// ".1" to ".2", then moves the log to ".1". A missing file or one under 10 MiB is left alone.
void AppLogger::_rotateLogFileIfNeeded(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.size() < rotationSizeBytes)
        return;
    const QString oldest = path + QLatin1Char('.') + QString::number(rotatedCopies);
    if (QFile::exists(oldest) && !QFile::remove(oldest))
        throw AppException(QStringLiteral("Could not delete old log file: ") + oldest);
    for (int n = rotatedCopies - 1; n >= 1; --n) {
        const QString copy = path + QLatin1Char('.') + QString::number(n);
        if (QFile::exists(copy))
            renameOrThrow(copy, path + QLatin1Char('.') + QString::number(n + 1));
    }
    renameOrThrow(path, path + QStringLiteral(".1"));
}

void AppLogger::log(LogLevel level, const QString &message, const LoggedError &error,
                    const QString &stackTrace)
{
    _write(level, message, error, stackTrace, true);
}

void AppLogger::logToConsole(LogLevel level, const QString &message, const LoggedError &error)
{
    _write(level, message, error, {}, false);
}

void AppLogger::_write(LogLevel level, const QString &message, const LoggedError &error,
                       const QString &stackTrace, bool toFile)
{
    QMutexLocker lock(&loggerMutex());
    // Before init(), the threshold is recomputed from the current environment on every call.
    const LogLevel threshold =
        s_logger ? s_logger->threshold : thresholdFor(AppConfig::instance().environment());
    if (level < threshold)
        return;

    // An empty stack trace stays nullopt rather than becoming an empty string in the entry.
    LogEntry entry{level, QDateTime::currentDateTime(), message, error.text(), std::nullopt};
    if (!stackTrace.isEmpty())
        entry.stackTrace = stackTrace;
    const QString block = LogEntryFormatter::format(entry);

    if (s_consoleWriter)
        s_consoleWriter(level, block);
    else
        writeToStandardError(level, block);

    // The console always gets the entry; the file gets it only after init() and never from
    // logToConsole.
    if (toFile && s_logger && s_logger->file) {
        s_logger->file->write(block.toUtf8());
        // Flushed per entry: the entries before a crash are the ones that matter.
        s_logger->file->flush();
    }
}

void AppLogger::debug(const QString &message)
{
    log(LogLevel::debug, message);
}
void AppLogger::info(const QString &message)
{
    log(LogLevel::info, message);
}

void AppLogger::warning(const QString &message, const LoggedError &error, const QString &stackTrace)
{
    log(LogLevel::warning, message, error, stackTrace);
}

void AppLogger::error(const QString &message, const LoggedError &error, const QString &stackTrace)
{
    log(LogLevel::error, message, error, stackTrace);
}

void AppLogger::fatal(const QString &message, const LoggedError &error, const QString &stackTrace)
{
    log(LogLevel::fatal, message, error, stackTrace);
}

// LogText lives here: it reads the threshold the logger was made with.
namespace {

// Gives the text only when the threshold is debug; otherwise nullopt, so callers show just a
// character count. The lock is released before the slicing.
std::optional<QString> userTextShown(const QString &text)
{
    LogLevel threshold;
    {
        QMutexLocker lock(&loggerMutex());
        threshold =
            s_logger ? s_logger->threshold : AppLogger::thresholdFor(AppConfig::instance().environment());
    }
    if (threshold > LogLevel::debug)
        return std::nullopt;
    // Never half of a surrogate pair.
    qsizetype shown = std::min<qsizetype>(text.size(), LogText::shownCharacters);
    // If the cut would land right after a high surrogate, one character fewer is kept, so the pair
    // is dropped whole.
    if (shown < text.size() && text.at(shown - 1).isHighSurrogate())
        --shown;
    return text.left(shown);
}

QString characterCount(const QString &text)
{
    return QStringLiteral("(%1 characters)").arg(text.size());
}

} // namespace

QString LogText::shown(const QString &text)
{
    return userTextShown(text).value_or(characterCount(text));
}

QString LogText::quoted(const QString &text)
{
    const std::optional<QString> shown = userTextShown(text);
    if (!shown)
        return characterCount(text);
    // The ellipsis goes inside the closing quote only when the text was cut; outside debug the
    // count comes back unquoted, e.g. (42 characters).
    return QLatin1Char('"') + *shown +
           (shown->size() < text.size() ? QStringLiteral("…\"") : QStringLiteral("\""));
}

std::optional<QString> AppLogger::logFilePath()
{
    QMutexLocker lock(&loggerMutex());
    return s_logFilePath;
}

void AppLogger::setConsoleWriter(ConsoleWriter writer)
{
    QMutexLocker lock(&loggerMutex());
    // Under the lock, so an entry being written finishes with the old writer.
    s_consoleWriter = std::move(writer);
}

void AppLogger::shutdown()
{
    QMutexLocker lock(&loggerMutex());
    // Destroying the Logger closes the file; later entries use the recomputed threshold and the
    // console only.
    s_logger.reset();
    s_logFilePath.reset();
}
