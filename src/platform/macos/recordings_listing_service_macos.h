#pragma once

#include "core/recordings/recordings_listing_service.h"

#include <functional>
#include <optional>

// RecordingsListingService on the local file system. Listing runs on a
// short-lived background worker; recordings are paired with transcripts
// through one index per listing, built by reading each transcript's header
// once.
class RecordingsListingServiceMacOS : public RecordingsListingService {
public:
    // The source name in a transcript's header, or none when the file cannot
    // be read or names no source. Called on a worker thread.
    using HeaderReader = std::function<std::optional<QString>(const QString &path)>;

    // Reads the file's lines up to the "---" separator, never its text.
    static std::optional<QString> readSourceName(const QString &path);

    explicit RecordingsListingServiceMacOS(HeaderReader readHeader = &readSourceName);

    QString recordingsDirectory() override;
    QCoro::Task<QList<RecordingFile>> listRecordings() override;
    QCoro::Task<std::optional<QString>> findTranscriptionForRecording(QString path) override;
    QCoro::Task<std::optional<std::chrono::milliseconds>> getWavDuration(QString path) override;
    QCoro::Task<bool> isOrphanedWav(QString path) override;
    QCoro::Task<OrphanCleanup> deleteOrphanedRecordings() override;
    QCoro::Task<std::optional<TranscriptSource>> findRecordingForTranscription(QString path) override;
    QCoro::Task<> deleteRecording(QString path) override;

private:
    QString _transcriptsRoot() const;

    HeaderReader m_readHeader;
    std::optional<QString> m_home;
    std::optional<QString> m_folder;
};
