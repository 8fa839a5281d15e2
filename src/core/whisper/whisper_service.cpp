/*
 * Renders a TranscriptionResult as one line of text.
 */
#include "whisper_service.h"

#include "features/settings/models/settings_state.h"

QString TranscriptionResult::toString() const
{
    QString text = QStringLiteral("TranscriptionResult(text: \"%1\", confidence: %2, duration: %3ms")
                       .arg(this->text, formatReal(confidence))
                       .arg(duration);
    // Adds the language only when set; segments never appear in the text.
    if (language)
        text += QStringLiteral(", language: ") + *language;
    return text + QLatin1Char(')');
}
