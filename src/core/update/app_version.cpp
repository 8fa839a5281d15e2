/*
 * Formats the version and build number as one display text, e.g. "1.2 (45)".
 */
#include "app_version.h"

QString AppVersion::displayString() const
{
    return QStringLiteral("%1 (%2)").arg(version, buildNumber);
}
