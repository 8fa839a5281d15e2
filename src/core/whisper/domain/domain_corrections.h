#pragma once

#include <QString>

// Rewrites the words the recogniser typically mishears in a domain, with that
// domain's correction table. Used after clean-up when domain corrections are on.
namespace DomainCorrections {

// Each pair of the domain's table, in table order, replaces every whole-word
// occurrence of its heard form (literally, in any letter case; see
// WordMatcher) by its written form; a later pair sees what earlier ones
// wrote, but no pair rewrites its own written form. Logs "Applied <count>
// domain corrections for <domainId>" when any pair changed the text (pairs,
// not occurrences). An id that names no domain leaves the text as it is.
QString apply(const QString &text, const QString &domainId);

} // namespace DomainCorrections
