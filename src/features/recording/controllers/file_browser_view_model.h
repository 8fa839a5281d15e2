#pragma once

#include "core/output/transcription_file.h"
#include "core/recordings/recording_file.h"
#include "core/recordings/recordings_listing_service.h"
#include "features/recording/controllers/content_preview_model.h"
#include "features/recording/controllers/file_list.h"
#include "shared/registry/registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

// The transcription file browser of the expanded main window: its list of
// pending recordings and transcripts, their order, the selection, the list
// pane's width, renaming, deleting and transcribing; the preview pane is
// `preview`. Every change goes through the registry's entries, and the lists
// are read again by invalidating them.
class FileBrowserViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application for its window")
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    Q_PROPERTY(FileList *fileList READ fileList CONSTANT)
    Q_PROPERTY(ContentPreviewModel *preview READ preview CONSTANT)
    Q_PROPERTY(ListStatus listStatus READ listStatus NOTIFY listStatusChanged)
    Q_PROPERTY(QString listError READ listError NOTIFY listStatusChanged)
    Q_PROPERTY(SortColumn sortColumn READ sortColumn NOTIFY sortChanged)
    Q_PROPERTY(bool sortAscending READ sortAscending NOTIFY sortChanged)
    Q_PROPERTY(QString selectedPath READ selectedPath NOTIFY selectionChanged)
    // -1 until the user has dragged the divider (here or in an earlier run).
    Q_PROPERTY(qreal storedListWidth READ storedListWidth NOTIFY storedListWidthChanged)

public:
    enum class ListStatus { Loading, Failed, Empty, Ready };
    Q_ENUM(ListStatus)
    enum class SortColumn { Name, Created, Size, Source };
    Q_ENUM(SortColumn)

    // What the delete dialog asks about a transcript.
    struct DeleteQuestion {
        QString path;
        QString displayName;
        // The recording it came from, when that is still there.
        std::optional<RecordingsListingService::TranscriptSource> source;

        QString recordingName() const;
        // Says when other transcripts come from the recording too.
        QString recordingNote() const;
        // Checked unless other transcripts still need the recording.
        bool deleteRecordingByDefault() const { return source && source->otherTranscripts.isEmpty(); }
    };

    explicit FileBrowserViewModel(Registry &registry, QObject *parent = nullptr);
    ~FileBrowserViewModel() override;

    FileList *fileList() { return &m_list; }
    ContentPreviewModel *preview() { return &m_preview; }
    ListStatus listStatus() const;
    QString listError() const { return m_listError; }
    SortColumn sortColumn() const;
    bool sortAscending() const;
    QString selectedPath() const { return m_selected.value_or(QString()); }
    qreal storedListWidth() const { return m_storedListWidth.value_or(-1.0); }

    Q_INVOKABLE void sortBy(SortColumn column);
    Q_INVOKABLE void select(const QString &path);
    // The list pane's width in a browser this wide.
    Q_INVOKABLE qreal listPaneWidth(qreal browserWidth) const;
    // Moves the divider by `delta`, stores the width and returns it.
    Q_INVOKABLE qreal dragDivider(qreal currentWidth, qreal delta, qreal browserWidth);
    // What the rename dialog shows under its field, or "" when the name will do.
    Q_INVOKABLE QString renameError(const QString &typed) const;
    Q_INVOKABLE void rename(const QString &path, const QString &typed);
    // Looks up what deleting a transcript would leave behind; `deleteAsked` follows.
    Q_INVOKABLE void askToDelete(const QString &path);
    // Deletes a transcript, and with `withRecording` the recording it names.
    Q_INVOKABLE void remove(const QString &path, bool withRecording);
    Q_INVOKABLE void transcribePending(const QString &path);

    // Each ends when its work has (the tests wait for them).
    QCoro::Task<> renameNow(QString path, QString typed);
    QCoro::Task<DeleteQuestion> deleteQuestionNow(QString path);
    QCoro::Task<> removeNow(QString path, bool withRecording);
    QCoro::Task<> transcribePendingNow(QString path);

signals:
    void listStatusChanged();
    void sortChanged();
    void selectionChanged();
    void storedListWidthChanged();
    void messageShown(const QString &text, int milliseconds, bool isError);
    // The delete dialog's question. `recordingName` is empty when there is no
    // recording to offer; `deleteRecording` is the check box's first state.
    void deleteAsked(const QString &path, const QString &displayName, const QString &recordingName,
                     const QString &recordingNote, bool deleteRecording);

private:
    void _onTranscripts(const AsyncValue<QList<TranscriptionFile>> &value);
    void _onRecordings(const AsyncValue<QList<RecordingFile>> &value);
    void _onPendingSelection(const std::optional<QString> &previous, const std::optional<QString> &pending);
    void _selectPendingWhenListed();
    void _invalidateLists();

    Registry &m_registry;
    FileList m_list;
    ContentPreviewModel m_preview;
    bool m_transcriptsLoaded = false;
    bool m_invalidationQueued = false;
    QString m_listError;
    std::optional<QString> m_selected;
    std::optional<double> m_storedListWidth;
    ListenerHandle m_transcriptsSubscription;
    ListenerHandle m_recordingsSubscription;
    ListenerHandle m_sortSubscription;
    ListenerHandle m_selectionSubscription;
    ListenerHandle m_widthSubscription;
    ListenerHandle m_pendingSubscription;
};
