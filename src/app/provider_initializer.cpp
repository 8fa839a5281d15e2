#include "provider_initializer.h"

#include "core/whisper/domain/domain_initializer.h"
#include "shared/utils/app_config.h"
#include "shared/utils/app_logger.h"

namespace ProviderInitializer {

void initialize()
{
    // The log's threshold was fixed when it opened; this only affects what
    // later code reads from the configuration.
    AppConfig::instance().setEnvironment(Environment::development);
    DomainInitializer::registerBuiltInDomains();
    AppLogger::info(QStringLiteral("Environment: ") +
                    environmentToString(AppConfig::instance().environment()));
}

} // namespace ProviderInitializer
