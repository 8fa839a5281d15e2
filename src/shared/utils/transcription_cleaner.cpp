#include "transcription_cleaner.h"

#include <QList>
#include <QRegularExpression>

namespace TranscriptionCleaner {

namespace {

// Removed one after the other in this order; a tag that only forms once an
// earlier one is gone ("[SIL[MUSIC]ENCE]") is caught by a later pass.
constexpr const char *artefactTags[] = {
    "[BLANK_AUDIO]", "[MUSIC PLAYING]", "[MUSIC]",  "[INAUDIBLE]", "[LAUGHTER]", "[APPLAUSE]",
    "[SILENCE]",     "[PAUSE]",         "[BREATH]", "[COUGH]",     "[SNEEZE]",   "[NOISE]",
};

const QList<QRegularExpression> &tagPatterns()
{
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> result;
        for (const char *tag : artefactTags)
            result.append(QRegularExpression(QRegularExpression::escape(QString::fromLatin1(tag)),
                                             QRegularExpression::CaseInsensitiveOption));
        return result;
    }();
    return patterns;
}

const QRegularExpression &whiteSpacePattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\s+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

} // namespace

QString clean(const QString &text)
{
    QString result = text;
    for (const QRegularExpression &pattern : tagPatterns())
        result.remove(pattern);
    return result.replace(whiteSpacePattern(), QStringLiteral(" ")).trimmed();
}

} // namespace TranscriptionCleaner
