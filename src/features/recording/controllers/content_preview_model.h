#pragma once

#include "core/output/transcription_file.h"
#include "shared/registry/registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>

// The file browser's right pane: the selected transcript's header entries
// and text, and what can be done with it and with the recording it came
// from (reveal, play, re-transcribe).
class ContentPreviewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the file browser")
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY selectionChanged)
    Q_PROPERTY(QString path READ path NOTIFY selectionChanged)
    Q_PROPERTY(ContentStatus contentStatus READ contentStatus NOTIFY contentChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY contentChanged)
    // [{key, value}] in file order.
    Q_PROPERTY(QVariantList headerEntries READ headerEntries NOTIFY contentChanged)
    Q_PROPERTY(QString body READ body NOTIFY contentChanged)
    // A dictation's transcript names its recording: the source is a link and
    // the recording can be played and transcribed again.
    Q_PROPERTY(bool isDictation READ isDictation NOTIFY contentChanged)
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY contentChanged)
    Q_PROPERTY(bool retranscribing READ retranscribing NOTIFY retranscribingChanged)

public:
    enum class ContentStatus { Loading, Failed, Empty, Ready };
    Q_ENUM(ContentStatus)

    explicit ContentPreviewModel(Registry &registry, QObject *parent = nullptr);
    ~ContentPreviewModel() override;

    bool hasSelection() const { return m_file.has_value(); }
    QString displayName() const;
    QString path() const { return m_file ? m_file->path : QString(); }
    ContentStatus contentStatus() const { return m_status; }
    QString errorText() const { return m_errorText; }
    QVariantList headerEntries() const { return m_header; }
    QString body() const { return m_body; }
    bool isDictation() const { return m_isDictation; }
    QString sourceName() const { return m_sourceName; }
    bool retranscribing() const { return m_ownRun || m_uploadRunning; }

    // The whole content, header included, once it has been read.
    Q_INVOKABLE void copyContent();
    Q_INVOKABLE void openInDefaultApp();
    Q_INVOKABLE void revealSource();
    Q_INVOKABLE void playSource();
    Q_INVOKABLE void retranscribe();

    // Each ends when its work has (the tests wait for them).
    QCoro::Task<> revealSourceNow();
    QCoro::Task<> playSourceNow();
    QCoro::Task<> retranscribeNow();

signals:
    void selectionChanged();
    void contentChanged();
    void retranscribingChanged();
    void messageShown(const QString &text, int milliseconds, bool isError);

private:
    void _onContent(const AsyncValue<std::optional<QString>> &content);
    // The recording the source line names, or none after saying why.
    std::optional<QString> _sourceRecording(const QString &missingMessage);

    Registry &m_registry;
    std::optional<TranscriptionFile> m_file;
    std::optional<QString> m_content;
    ContentStatus m_status = ContentStatus::Empty;
    QString m_errorText;
    QVariantList m_header;
    QString m_body;
    bool m_isDictation = false;
    QString m_sourceName;
    bool m_ownRun = false;
    bool m_uploadRunning = false;
    ListenerHandle m_selectionSubscription;
    ListenerHandle m_contentSubscription;
    ListenerHandle m_runningSubscription;
};
