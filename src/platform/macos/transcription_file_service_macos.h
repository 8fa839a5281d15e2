#pragma once

#include "core/output/transcription_file_service.h"
#include "platform/macos/desktop_opener.h"

#include <QDateTime>

#include <functional>
#include <optional>

// TranscriptionFileService on the local file system. File work runs on
// short-lived background workers that return plain outcomes; errors are
// raised back on the calling thread.
class TranscriptionFileServiceMacOS : public TranscriptionFileService {
public:
    using Clock = std::function<QDateTime()>;

    // Files are never overwritten: a save that finds its name taken tries
    // "<base>-2", "-3", ... up to this many times.
    static constexpr int maxNameAttempts = 1000;

    explicit TranscriptionFileServiceMacOS(DesktopOpener opener = DesktopOpener(),
                                           Clock clock = &QDateTime::currentDateTime);

    QString defaultDirectory() override;
    QCoro::Task<QString> saveTranscription(QString text, QString sourceName, TranscriptionFileSource source,
                                           std::optional<double> durationSeconds = std::nullopt,
                                           std::optional<double> confidence = std::nullopt) override;
    QCoro::Task<QList<TranscriptionFile>> listTranscriptions() override;
    QCoro::Task<QString> readTranscription(QString path) override;
    QCoro::Task<QString> renameTranscription(QString path, QString newName) override;
    QCoro::Task<> deleteTranscription(QString path) override;
    QCoro::Task<> openFile(QString path) override;
    QCoro::Task<> revealFile(QString path) override;

private:
    DesktopOpener m_opener;
    Clock m_clock;
    std::optional<QString> m_root;
};
