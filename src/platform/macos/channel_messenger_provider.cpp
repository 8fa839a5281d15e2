/*
 * Provides the process-wide messenger instance to the registry.
 */
#include "channel_messenger_provider.h"

#include "platform/channels/channel_messenger.h"

const Provider<ChannelMessenger *> channelMessengerProvider{
    "channelMessengerProvider", [](Ref &) { return &ChannelMessenger::instance(); }};
