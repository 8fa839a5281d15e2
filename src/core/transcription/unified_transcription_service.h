#pragma once

#include "core/whisper/whisper_service.h"
#include "features/settings/models/settings_state.h"
#include "shared/utils/hallucination_detector.h"

#include <memory>

// The one way every transcription runs: recognise, check for hallucinations,
// and try again at a higher temperature while the result is unusable. Returns
// the first acceptable result, else the best one (never an error for a
// hallucinated result; recogniser failures pass through). The segments are
// the recogniser's own, as it gave them for the text chosen.
class UnifiedTranscriptionService {
public:
    explicit UnifiedTranscriptionService(std::shared_ptr<WhisperService> whisper,
                                         HallucinationDetector detector = HallucinationDetector());

    QCoro::Task<TranscriptionResult> transcribe(QByteArray audio, qint64 audioDurationMs,
                                                std::optional<QString> initialPrompt,
                                                std::optional<QString> language,
                                                TranscriptionQualitySettings quality,
                                                RecognitionOptions options = {});

    // The temperature of attempt `attempt` (from 0), kept within 0.0 to 1.0.
    static double temperatureFor(const TranscriptionQualitySettings &quality, int attempt);

private:
    std::shared_ptr<WhisperService> m_whisper;
    HallucinationDetector m_detector;
};
