#include "chunk_transcription.h"

QString ChunkTranscription::toString() const
{
    const QString shown = text.size() > 50 ? text.left(50) + QStringLiteral("...") : text;
    // One multi-argument arg(): a "%1" inside the text is not substituted again.
    return QStringLiteral(
               "ChunkTranscription(index: %1, text: \"%2\", start: %3ms, end: %4ms, confidence: %5)")
        .arg(QString::number(index), shown, QString::number(startTime.count()),
             QString::number(endTime.count()), QString::number(confidence, 'f', 2));
}
