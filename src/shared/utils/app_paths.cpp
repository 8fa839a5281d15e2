#include "app_paths.h"

#include <QStandardPaths>

namespace AppPaths {

QString applicationSupportDirectory()
{
    // GenericDataLocation does not depend on QCoreApplication's names, so the
    // folder is the same before and after the application object exists.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quillet");
}

} // namespace AppPaths
