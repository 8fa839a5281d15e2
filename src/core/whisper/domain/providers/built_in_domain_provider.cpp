/*
 * Turns a domain's static UTF-8 tables into Qt lists on each call. Table order is kept, so the
 * corrections still apply in sequence.
 */
#include "built_in_domain_provider.h"

QStringList BuiltInDomainProvider::commonTerms() const
{
    QStringList terms;
    // Reserving the table's size up front avoids regrowth while appending.
    terms.reserve(static_cast<qsizetype>(m_table.terms.size()));
    for (const char *term : m_table.terms)
        terms.append(QString::fromUtf8(term));
    return terms;
}

CorrectionMap BuiltInDomainProvider::commonCorrections() const
{
    CorrectionMap corrections;
    corrections.reserve(static_cast<qsizetype>(m_table.corrections.size()));
    for (const auto &[heard, written] : m_table.corrections)
        corrections.append({QString::fromUtf8(heard), QString::fromUtf8(written)});
    return corrections;
}
