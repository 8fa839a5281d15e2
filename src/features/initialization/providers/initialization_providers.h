#pragma once

#include "features/initialization/providers/initialization_notifier.h"
#include "features/initialization/providers/model_switch_notifier.h"
#include "shared/registry/registry.h"

// Rebuilt when the selected model or one of its services changes. In the main
// window a new notifier starts by itself when no model is loaded; in the
// settings window it never does.
extern const NotifierProvider<InitializationNotifier> initializationNotifierProvider;
// Whether a model is loaded and dictations can be transcribed: true once the
// start-up sequence is ready, false while it works on another model or failed.
extern const StateProvider<bool> modelLoadedProvider;
// The model the recogniser is dictating with, as the tray names it: the
// selected model while the start-up sequence is ready, none otherwise.
extern const Provider<std::optional<QString>> readyModelProvider;
// A model chosen in the settings: the main window loads it into its
// recogniser; the settings window fetches it and hands it to the main window.
extern const NotifierProvider<ModelSwitchNotifier> modelSwitchNotifierProvider;
