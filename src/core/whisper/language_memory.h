#pragma once

#include <QString>

#include <mutex>
#include <optional>

// "Detect the language" for dictations without a detection pass on every
// run. People dictate in one language for long stretches: a language the
// model detected with high probability is used again for the next runs, and
// checked again only when a run's own figures doubt it (a text the model
// found unlikely, or speech it half took for silence). Detection itself runs
// on the first seconds only, with the encoder sized to them.
//
// One memory per loaded model; thread-safe.
class LanguageMemory {
public:
    // A detection at least this likely is used again.
    static constexpr float reuseFrom = 0.8f;
    // A run with a remembered language is checked again when the mean
    // log-probability of its text tokens is below this (whisper's own
    // threshold for a failed decode)...
    static constexpr double doubtfulLogProbability = -1.0;
    // ...or when it gave text although it found no speech this likely.
    static constexpr double doubtfulNoSpeech = 0.5;

    // What a finished run says about itself.
    struct RunFigures {
        bool hasText = false;
        double meanLogProbability = 0.0;
        double noSpeechProbability = 0.0;
    };

    // The language to run with straight away, none to detect first.
    std::optional<QString> reusable() const;
    // The outcome of a detection: kept when likely enough, else forgotten.
    void remember(const QString &language, float probability);
    void forget();

    // Whether a run made with a remembered language calls for detecting again.
    static bool doubts(const RunFigures &figures);

private:
    mutable std::mutex m_mutex;
    std::optional<QString> m_language;
};
