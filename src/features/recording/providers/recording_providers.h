/*
 * Declares the registry entry that builds the shared recording holder.
 */
#pragma once

#include "features/recording/providers/recording_notifier.h"
#include "shared/registry/registry.h"

extern const NotifierProvider<RecordingNotifier> recordingNotifierProvider;
