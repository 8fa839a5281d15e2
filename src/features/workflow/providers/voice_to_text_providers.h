#pragma once

#include "features/workflow/controllers/voice_to_text_controller.h"
#include "platform/macos/main_window_macos.h"
#include "shared/registry/registry.h"

#include <memory>
#include <optional>

// Asks the host whether the main window is on screen.
extern const Provider<std::shared_ptr<MainWindowMacOS>> mainWindowServiceProvider;
// The dictation workflow; building it registers the global hotkey.
extern const Provider<std::shared_ptr<VoiceToTextController>> voiceToTextControllerProvider;
// Set when a dictation produced no text.
extern const StateProvider<bool> noSpeechDetectedProvider;
// The transcript file just saved, for the file browser to select.
extern const StateProvider<std::optional<QString>> pendingTranscriptionSelectionProvider;
