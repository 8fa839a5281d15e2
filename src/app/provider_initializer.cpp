#include "provider_initializer.h"

#include "core/whisper/domain/domain_initializer.h"
#include "shared/utils/app_config.h"
#include "shared/utils/app_logger.h"

namespace ProviderInitializer {

void initialize()
{
    // The environment is the entry's to set, before the log opens: a window
    // opened later re-opens the log with the threshold it gives.
    DomainInitializer::registerBuiltInDomains();
    AppLogger::info(QStringLiteral("Environment: ") +
                    environmentToString(AppConfig::instance().environment()));
}

} // namespace ProviderInitializer
