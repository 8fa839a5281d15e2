#pragma once

#include "core/output/transcription_file.h"
#include "core/recordings/recording_file.h"
#include "features/recording/models/file_list_sort.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>
#include <vector>

// The file browser's rows: first the recordings still waiting for a
// transcript (newest first, never sorted), then the transcripts in the
// chosen order. Sorting and every display text are worked out here, once
// per change, so that a list of thousands scrolls without work per frame.
class FileList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the file browser")
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum class RowKind { PendingRecording, Transcript };
    Q_ENUM(RowKind)
    enum Role {
        KindRole = Qt::UserRole + 1,
        PathRole,
        CreatedRole,
        SourceTypeRole,
        NameRole,
        SizeRole,
        SelectedRole,
        BusyRole,
    };

    explicit FileList(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }

    void setPending(const QList<RecordingFile> &recordings);
    void setTranscripts(const QList<TranscriptionFile> &transcripts);
    void setSort(FileListSort sort);
    void setSelectedPath(const std::optional<QString> &path);
    void setBusy(const QString &path, bool busy);
    bool isBusy(const QString &path) const { return m_busy.contains(path); }

    // The row showing `path`, or -1.
    Q_INVOKABLE int rowOf(const QString &path) const;
    Q_INVOKABLE QString pathAt(int row) const;
    Q_INVOKABLE QString nameAt(int row) const;
    bool hasTranscript(const QString &path) const;

signals:
    void countChanged();

private:
    struct Row {
        RowKind kind;
        QString path;
        QString created;
        QString sourceType;
        QString name;
        QString size;
    };

    void _rebuild();
    void _rowChanged(const QString &path, int role);

    QList<RecordingFile> m_pending;
    QList<TranscriptionFile> m_transcripts;
    FileListSort m_sort;
    std::vector<Row> m_rows;
    QHash<QString, int> m_rowByPath;
    std::optional<QString> m_selected;
    QSet<QString> m_busy;
};
