#pragma once

#include "shared/utils/async_delay.h"
#include "support/scripted_whisper.h"

#include <algorithm>

// A scripted recogniser that can keep its answers back: while `held`, every
// recognition waits, so a test can act while one is in flight. An abort ends
// the waiting ones with the recogniser's error.
class HeldWhisper : public ScriptedWhisper {
public:
    bool held = false;
    int inFlight = 0;
    int mostInFlight = 0;

    QCoro::Task<TranscriptionResult> transcribe(QByteArray audioData, std::optional<QString> initialPrompt,
                                                std::optional<QString> language, double temperature) override
    {
        ++inFlight;
        mostInFlight = std::max(mostInFlight, inFlight);
        while (held && !aborted) {
            QCoro::Task<> waiting = delay(std::chrono::milliseconds(5));
            co_await waiting;
        }
        --inFlight;
        if (aborted)
            throw WhisperException(QStringLiteral("Transcription failed"),
                                   QStringLiteral("WhisperException: Transcription aborted"));
        QCoro::Task<TranscriptionResult> answering =
            ScriptedWhisper::transcribe(std::move(audioData), initialPrompt, language, temperature);
        co_return co_await answering;
    }
};
