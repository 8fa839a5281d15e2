#include "hallucination_detector.h"

#include "subtitle_credits.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// A bracketed description counts as a sound when it starts with one of these.
// "sound of" / "sounds of" alone say nothing yet, so they need more after them.
struct SoundOpening {
    const char *words;
    bool needsDescription;
};

constexpr SoundOpening soundOpenings[] = {
    {"sound of ", true},      {"sounds of ", true}, {"music", false},     {"applause", false},
    {"laughter", false},      {"silence", false},   {"noise", false},     {"inaudible", false},
    {"background", false},    {"static", false},    {"breathing", false}, {"footsteps", false},
    {"typing", false},        {"coughing", false},  {"sighing", false},   {"clearing throat", false},
    {"phone ringing", false}, {"door", false},      {"engine", false},    {"wind", false},
    {"rain", false},          {"thunder", false},   {"birds", false},     {"crowd", false},
    {"beep", false},          {"click", false},     {"buzz", false},
};

const QRegularExpression &bracketedSoundPattern()
{
    static const QRegularExpression pattern = [] {
        QStringList alternatives;
        for (const SoundOpening &opening : soundOpenings)
            alternatives.append(
                QRegularExpression::escape(QString::fromLatin1(opening.words)) +
                (opening.needsDescription ? QStringLiteral("[^\\]]+") : QStringLiteral("[^\\]]*")));
        return QRegularExpression(QStringLiteral("\\[(?:") + alternatives.join(QLatin1Char('|')) +
                                      QStringLiteral(")\\]"),
                                  QRegularExpression::CaseInsensitiveOption);
    }();
    return pattern;
}

// At least ten characters directly followed by copies of themselves. "." stops
// at line breaks, so a phrase repeated line by line is left alone.
const QRegularExpression &repeatedRunPattern()
{
    static const QRegularExpression pattern(QStringLiteral("(.{10,}?)\\1+"));
    return pattern;
}

// Unicode properties so that e.g. a no-break space separates words too.
const QRegularExpression &whiteSpacePattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\s+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

constexpr qint64 minDurationForRateCheckMs = 5000;
constexpr qsizetype minRepetitionTextLength = 20;
constexpr qsizetype minRepetitionWords = 4;

} // namespace

QString RetryAnalysis::toString() const
{
    const auto boolText = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral(
               "RetryAnalysis(shouldRetry=%1, hasCriticalIssue=%2, reasons=[%3], cleanedLength=%4)")
        .arg(boolText(shouldRetry), boolText(hasCriticalIssue), reasons.join(QStringLiteral(", ")))
        .arg(cleanedText.size());
}

HallucinationDetector::HallucinationDetector(HallucinationConfig config)
    : m_config(config)
{}

RetryAnalysis HallucinationDetector::analyzeForRetry(qint64 audioDurationMs, const QString &text) const
{
    QStringList reasons;
    bool critical = false;
    QString cleaned = text;

    if (text.contains(bracketedSoundPattern())) {
        reasons.append(QStringLiteral("bracketed_sound"));
        cleaned = QString(text)
                      .remove(bracketedSoundPattern())
                      .replace(whiteSpacePattern(), QStringLiteral(" "))
                      .trimmed();
        critical = true;
    }

    // Measured on the original text: the sounds removed above may be exactly
    // what the model looped on.
    if (repetitionRatio(text) > m_config.repetitionRatioThreshold) {
        reasons.append(QStringLiteral("repetition"));
        cleaned.replace(repeatedRunPattern(), QStringLiteral("\\1"));
        critical = true;
    }

    // A subtitle credit on its own is an invention on silence or noise: no speech.
    if (SubtitleCredits::isWholeText(cleaned)) {
        reasons.append(QStringLiteral("subtitle_credit"));
        cleaned.clear();
        critical = true;
    }

    // Short recordings may legitimately hold a single word.
    if (audioDurationMs > minDurationForRateCheckMs) {
        const double wordsPerSecond = wordCount(cleaned) / (audioDurationMs / 1000.0);
        if (wordsPerSecond < m_config.minWordsPerSecond)
            reasons.append(QStringLiteral("short_output"));
    }

    cleaned = cleaned.trimmed();
    if (cleaned.isEmpty()) {
        reasons.append(QStringLiteral("empty_with_speech"));
        critical = true;
    }

    return RetryAnalysis{!reasons.isEmpty(), critical, reasons, cleaned};
}

double HallucinationDetector::repetitionRatio(const QString &text)
{
    if (text.size() < minRepetitionTextLength)
        return 0.0;
    // Empty parts from leading or trailing white space are kept and count as a
    // word, like any other part of the split.
    const QStringList words = text.toLower().split(whiteSpacePattern());
    if (words.size() < minRepetitionWords)
        return 0.0;
    const QSet<QString> distinct(words.cbegin(), words.cend());
    return 1.0 - double(distinct.size()) / double(words.size());
}

int HallucinationDetector::wordCount(const QString &text)
{
    return int(text.split(whiteSpacePattern(), Qt::SkipEmptyParts).size());
}
