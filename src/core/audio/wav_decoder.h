#pragma once

#include "core/audio/audio_file_service.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Reads a WAV file's bytes and converts its samples to 16 kHz mono PCM16.
// Plain functions on plain values, for a background worker (they never
// throw) and for fuzzing: every size is checked against the bytes present.
namespace WavDecoder {

// What a background worker hands back. Workers never throw across
// QtConcurrent: a failure travels as a type and a message.
struct WorkerError {
    AudioFileErrorType type = AudioFileErrorType::unknown;
    QString message;
};

struct ParsedWav {
    std::optional<WorkerError> error;
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    bool isFloat = false;
    QByteArray samples;
};

struct ConvertedPcm {
    std::optional<WorkerError> error;
    QByteArray pcm;
};

ParsedWav parseWav(QByteArray bytes);
ConvertedPcm convertToTarget(const QByteArray &bytes, int rate, int channels, int bits, bool isFloat);

} // namespace WavDecoder
