#pragma once

#include <QString>

#include <optional>

// The native host's guess at the domain for the application in front.
struct DomainSuggestion {
    std::optional<QString> appName;
    // Taken as it comes: an id that names no domain gives no prompt and no corrections.
    std::optional<QString> suggestedDomain;

    bool operator==(const DomainSuggestion &) const = default;

    // "DomainSuggestion(app: <appName>, domain: <suggestedDomain>)", none as "null".
    QString toString() const;
};
