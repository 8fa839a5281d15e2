/*
 * Builds the macOS floating indicator over the shared channel messenger and ties its teardown to
 * the provider's own.
 */
#include "floating_indicator_provider.h"

#include "platform/macos/channel_messenger_provider.h"
#include "platform/macos/floating_indicator_macos.h"

const Provider<std::shared_ptr<FloatingIndicator>> floatingIndicatorProvider{
    "floatingIndicatorProvider", [](Ref &ref) -> std::shared_ptr<FloatingIndicator> {
        auto indicator = std::make_shared<FloatingIndicatorMacOS>(*ref.watch(channelMessengerProvider));
        // The lambda's copy of the pointer keeps the indicator alive until the provider is
        // disposed, when the indicator is disposed too.
        ref.onDispose([indicator] { indicator->dispose(); });
        return indicator;
    }};
