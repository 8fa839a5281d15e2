/*
 * Builds the text output service on the channel messenger, and the two providers that depend on
 * the host: the paste-permission watch over that service and the restart service that relaunches
 * the application.
 */
#include "text_output_providers.h"

#include "platform/macos/app_restart_service.h"
#include "platform/macos/channel_messenger_provider.h"
#include "platform/macos/text_output_service_macos.h"

const Provider<std::shared_ptr<TextOutputService>> textOutputServiceProvider{
    "textOutputServiceProvider", [](Ref &ref) -> std::shared_ptr<TextOutputService> {
        auto output = std::make_shared<TextOutputServiceMacOS>(*ref.watch(channelMessengerProvider));
        // Disposal is tied to this provider's teardown, so the service is disposed when its
        // registry entry goes, not when the last holder lets it go.
        ref.onDispose([output] { output->dispose(); });
        return output;
    }};

const NotifierProvider<PermissionStateNotifier> permissionStateProvider{
    "permissionStateProvider",
    [](Ref &ref) { return std::make_shared<PermissionStateNotifier>(ref.watch(textOutputServiceProvider)); }};

const Provider<std::shared_ptr<AppRestarter>> appRestartServiceProvider{
    "appRestartServiceProvider", [](Ref &ref) -> std::shared_ptr<AppRestarter> {
        return std::make_shared<AppRestartService>(*ref.watch(channelMessengerProvider));
    }};
