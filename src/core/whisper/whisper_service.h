#pragma once

#include "core/whisper/recognition_options.h"
#include "shared/utils/app_exception.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The result of one recognition.
struct TranscriptionResult {
    QString text;          // trimmed
    double confidence = 0; // mean token probability, 0 to 1; 0 when the text is empty
    qint64 duration = 0;   // milliseconds the recognition took (not the audio's length)
    std::optional<QString> language;
    // The run's segments, times from the start of its audio; empty where the
    // recogniser gave none (or the result was not read from one run).
    QList<TranscriptSegment> segments{};

    bool operator==(const TranscriptionResult &) const = default;
    // TranscriptionResult(text: "...", confidence: 0.9, duration: 120ms, language: en)
    QString toString() const;
};

// The recogniser's error: "WhisperException: <message> (caused by: <cause>)".
class WhisperException : public AppException {
public:
    using AppException::AppException;
    QString typeName() const override { return QStringLiteral("WhisperException"); }
};

// The application's recogniser: at most one loaded model; turns 16 kHz mono
// 16-bit PCM into text.
class WhisperService {
public:
    virtual ~WhisperService() = default;

    virtual QCoro::Task<bool> loadModel(QString path) = 0;
    virtual QCoro::Task<> unloadModel() = 0;
    // `language` "auto" or none detects the language.
    virtual QCoro::Task<TranscriptionResult> transcribe(QByteArray audioData,
                                                        std::optional<QString> initialPrompt,
                                                        std::optional<QString> language,
                                                        double temperature) = 0;
    // The same run with options; a recogniser that has none of them runs the
    // plain one.
    virtual QCoro::Task<TranscriptionResult>
    transcribeWithOptions(QByteArray audioData, std::optional<QString> initialPrompt,
                          std::optional<QString> language, double temperature, RecognitionOptions options)
    {
        Q_UNUSED(options);
        return transcribe(std::move(audioData), std::move(initialPrompt), std::move(language), temperature);
    }
    virtual bool isModelLoaded() const = 0;
    virtual std::optional<QString> loadedModelPath() const { return std::nullopt; }
    // For quitting: the running recognition and every queued or later one end
    // at once with a WhisperException, until a model is loaded again. The
    // audio they were given is not touched (it stays in its recording).
    virtual void abortRecognitions() = 0;
    virtual QCoro::Task<> dispose() = 0;
};
