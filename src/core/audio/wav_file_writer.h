#pragma once

#include "shared/utils/app_exception.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

// Stores a dictation as a WAV file while it is recorded: 16 kHz mono PCM16
// frames are appended as they arrive, and the header sizes are patched every
// `headerUpdateBytes` data bytes, so the file on disk is always a valid WAV
// that lacks at most the last two seconds (plus one frame).
//
// Every operation is asynchronous and takes its turn on one lock, in the
// order of the calls. Failures: StateError (wrong state), ArgumentError (odd
// frame length), FileSystemException (the file system refused).
class WavFileWriter {
public:
    // The canonical header: RIFF, "fmt " (PCM, mono, 16 kHz, 16 bits), "data".
    static constexpr qint64 headerBytes = 44;
    // Two seconds of audio.
    static constexpr qint64 headerUpdateBytes = 64000;

    virtual ~WavFileWriter() = default;

    // Creates "<directory>/recording_<local time>.wav" (and the directory
    // with its parents) and writes a header with both sizes 0. Returns the
    // full path.
    virtual QCoro::Task<QString> createFile(QString directory) = 0;
    // Appends one frame of PCM16; an odd length is refused and writes nothing.
    virtual QCoro::Task<> appendFrame(QByteArray bytes) = 0;
    // Makes the header sizes exact, closes the file and returns its path.
    virtual QCoro::Task<QString> finalizeFile() = 0;
    // Closes and deletes the open file; does nothing when none is open.
    virtual QCoro::Task<> cancelFile() = 0;
    // Closes the open file, keeping it with its header as last patched.
    virtual QCoro::Task<> dispose() = 0;
};
