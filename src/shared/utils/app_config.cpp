/*
 * Names each environment by its enum spelling and holds the single process-wide config, built on
 * first call.
 */
#include "app_config.h"

QString environmentToString(Environment environment)
{
    switch (environment) {
    case Environment::development:
        return QStringLiteral("Environment.development");
    case Environment::production:
        return QStringLiteral("Environment.production");
    }
    return {};
}

AppConfig &AppConfig::instance()
{
    static AppConfig config;
    return config;
}
