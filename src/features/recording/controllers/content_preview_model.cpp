/*
 * Keeps the file browser's preview pane in step with three registry providers: the selected file,
 * its read content and whether a file transcription is running. Each content value is reset and
 * then split by TranscriptionFormat into header entries and body, and the "Source" and "Type"
 * entries decide whether the transcript counts as a dictation and which recording it names. The
 * invokable actions start coroutines and do not await them. Their Now variants catch every failure
 * and report through messageShown, checking a QPointer after each suspension so a destroyed model
 * is never touched.
 */
#include "content_preview_model.h"

#include "core/output/transcription_format.h"
#include "core/recordings/recording_source.h"
#include "features/output/providers/transcription_file_providers.h"
#include "features/recording/models/transcription_file_display.h"
#include "features/recording/providers/file_browser_providers.h"
#include "features/recording/providers/recordings_providers.h"
#include "shared/utils/app_logger.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace {

// Milliseconds passed to messageShown: the shorter one for confirmations and stops, the longer one
// for failures.
constexpr int shortMessage = 2000;
constexpr int failureMessage = 3000;

} // namespace

ContentPreviewModel::ContentPreviewModel(Registry &registry, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
{
    m_selectionSubscription = registry.listen<std::optional<TranscriptionFile>>(
        selectedFileProvider,
        [this](const auto &, const std::optional<TranscriptionFile> &file) {
            // The same selection arriving again emits nothing, so the view does not rebuild for an
            // unchanged file.
            if (file == m_file)
                return;
            m_file = file;
            emit selectionChanged();
        },
        true);
    // Every content state (loading, error or value) goes through _onContent, which rebuilds all
    // derived fields from it.
    m_contentSubscription = registry.listen<AsyncValue<std::optional<QString>>>(
        fileContentProvider, [this](const auto &, const auto &content) { _onContent(content); }, true);
    m_runningSubscription = registry.listen<bool>(
        fileTranscriptionRunningProvider,
        [this](const auto &, bool running) {
            // A run started through the provider, not by retranscribe, still makes
            // retranscribing() true, because that getter ORs this flag with m_ownRun.
            m_uploadRunning = running;
            emit retranscribingChanged();
        },
        true);
}

ContentPreviewModel::~ContentPreviewModel() = default;

QString ContentPreviewModel::displayName() const
{
    return m_file ? TranscriptionFileDisplay::displayName(*m_file) : QString();
}

void ContentPreviewModel::_onContent(const AsyncValue<std::optional<QString>> &content)
{
    // Everything derived from the previous content is cleared first, so a loading, failed or empty
    // state never shows the last file's header, body or source link.
    m_content.reset();
    m_errorText.clear();
    m_header.clear();
    m_body.clear();
    m_isDictation = false;
    m_sourceName.clear();
    if (content.isLoading()) {
        m_status = ContentStatus::Loading;
    } else if (content.hasError()) {
        m_status = ContentStatus::Failed;
        m_errorText = content.errorMessage();
    } else if (!content.value()->has_value()) {
        m_status = ContentStatus::Empty;
    } else {
        // The first dereference unwraps the AsyncValue's value and the second unwraps the optional
        // text inside it.
        m_content = **content.value();
        const TranscriptionFormat::DisplayParts parts = TranscriptionFormat::parseForDisplay(*m_content);
        QString type;
        bool hasSource = false;
        for (const auto &[key, value] : parts.header) {
            m_header.append(QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("value"), value}});
            if (key == QLatin1String("Source")) {
                m_sourceName = value;
                hasSource = true;
            } else if (key == QLatin1String("Type")) {
                type = value;
            }
        }
        // Example: Source=a.wav with Type=Dictation, or with no Type line at all, gives true.
        // Source=a.wav with Type=File Upload gives false, and no Source line gives false whatever
        // Type says.
        m_isDictation = hasSource && type != QLatin1String("File Upload");
        m_body = parts.body;
        // Content that was read but is an empty string still shows as Empty, not Ready.
        m_status = m_content->isEmpty() ? ContentStatus::Empty : ContentStatus::Ready;
    }
    emit contentChanged();
}

void ContentPreviewModel::copyContent()
{
    // Nothing is copied while the content is loading, failed or absent, because m_content is set
    // only for read text.
    if (!m_content)
        return;
    QGuiApplication::clipboard()->setText(*m_content);
    emit messageShown(QStringLiteral("Copied to clipboard"), shortMessage, false);
}

void ContentPreviewModel::openInDefaultApp()
{
    if (!m_file)
        return;
    // An immediately invoked coroutine lambda: the service and the path are bound as parameters
    // when clicked, so they outlive this call. The QPointer keeps the failure message from
    // reaching a model destroyed while the file was opening.
    [](QPointer<ContentPreviewModel> self, std::shared_ptr<TranscriptionFileService> files,
       QString path) -> QCoro::Task<> {
        std::optional<QString> failure;
        try {
            QCoro::Task<> opening = files->openFile(path);
            co_await opening;
        } catch (...) {
            failure = describeError(std::current_exception());
        }
        if (failure && self)
            emit self->messageShown(QStringLiteral("Failed to open file: ") + *failure, failureMessage, true);
    }(this, m_registry.read(transcriptionFileServiceProvider), m_file->path);
}

