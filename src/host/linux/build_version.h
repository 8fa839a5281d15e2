#pragma once

#include <QString>

// The version this program was built as: the project's version, and the git
// commit it was built from ("-dirty" with local changes), empty when the
// build knew none.
namespace BuildVersion {

QString version();
QString commit();

} // namespace BuildVersion
