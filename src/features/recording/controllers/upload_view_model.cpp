/*
 * Turns the published upload state into what the drop zone and progress row show, and sends drops,
 * picker choices and stop requests to the upload holder. Each new state passes through _onState,
 * which clears a dismissed error and, when work starts, the drag highlight, then emits changed.
 * Transcriptions run detached: the holder's state reports their progress, and a thrown exception
 * is only logged. The picker's openRequested reaches QML as fileDialogRequested, and the dialog's
 * answer comes back through fileDialogAccepted or fileDialogRejected, which finish the pick that
 * browse awaits.
 */
#include "upload_view_model.h"

#include "features/upload/providers/upload_providers.h"
#include "shared/utils/app_logger.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace {

// The part after the last slash, for log lines; with no slash lastIndexOf gives -1, so the whole
// string comes back, e.g. "clip.wav" stays "clip.wav".
QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Runs on by itself; the holder publishes how it went.
void runDetached(QCoro::Task<std::optional<QString>> task)
{
    // The coroutine lambda is called at once with the task moved into it, and the Task<> it
    // returns is dropped; its try block catches any std::exception from the transcription, so a
    // failure ends up as a "File transcription failed" log line.
    [](QCoro::Task<std::optional<QString>> running) -> QCoro::Task<> {
        try {
            co_await running;
        } catch (const std::exception &error) {
            AppLogger::error(QStringLiteral("File transcription failed"), error);
        }
    }(std::move(task));
}

} // namespace

UploadViewModel::UploadViewModel(Registry &registry, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
    , m_picker(registry.read(audioFilePickerProvider))
    , m_dialogFolder(QUrl::fromLocalFile(QDir::homePath()))
{
    m_picker->attach(this);
    connect(m_picker.get(), &AudioFilePicker::openRequested, this, &UploadViewModel::fileDialogRequested);
    m_stateSubscription = registry.listen<UploadState>(
        uploadNotifierProvider,
        [this](const std::optional<UploadState> &, const UploadState &state) { _onState(state); }, true);
    const std::shared_ptr<UploadNotifier> notifier = _notifier();
    m_noticeSource = notifier;
    m_noticeListener =
        notifier->addNoticeListener([this](const QString &message) { emit noticeShown(message, noticeMs); });
}

UploadViewModel::~UploadViewModel()
{
    m_picker->detach(this);
    // The notifier is held only weakly, so the notice listener is removed when the notifier still
    // exists and skipped when it has gone.
    if (const auto notifier = m_noticeSource.lock())
        notifier->removeNoticeListener(m_noticeListener);
}

std::shared_ptr<UploadNotifier> UploadViewModel::_notifier()
{
    return m_registry.read(uploadNotifierProvider.notifier);
}

void UploadViewModel::_onState(const UploadState &state)
{
    // A new run, or a finished one, takes the old failure off the screen.
    if (state.status != UploadStatus::error)
        m_errorDismissed = false;
    // Worked out before m_state is replaced, since it compares the new state with the old; only
    // the step from not busy to busy clears the drag highlight.
    const bool becameBusy = state.isBusy() && !m_state.isBusy();
    m_state = state;
    if (becameBusy)
        m_dragging = false; // a drag over a busy zone does not highlight it
    emit changed();
}

UploadViewModel::ZoneLook UploadViewModel::zoneLook() const
{
    // Busy outranks a drag: dragEntered refuses to start one while busy, and one already showing
    // is cleared when work starts.
    if (busy())
        return ZoneLook::Busy;
    return m_dragging ? ZoneLook::DragOver : ZoneLook::Idle;
}

QString UploadViewModel::zoneText() const
{
    return zoneLook() == ZoneLook::DragOver ? QStringLiteral("Drop to transcribe")
                                            : QStringLiteral("Drop audio file or click to browse");
}

QString UploadViewModel::zoneIcon() const
{
    return zoneLook() == ZoneLook::DragOver ? QStringLiteral("download") : QStringLiteral("uploadFile");
}

QString UploadViewModel::statusText() const
{
    switch (m_state.status) {
    case UploadStatus::selecting:
        return QStringLiteral("Selecting file...");
    case UploadStatus::loading:
        // With no file name known the line reads "Loading file...".
        return QStringLiteral("Loading %1...").arg(m_state.fileName.value_or(QStringLiteral("file")));
    case UploadStatus::converting:
        return QStringLiteral("Converting audio...");
    case UploadStatus::transcribing: {
        // A chunked run's own message replaces the generic text whenever it is not empty.
        const QString chunks = m_state.chunkProgressMessage();
        return chunks.isEmpty() ? QStringLiteral("Transcribing...") : chunks;
    }
    default:
        return QString();
    }
}

bool UploadViewModel::showsStop() const
{
    return m_state.status == UploadStatus::transcribing && m_state.isLongFile;
}

QString UploadViewModel::partialLine() const
{
    // The partial line, like the stop button, shows only while a long file is being transcribed.
    if (m_state.status != UploadStatus::transcribing || !m_state.isLongFile)
        return QString();
    const QString text = m_state.partialText.value_or(QString());
    // Example: 80 characters show as the first 50 plus "...", 53 in all; 50 or fewer show
    // unchanged.
    return text.size() > 50 ? text.left(50) + QStringLiteral("...") : text;
}

QString UploadViewModel::errorMessage() const
{
    // A finished run carries one when its text could not be kept.
    const bool finished = m_state.status == UploadStatus::error ||
                          m_state.status == UploadStatus::completed ||
                          m_state.status == UploadStatus::cancelled;
    // Outside these statuses no error shows, so a running job never shows a stale one; a dismissal
    // hides it until _onState sees a status other than error.
    if (!finished || m_errorDismissed)
        return QString();
    return m_state.errorMessage.value_or(QString());
}

QStringList UploadViewModel::nameFilters() const
{
    QStringList patterns;
    for (const QString &extension : AudioFilePicker::acceptedExtensions())
        patterns.append(QStringLiteral("*.") + extension);
    // A single filter; with the extensions wav and mp3 it reads "Audio files (*.wav *.mp3)".
    return {QStringLiteral("Audio files (%1)").arg(patterns.join(QLatin1Char(' ')))};
}

void UploadViewModel::dragEntered()
{
    // Repeated enters, and enters while busy, change nothing and emit no signal.
    if (busy() || m_dragging)
        return;
    m_dragging = true;
    emit changed();
}

void UploadViewModel::dragExited()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    emit changed();
}

