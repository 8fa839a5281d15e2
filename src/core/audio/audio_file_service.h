#pragma once

#include "shared/utils/app_exception.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>

// What a loaded audio file becomes: 16 kHz mono signed 16-bit little-endian
// PCM, no header, plus what the file itself was.
struct AudioFileResult {
    QByteArray pcmData;
    std::chrono::milliseconds duration{0};
    QString format;
    int originalSampleRate = 16000;
    int originalChannels = 1;

    // Not rounded, unlike duration.
    double durationSeconds() const { return double(pcmData.size()) / 2.0 / 16000.0; }
    // "AudioFileResult(duration: ..., format: ..., originalRate: ... Hz, channels: ..., samples: ...)".
    QString toString() const;

    bool operator==(const AudioFileResult &) const = default;
};

enum class AudioFileErrorType { fileNotFound, unsupportedFormat, invalidFile, conversionFailed, unknown };

// "fileNotFound", "invalidFile", ...
QString audioFileErrorTypeName(AudioFileErrorType type);

// The only failure of a load. Text form:
// "AudioFileException[AudioFileErrorType.<type>]: <message> (caused by: <cause>)".
class AudioFileException : public AppException {
public:
    AudioFileException(QString message, AudioFileErrorType type, std::optional<QString> cause = std::nullopt)
        : AppException(std::move(message), std::move(cause))
        , m_type(type)
    {}

    AudioFileErrorType type() const { return m_type; }

    QString typeName() const override { return QStringLiteral("AudioFileException"); }
    QString toString() const override;

private:
    AudioFileErrorType m_type;
};

// Turns an audio file (WAV, MP3, FLAC, chosen by extension) into the
// recogniser's input format.
class AudioFileService {
public:
    virtual ~AudioFileService() = default;

    // Loads the whole file, however long. Fails with AudioFileException only.
    virtual QCoro::Task<AudioFileResult> loadAudioFileUnlimited(QString path) = 0;
    // Holds no resources; there for the registry's teardown.
    virtual void dispose() = 0;
};
