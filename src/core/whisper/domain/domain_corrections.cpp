#include "domain_corrections.h"

#include "core/whisper/domain/domain_registry.h"
#include "shared/utils/app_logger.h"

namespace DomainCorrections {

QString apply(const QString &text, const QString &domainId)
{
    const auto domain = DomainRegistry::getProvider(domainId);
    if (!domain)
        return text;
    const CorrectionMap corrections = domain->commonCorrections();
    QString corrected = text;
    int applied = 0;
    for (const auto &[heard, written] : corrections) {
        // Plain text search, not a pattern: a heard form such as "C I / C D"
        // or one with a point means exactly those characters, and the written
        // form is inserted as it stands.
        if (heard.isEmpty() || !corrected.contains(heard, Qt::CaseInsensitive))
            continue;
        corrected.replace(heard, written, Qt::CaseInsensitive);
        ++applied;
    }
    if (applied > 0)
        AppLogger::info(
            QStringLiteral("Applied %1 domain corrections for %2").arg(QString::number(applied), domainId));
    return corrected;
}

} // namespace DomainCorrections
