/*
 * Reads the model repository address and the catalog override path from the environment, trimming
 * each and treating a blank value as unset.
 */
#include "model_repository_config.h"

#include <QtGlobal>

namespace ModelRepositoryConfig {

QString repositoryBaseUrl()
{
    QString url = qEnvironmentVariable("QUILLET_MODEL_REPOSITORY").trimmed();
    if (url.isEmpty())
        url = QString::fromLatin1(defaultRepositoryUrl);
    // Trailing slashes are dropped so that joining with "/" and a file name never doubles the
    // slash.
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

std::optional<QString> catalogOverridePath()
{
    const QString path = qEnvironmentVariable("QUILLET_MODEL_CATALOG").trimmed();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace ModelRepositoryConfig
