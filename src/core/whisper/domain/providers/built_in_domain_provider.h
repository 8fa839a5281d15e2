#pragma once

#include "core/whisper/domain/domain_provider.h"

#include <span>

// A built-in domain's fixed data, kept as static tables in each domain's source.
struct DomainTable {
    struct Correction {
        const char *heard;
        const char *written;
    };

    const char *domainId;
    const char *displayName;
    const char *description;
    const char *icon;
    const char *modelId; // null: no tuned model
    const char *initialPrompt;
    std::span<const char *const> terms;
    std::span<const Correction> corrections;
};

// A domain read from a DomainTable; the built-in domains differ only in data.
class BuiltInDomainProvider : public DomainProvider {
public:
    explicit BuiltInDomainProvider(const DomainTable &table)
        : m_table(table)
    {}

    QString domainId() const override { return QString::fromUtf8(m_table.domainId); }
    QString displayName() const override { return QString::fromUtf8(m_table.displayName); }
    QString description() const override { return QString::fromUtf8(m_table.description); }
    QString icon() const override { return QString::fromUtf8(m_table.icon); }
    std::optional<QString> modelId() const override
    {
        return m_table.modelId ? std::optional<QString>(QString::fromUtf8(m_table.modelId)) : std::nullopt;
    }
    QString initialPrompt() const override { return QString::fromUtf8(m_table.initialPrompt); }
    QStringList commonTerms() const override;
    CorrectionMap commonCorrections() const override;

private:
    const DomainTable &m_table;
};
