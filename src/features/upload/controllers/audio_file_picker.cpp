/*
 * Turns the window's file dialog into an awaitable. pickAudioFile sets the open flag, signals the
 * attached window to show its dialog, and awaits `finished`. Either finish() or a detach of the
 * showing window emits `finished`.
 */
#include "audio_file_picker.h"

#include "shared/utils/app_logger.h"

#include <QCoroSignal>
#include <QTimer>

QStringList AudioFilePicker::acceptedExtensions()
{
    return {QStringLiteral("wav"), QStringLiteral("mp3"), QStringLiteral("flac")};
}

QCoro::Task<std::optional<QString>> AudioFilePicker::pickAudioFile()
{
    // Keeps the picker alive across the await, even if its owner lets go of it meanwhile.
    const auto self = shared_from_this();
    if (m_open) {
        AppLogger::warning(QStringLiteral("The file dialog is already open"));
        co_return std::nullopt;
    }
    if (!m_window) {
        AppLogger::warning(QStringLiteral("No window to show the file dialog"));
        co_return std::nullopt;
    }
    m_open = true;
    // Asked once this task waits: a window may answer at once.
    QTimer::singleShot(0, this, [this] { emit openRequested(); });
    auto closing = qCoro(this, &AudioFilePicker::finished);
    const std::optional<QString> path = co_await closing;
    m_open = false;
    // An empty path from the dialog counts as none, the same as a dialog closed without a choice.
    if (!path || path->isEmpty())
        co_return std::nullopt;
    co_return *path;
}

void AudioFilePicker::attach(QObject *window)
{
    m_window = window;
}

void AudioFilePicker::detach(QObject *window)
{
    if (m_window != window)
        return;
    m_window = nullptr;
    // Its dialog is gone with it: nothing will be picked.
    if (m_open)
        finish(std::nullopt);
}

void AudioFilePicker::finish(std::optional<QString> path)
{
    // Only while a pick is waiting; an answer with no open dialog is dropped.
    if (!m_open)
        return;
    emit finished(path.value_or(QString()));
}
