#pragma once

#include "features/initialization/providers/initialization_notifier.h"
#include "shared/registry/registry.h"

// Rebuilt when the selected model or one of its services changes. In the main
// window a new notifier starts by itself when no model is loaded; in the
// settings window it never does.
extern const NotifierProvider<InitializationNotifier> initializationNotifierProvider;
// Whether a model is loaded and dictations can be transcribed: true once the
// start-up sequence is ready, false while it works on another model or failed.
extern const StateProvider<bool> modelLoadedProvider;
