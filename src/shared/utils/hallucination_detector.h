#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Recognition results sometimes come back hallucinated: bracketed sound
// descriptions instead of speech, a phrase looped over and over, a subtitle
// credit ("Thanks for watching!") on silence, or next to nothing for a long
// recording. The detector recognises these, cleans what it
// can, and tells the retry loop whether another attempt is worthwhile.

// Thresholds of the detector. Treated as immutable; the application only ever
// uses the defaults.
struct HallucinationConfig {
    // Above this share of repeated words the text counts as looping.
    double repetitionRatioThreshold = 0.5;
    // Below this speaking rate a recording longer than five seconds counts as
    // (mostly) unrecognised.
    double minWordsPerSecond = 0.3;

    bool operator==(const HallucinationConfig &) const = default;
};

struct RetryAnalysis {
    bool shouldRetry = false;
    // The text cannot be used as it stands; every reason except "short_output".
    bool hasCriticalIssue = false;
    // In the order found: "bracketed_sound", "repetition", "subtitle_credit",
    // "short_output", "empty_with_speech".
    QStringList reasons;
    // Bracketed sounds and repeated runs removed, trimmed.
    QString cleanedText;

    bool operator==(const RetryAnalysis &) const = default;

    // "RetryAnalysis(shouldRetry=true, hasCriticalIssue=false,
    // reasons=[short_output], cleanedLength=11)".
    QString toString() const;
};

class HallucinationDetector {
public:
    explicit HallucinationDetector(HallucinationConfig config = {});

    const HallucinationConfig &config() const { return m_config; }

    // audioDurationMs is the length of the audio the text was recognised from.
    RetryAnalysis analyzeForRetry(qint64 audioDurationMs, const QString &text) const;

    // 1 - distinct words / words, over the lower-cased text split on white
    // space (punctuation kept); 0.0 for texts under 20 characters or under 4
    // words.
    static double repetitionRatio(const QString &text);

    // Non-empty white-space separated parts.
    static int wordCount(const QString &text);

private:
    const HallucinationConfig m_config;
};