void UploadViewModel::drop(const QList<QUrl> &urls)
{
    // The highlight is cleared first, so every drop, refused or not, ends the drag look.
    dragExited();
    if (busy() || urls.isEmpty())
        return;
    // More than one URL is refused with a notice, not trimmed to the first.
    if (urls.size() > 1) {
        AppLogger::warning(
            QStringLiteral("Dropped %1 files; only one at a time is transcribed").arg(urls.size()));
        emit noticeShown(QStringLiteral("Please drop only one file at a time"), noticeMs);
        return;
    }
    // A URL that is not a local file keeps its full text as the path, and its extension is still
    // checked.
    const QString path = urls.first().isLocalFile() ? urls.first().toLocalFile() : urls.first().toString();
    // The lowercased text after the last dot: "Talk.MP3" gives "mp3"; a name with no dot yields
    // the whole path, which then fails the check.
    const QString extension = path.mid(path.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    const QStringList accepted = AudioFilePicker::acceptedExtensions();
    if (!accepted.contains(extension)) {
        AppLogger::warning(QStringLiteral("Dropped file has unsupported format: ") + extension);
        emit noticeShown(QStringLiteral("Unsupported format: .%1. Use: %2")
                             .arg(extension, accepted.join(QStringLiteral(", "))),
                         noticeMs);
        return;
    }
    AppLogger::info(QStringLiteral("Processing dropped file: ") + nameOf(path));
    _transcribe(path);
}

void UploadViewModel::browse()
{
    if (busy())
        return;
    // The pick may end after this model is destroyed; the QPointer is then null and the coroutine
    // returns without transcribing, while its copy of the shared_ptr keeps the picker alive across
    // the wait.
    QPointer<UploadViewModel> self(this);
    [](QPointer<UploadViewModel> self, std::shared_ptr<AudioFilePicker> picker) -> QCoro::Task<> {
        QCoro::Task<std::optional<QString>> picking = picker->pickAudioFile();
        const std::optional<QString> path = co_await picking;
        // An empty answer, as fileDialogRejected sends, ends the pick without a transcription.
        if (!path || !self)
            co_return;
        AppLogger::info(QStringLiteral("Selected file from picker: ") + nameOf(*path));
        self->_transcribe(*path);
    }(self, m_picker);
}

void UploadViewModel::fileDialogAccepted(const QUrl &file)
{
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    // The next dialog opens in the chosen file's folder.
    m_dialogFolder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    emit changed();
    m_picker->finish(path);
}

void UploadViewModel::fileDialogRejected()
{
    m_picker->finish(std::nullopt);
}

void UploadViewModel::_transcribe(const QString &path)
{
    // Progress and outcome arrive later through the state subscription, not through this call.
    runDetached(_notifier()->transcribeFile(path));
}

void UploadViewModel::stop()
{
    // The resulting status reaches this model through _onState.
    _notifier()->cancelTranscription();
}

void UploadViewModel::dismissError()
{
    // Dismissing twice emits changed only once.
    if (m_errorDismissed)
        return;
    m_errorDismissed = true;
    emit changed();
}
