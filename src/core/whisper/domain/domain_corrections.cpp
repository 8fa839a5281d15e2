#include "domain_corrections.h"

#include "core/whisper/domain/domain_registry.h"
#include "core/whisper/domain/word_matcher.h"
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
        // Whole words only: "cad" must not turn "decade" into "deCADe". A
        // heard form such as "C I / C D" or one with a point means exactly
        // those characters, and the written form goes in as it stands.
        if (WordMatcher::replace(corrected, heard, written))
            ++applied;
    }
    if (applied > 0)
        AppLogger::info(
            QStringLiteral("Applied %1 domain corrections for %2").arg(QString::number(applied), domainId));
    return corrected;
}

} // namespace DomainCorrections
