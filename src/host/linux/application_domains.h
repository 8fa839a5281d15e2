#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Which vocabulary domain suits a desktop application, by the names X11 and
// /proc give it (WM_CLASS parts, program file name).
namespace ApplicationDomains {

// The domain of the first name, in the order given, that the table knows
// (case-insensitive; a table entry ending in "*" matches names starting with
// the rest); none when no name is known.
std::optional<QString> domainFor(const QStringList &names);

} // namespace ApplicationDomains