std::optional<QString> ContentPreviewModel::_sourceRecording(const QString &missingMessage)
{
    using Outcome = RecordingSource::Resolution::Outcome;
    const QString folder = m_registry.read(recordingsListingServiceProvider)->recordingsDirectory();
    // The source name is resolved against the recordings folder that the listing service reports
    // at the time of the call.
    const RecordingSource::Resolution found = RecordingSource::resolve(folder, m_sourceName);
    if (found.outcome == Outcome::found)
        return found.path;
    // A name that is no plain file name of the folder is never looked up.
    const QString message =
        found.outcome == Outcome::refused ? QStringLiteral("Recording not found: ") : missingMessage;
    // A refused name always gets "Recording not found: ", and a missing file gets the caller's
    // text. Example: a missing a.wav from playSource shows "Audio file not found: a.wav".
    emit messageShown(message + m_sourceName, failureMessage, true);
    return std::nullopt;
}

void ContentPreviewModel::revealSource()
{
    // The task is not awaited here; its outcome reaches the view only through messageShown.
    QCoro::Task<> revealing = revealSourceNow();
    Q_UNUSED(revealing);
}

QCoro::Task<> ContentPreviewModel::revealSourceNow()
{
    // Taken before the first suspension, so the failure message after co_await is skipped if the
    // model was destroyed while revealing.
    const QPointer<ContentPreviewModel> self(this);
    std::optional<QString> failure;
    try {
        const std::optional<QString> recording = _sourceRecording(QStringLiteral("Recording not found: "));
        if (!recording)
            co_return;
        QCoro::Task<> revealing = m_registry.read(transcriptionFileServiceProvider)->revealFile(*recording);
        co_await revealing;
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (failure && self)
        emit messageShown(QStringLiteral("Failed to open recording: ") + *failure, failureMessage, true);
}

void ContentPreviewModel::playSource()
{
    // Not awaited; playback problems are reported through messageShown only.
    QCoro::Task<> playing = playSourceNow();
    Q_UNUSED(playing);
}

QCoro::Task<> ContentPreviewModel::playSourceNow()
{
    const QPointer<ContentPreviewModel> self(this);
    std::optional<QString> failure;
    try {
        const std::optional<QString> recording = _sourceRecording(QStringLiteral("Audio file not found: "));
        if (!recording)
            co_return;
        QCoro::Task<> opening = m_registry.read(transcriptionFileServiceProvider)->openFile(*recording);
        co_await opening;
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (failure && self)
        emit messageShown(QStringLiteral("Failed to open audio file: ") + *failure, failureMessage, true);
}

void ContentPreviewModel::retranscribe()
{
    QCoro::Task<> running = retranscribeNow();
    Q_UNUSED(running);
}

QCoro::Task<> ContentPreviewModel::retranscribeNow()
{
    // Refused while this model's own run or a file transcription is running, so one recording is
    // never transcribed twice at once.
    if (retranscribing())
        co_return;
    const QPointer<ContentPreviewModel> self(this);
    std::optional<QString> recording;
    std::optional<QString> failure;
    try {
        recording = _sourceRecording(QStringLiteral("Audio file not found: "));
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    // A lookup that threw leaves recording empty, so after this message the next check ends the
    // call.
    if (failure)
        emit messageShown(QStringLiteral("Failed to re-transcribe: ") + *failure, failureMessage, true);
    if (!recording)
        co_return;
    // Set before the long await, so the pane shows busy for the whole run; it is cleared only if
    // the model still exists afterwards.
    m_ownRun = true;
    emit retranscribingChanged();
    const RecordingTranscriber transcribe = m_registry.read(recordingTranscriberProvider);
    TranscribeOutcome outcome;
    try {
        QCoro::Task<TranscribeOutcome> running = transcribe(*recording);
        outcome = co_await running;
    } catch (...) {
        // An exception becomes errorMessage, so it takes the same reporting path as a run that
        // failed by itself.
        outcome.errorMessage = describeError(std::current_exception());
    }
    if (!self)
        co_return;
    m_ownRun = false;
    emit retranscribingChanged();
    // Both lists are read again whatever the outcome, so a transcript written before a stop or an
    // error still appears.
    m_registry.invalidate(recordingsListProvider);
    m_registry.invalidate(allTranscriptionsProvider);
    // A stop is reported as such even when errorMessage or savedPath is also set, because it is
    // checked first.
    if (outcome.stopped) {
        emit messageShown(QStringLiteral("Re-transcription stopped"), shortMessage, false);
        co_return;
    }
    // A run that ended in its error state, or wrote nothing, did not complete.
    if (!outcome.errorMessage && !outcome.savedPath)
        outcome.errorMessage = QStringLiteral("No transcript was written");
    // Logged as well as shown, so failures caught from an exception leave a trace too.
    if (outcome.errorMessage) {
        AppLogger::error(QStringLiteral("Re-transcription failed: ") + *outcome.errorMessage);
        emit messageShown(QStringLiteral("Failed to re-transcribe: ") + *outcome.errorMessage, failureMessage,
                          true);
        co_return;
    }
    emit messageShown(QStringLiteral("Re-transcription complete"), shortMessage, false);
}
