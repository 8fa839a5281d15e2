/*
 * Each transcribe call appends its temperature, audio, prompt and language to parallel lists at
 * the same index, then pops the front scripted answer, so a test queues one Answer per expected
 * recognition, in call order. A failing answer throws WhisperException only after the call has
 * been recorded. transcribeWithOptions records its options and then hands on to transcribe, so
 * `options` grows only on that path. Loading reports success, the model counts as loaded, and
 * abortRecognitions only sets `aborted`.
 */
#pragma once

#include "core/whisper/whisper_service.h"

#include <QList>

#include <deque>

// A recogniser that answers from a script and records what it was asked.
class ScriptedWhisper : public WhisperService {
public:
    struct Answer {
        QString text;
        double confidence;
        bool fails = false;
    };
    std::deque<Answer> answers;
    QList<double> temperatures;
    QList<QByteArray> audio;
    QList<std::optional<QString>> prompts;
    QList<std::optional<QString>> languages;
    QList<RecognitionOptions> options;

    QCoro::Task<bool> loadModel(QString) override { co_return true; }
    QCoro::Task<> unloadModel() override { co_return; }
    QCoro::Task<TranscriptionResult> transcribe(QByteArray audioData, std::optional<QString> initialPrompt,
                                                std::optional<QString> language, double temperature) override
    {
        temperatures.append(temperature);
        audio.append(audioData);
        prompts.append(initialPrompt);
        languages.append(language);
        // Copied out before the pop, so the answer stays valid once it leaves the deque.
        const Answer answer = answers.front();
        answers.pop_front();
        if (answer.fails)
            throw WhisperException(QStringLiteral("Transcription failed"), QStringLiteral("native failure"));
        // The language reported back is the one the caller asked for, or "en" when it passed none.
        co_return TranscriptionResult{answer.text, answer.confidence, 5,
                                      language.value_or(QStringLiteral("en"))};
    }
    QCoro::Task<TranscriptionResult> transcribeWithOptions(QByteArray audioData,
                                                           std::optional<QString> initialPrompt,
                                                           std::optional<QString> language,
                                                           double temperature,
                                                           RecognitionOptions runOptions) override
    {
        options.append(runOptions);
        // This function is not a coroutine itself, so the options are appended when it is called
        // and the task returned is transcribe's own.
        return transcribe(std::move(audioData), std::move(initialPrompt), std::move(language), temperature);
    }
    bool isModelLoaded() const override { return true; }
    void abortRecognitions() override { aborted = true; }
    QCoro::Task<> dispose() override { co_return; }
    bool aborted = false;
};
