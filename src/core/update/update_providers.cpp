/*
 * Supplies the update service and three values read from it. The service is built from the host
 * channel messenger, and each async provider reads it through ref.watch. Each then awaits one
 * query on it (the last check date, whether a check is possible, or the app version) and yields
 * that answer as its value. Nothing is cached here beyond what the provider holds: a fresh answer
 * needs a new read of the provider.
 */
#include "update_providers.h"

#include "platform/macos/channel_messenger_provider.h"
#include "platform/macos/update_service_macos.h"
#include "shared/utils/app_logger.h"

// This is always the macOS implementation, and it talks to the host through the messenger from
// channelMessengerProvider.
const Provider<std::shared_ptr<UpdateService>> updateServiceProvider{
    "updateServiceProvider", [](Ref &ref) -> std::shared_ptr<UpdateService> {
        AppLogger::info(QStringLiteral("Creating update service"));
        return std::make_shared<UpdateServiceMacOS>(*ref.watch(channelMessengerProvider));
    }};

const AsyncProvider<std::optional<QDateTime>> lastUpdateCheckProvider{
    "lastUpdateCheckProvider", [](Ref &ref) -> QCoro::Task<std::optional<QDateTime>> {
        const std::shared_ptr<UpdateService> service = ref.watch(updateServiceProvider);
        QCoro::Task<std::optional<QDateTime>> asking = service->getLastUpdateCheckDate();
        const std::optional<QDateTime> date = co_await asking;
        co_return date;
    }};

const AsyncProvider<bool> canCheckForUpdatesProvider{
    "canCheckForUpdatesProvider", [](Ref &ref) -> QCoro::Task<bool> {
        const std::shared_ptr<UpdateService> service = ref.watch(updateServiceProvider);
        QCoro::Task<bool> asking = service->canCheckForUpdates();
        const bool can = co_await asking;
        co_return can;
    }};

const AsyncProvider<AppVersion> appVersionProvider{
    "appVersionProvider", [](Ref &ref) -> QCoro::Task<AppVersion> {
        const std::shared_ptr<UpdateService> service = ref.watch(updateServiceProvider);
        QCoro::Task<AppVersion> asking = service->getAppVersion();
        const AppVersion version = co_await asking;
        co_return version;
    }};
