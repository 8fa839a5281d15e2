/*
 * Formats a suggestion for logs, writing a missing app name or domain as null.
 */
#include "domain_suggestion.h"

QString DomainSuggestion::toString() const
{
    const auto text = [](const std::optional<QString> &value) {
        return value ? *value : QStringLiteral("null");
    };
    return QStringLiteral("DomainSuggestion(app: %1, domain: %2)").arg(text(appName), text(suggestedDomain));
}
