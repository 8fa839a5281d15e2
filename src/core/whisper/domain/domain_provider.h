#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Heard form -> written form, applied in list order.
using CorrectionMap = QList<std::pair<QString, QString>>;

// One vocabulary domain: a field of work with its recogniser prompt, its
// vocabulary and the corrections for words the recogniser typically mishears
// there. Stateless; every member hands out the same value on every read.
class DomainProvider {
public:
    virtual ~DomainProvider() = default;

    // Stable id, stored in the settings (selectedDomain) and in dictionary entries.
    virtual QString domainId() const = 0;
    virtual QString displayName() const = 0;
    virtual QString description() const = 0;
    // Material symbol name of the card's icon ("mic", "code", ...).
    virtual QString icon() const = 0;
    // Id of a domain-tuned model; shown as a badge only, never loaded.
    virtual std::optional<QString> modelId() const = 0;
    bool hasFineTunedModel() const { return modelId().has_value(); }
    // Opens the recogniser's initial prompt; empty for the general domain.
    virtual QString initialPrompt() const = 0;
    virtual QStringList commonTerms() const = 0;
    virtual CorrectionMap commonCorrections() const = 0;
};
