#pragma once

#include "core/output/transcription_file.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The transcript files under "<HOME>/Quillet/Transcriptions": saved after each
// dictation ("Live") and each transcribed file ("Files"), listed, read,
// renamed, deleted and opened by the file browser. Failures are
// AppException (or FileSystemException) with a message for the user.
class TranscriptionFileService {
public:
    virtual ~TranscriptionFileService() = default;

    // The transcripts root, created on first use. Throws when HOME is not set.
    virtual QString defaultDirectory() = 0;

    // Writes a new file and returns its path; never replaces an existing one.
    virtual QCoro::Task<QString> saveTranscription(QString text, QString sourceName,
                                                   TranscriptionFileSource source,
                                                   std::optional<double> durationSeconds = std::nullopt,
                                                   std::optional<double> confidence = std::nullopt) = 0;
    // The files of the root's subfolders, newest modification first.
    virtual QCoro::Task<QList<TranscriptionFile>> listTranscriptions() = 0;
    virtual QCoro::Task<QString> readTranscription(QString path) = 0;
    // Why a rename was refused: the new name sanitises to nothing.
    static constexpr auto emptyNameMessage = "Please enter a file name";

    // `newName` is a plain file name typed by the user; returns the new path.
    // A name that sanitises to nothing is refused with emptyNameMessage.
    virtual QCoro::Task<QString> renameTranscription(QString path, QString newName) = 0;
    // A missing file is not an error.
    virtual QCoro::Task<> deleteTranscription(QString path) = 0;
    // Opens the file in the desktop's default application.
    virtual QCoro::Task<> openFile(QString path) = 0;
    // Shows the file in the desktop's file manager (or opens its folder).
    virtual QCoro::Task<> revealFile(QString path) = 0;
};
