#pragma once

#include "features/upload/controllers/audio_file_picker.h"
#include "features/upload/models/upload_state.h"
#include "shared/registry/registry.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>

class UploadNotifier;

// The audio drop zone, the upload progress row and the upload's error as
// QML shows them, from the published upload state; drops, clicks and the
// stop button act through the upload holder. The window's file dialog
// answers the picker through this model.
class UploadViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home page")
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY changed)
    Q_PROPERTY(ZoneLook zoneLook READ zoneLook NOTIFY changed)
    Q_PROPERTY(QString zoneText READ zoneText NOTIFY changed)
    Q_PROPERTY(QString zoneIcon READ zoneIcon NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(qreal progress READ progress NOTIFY changed)
    Q_PROPERTY(bool showsStop READ showsStop NOTIFY changed)
    Q_PROPERTY(QString partialLine READ partialLine NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(QStringList nameFilters READ nameFilters CONSTANT)
    // Where the file dialog opens: the home folder, then the last file's folder.
    Q_PROPERTY(QUrl dialogFolder READ dialogFolder NOTIFY changed)

public:
    enum class ZoneLook { Idle, Busy, DragOver };
    Q_ENUM(ZoneLook)

    explicit UploadViewModel(Registry &registry, QObject *parent = nullptr);
    ~UploadViewModel() override;

    bool busy() const { return m_state.isBusy(); }
    bool dragging() const { return m_dragging; }
    ZoneLook zoneLook() const;
    QString zoneText() const;
    QString zoneIcon() const;
    // What the progress row says for the current step.
    QString statusText() const;
    qreal progress() const { return m_state.progress; }
    // Only a chunked run can stop early; a single run always goes to its end.
    bool showsStop() const;
    // The text so far, at most 50 characters and "...", on a long file.
    QString partialLine() const;
    // The last run's failure, or what its text could not be kept in (the
    // transcript file, the history), until the next run or a dismissal.
    QString errorMessage() const;
    QStringList nameFilters() const;
    QUrl dialogFolder() const { return m_dialogFolder; }

    const UploadState &state() const { return m_state; }

    Q_INVOKABLE void dragEntered();
    Q_INVOKABLE void dragExited();
    Q_INVOKABLE void drop(const QList<QUrl> &urls);
    // A click on the zone: the file dialog, then the chosen file.
    Q_INVOKABLE void browse();
    Q_INVOKABLE void fileDialogAccepted(const QUrl &file);
    Q_INVOKABLE void fileDialogRejected();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void dismissError();

    static constexpr int noticeMs = 3000;

signals:
    void changed();
    // The window is to open its file dialog.
    void fileDialogRequested();
    // A short message for the user, shown for `milliseconds`.
    void noticeShown(const QString &message, int milliseconds);

private:
    void _onState(const UploadState &state);
    void _transcribe(const QString &path);
    std::shared_ptr<UploadNotifier> _notifier();

    Registry &m_registry;
    std::shared_ptr<AudioFilePicker> m_picker;
    UploadState m_state;
    QUrl m_dialogFolder;
    bool m_dragging = false;
    bool m_errorDismissed = false;
    int m_noticeListener = 0;
    std::weak_ptr<UploadNotifier> m_noticeSource;
    ListenerHandle m_stateSubscription;
};
