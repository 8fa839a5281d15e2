#pragma once

#include "shared/registry/registry.h"

class ChannelMessenger;

// The messenger every host-backed service talks through: the process's own,
// on which the native host is installed. Tests override it with a messenger
// of their own (and a fake host on it).
extern const Provider<ChannelMessenger *> channelMessengerProvider;
