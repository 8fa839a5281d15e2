#include "hotkey_providers.h"

#include "platform/macos/channel_messenger_provider.h"
#include "platform/macos/hotkey_manager_macos.h"
#include "shared/utils/app_logger.h"

const Provider<std::shared_ptr<HotkeyManager>> hotkeyManagerProvider{
    "hotkeyManagerProvider", [](Ref &ref) -> std::shared_ptr<HotkeyManager> {
        auto manager = std::make_shared<HotkeyManagerMacOS>(*ref.watch(channelMessengerProvider));
        // Its users only release their own hotkey; the grab ends with the entry.
        ref.onDispose([manager] {
            // The manager lives until its hotkey is given back.
            [](std::shared_ptr<HotkeyManager> held) -> QCoro::Task<> {
                std::optional<QString> failure;
                try {
                    QCoro::Task<> disposing = held->dispose();
                    co_await disposing;
                } catch (...) {
                    failure = describeError(std::current_exception());
                }
                if (failure)
                    AppLogger::warning(QStringLiteral("Failed to release the hotkey: ") + *failure);
            }(manager);
        });
        return manager;
    }};
