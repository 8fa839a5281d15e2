/*
 * Hands out the version and commit that the build baked into build_info.h macros.
 */
#include "build_version.h"

#include "build_info.h"

namespace BuildVersion {

QString version()
{
    return QStringLiteral(QUILLET_BUILD_VERSION);
}

QString commit()
{
    return QStringLiteral(QUILLET_BUILD_COMMIT);
}

} // namespace BuildVersion
