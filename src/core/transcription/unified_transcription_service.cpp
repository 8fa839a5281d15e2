/*
 * Runs every recognition with retries. Audio with no signal returns an empty result without
 * calling the recogniser. Otherwise each attempt recognises at a rising temperature, and the
 * hallucination detector cleans and judges the text. The first result with no critical issue is
 * returned, else the cleaned result with the highest confidence.
 */
#include "unified_transcription_service.h"

#include "core/audio/audio_level.h"
#include "shared/utils/app_logger.h"
#include "shared/utils/log_text.h"

#include <algorithm>

UnifiedTranscriptionService::UnifiedTranscriptionService(std::shared_ptr<WhisperService> whisper,
                                                         HallucinationDetector detector)
    : m_whisper(std::move(whisper))
    , m_detector(std::move(detector))
{}

double UnifiedTranscriptionService::temperatureFor(const TranscriptionQualitySettings &quality, int attempt)
{
    // With a base of 0.0 and an increment of 0.2, attempt 3 gives 0.6, and attempt 6 gives 1.2,
    // clamped to 1.0.
    return std::clamp(quality.baseTemperature + attempt * quality.temperatureIncrement, 0.0, 1.0);
}

QCoro::Task<TranscriptionResult>
UnifiedTranscriptionService::transcribe(QByteArray audio, qint64 audioDurationMs,
                                        std::optional<QString> initialPrompt, std::optional<QString> language,
                                        TranscriptionQualitySettings quality, RecognitionOptions options)
{
    if (!AudioLevel::hasSignal(audio)) {
        AppLogger::info(QStringLiteral("No sound above the noise floor (peak %1): nothing to recognise")
                            .arg(formatReal(AudioLevel::peak(audio))));
        // Confidence 0, duration 0, the language as requested and no segments.
        co_return TranscriptionResult{QString(), 0.0, 0, language, {}};
    }
    // With zero or fewer attempts the loop never runs, and the empty result is returned after the
    // warning.
    const int attempts = quality.maxHallucinationRetries;
    std::optional<TranscriptionResult> best;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const double temperature = temperatureFor(quality, attempt);
        AppLogger::info(QStringLiteral("Transcription attempt %1/%2 (temperature: %3)")
                            .arg(attempt + 1)
                            .arg(attempts)
                            .arg(formatReal(temperature)));
        QCoro::Task<TranscriptionResult> recognising =
            m_whisper->transcribeWithOptions(audio, initialPrompt, language, temperature, options);
        // An exception from the recogniser ends the loop, and no further attempts are made.
        const TranscriptionResult result = co_await recognising;
        const RetryAnalysis analysis = m_detector.analyzeForRetry(audioDurationMs, result.text);
        // Only the text is replaced by the cleaned one; confidence, duration, language and
        // segments stay as the recogniser gave them.
        const TranscriptionResult cleaned{analysis.cleanedText, result.confidence, result.duration,
                                          result.language, result.segments};
        // On equal confidence the earlier attempt stays best.
        if (!best || result.confidence > best->confidence)
            best = cleaned;
        if (!analysis.hasCriticalIssue) {
            AppLogger::info(QStringLiteral("Transcription accepted on attempt %1: %2")
                                .arg(attempt + 1)
                                .arg(LogText::quoted(cleaned.text)));
            // The accepted result is returned even if a rejected earlier attempt had a higher
            // confidence.
            co_return cleaned;
        }
        AppLogger::warning(QStringLiteral("Hallucination detected on attempt %1: %2")
                               .arg(attempt + 1)
                               .arg(analysis.reasons.join(QStringLiteral(", "))));
    }
    AppLogger::warning(QStringLiteral("Max retries reached. Using best result (confidence: %1)")
                           .arg(formatReal(best ? best->confidence : 0.0)));
    if (best)
        co_return *best;
    co_return TranscriptionResult{QString(), 0.0, 0, language, {}};
}
