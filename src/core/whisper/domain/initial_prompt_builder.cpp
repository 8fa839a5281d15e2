#include "initial_prompt_builder.h"

#include "core/whisper/domain/domain_registry.h"
#include "shared/utils/app_logger.h"

#include <QStringList>

namespace InitialPromptBuilder {

std::optional<QString> build(const QString &domainId, const QString &dictionaryPrompt,
                             const QString &customPrompt, const QString &logPrefix)
{
    const auto domain = DomainRegistry::getProvider(domainId);
    if (!domain)
        return std::nullopt;
    const QString custom = customPrompt.trimmed();
    // The general domain's own prompt is not worth a prompt on its own.
    if (domainId == QLatin1String("general") && dictionaryPrompt.isEmpty() && custom.isEmpty())
        return std::nullopt;

    QStringList parts;
    for (const QString &part : {domain->initialPrompt(), dictionaryPrompt, custom}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    QString prompt = parts.join(QLatin1Char(' '));
    if (prompt.isEmpty())
        return std::nullopt;
    if (prompt.size() > maxLength) {
        const qsizetype original = prompt.size();
        // Never end on half of a surrogate pair: the recogniser would get a
        // broken character instead of the cut one.
        const qsizetype cut = prompt.at(maxLength - 1).isHighSurrogate() ? maxLength - 1 : maxLength;
        prompt.truncate(cut);
        AppLogger::warning(QStringLiteral("%1Initial prompt truncated from %2 to %3 chars")
                               .arg(logPrefix, QString::number(original), QString::number(maxLength)));
    }
    return prompt;
}

} // namespace InitialPromptBuilder
