#pragma once

#include "core/window/main_window_service.h"
#include "features/workflow/controllers/voice_to_text_controller.h"
#include "features/workflow/models/hotkey_status.h"
#include "shared/registry/registry.h"

#include <memory>
#include <optional>

// Asks the host whether the main window is on screen.
extern const Provider<std::shared_ptr<MainWindowService>> mainWindowServiceProvider;
// The dictations stopped whose text has not landed yet, in "~/Quillet".
extern const Provider<std::shared_ptr<PendingDictations>> pendingDictationsProvider;
// The dictation workflow; building it registers the global hotkey.
extern const Provider<std::shared_ptr<VoiceToTextController>> voiceToTextControllerProvider;
// Set when a dictation produced no text.
extern const StateProvider<bool> noSpeechDetectedProvider;
// A short message about a dictation for the main window to show ("No speech
// detected"); cleared by whoever showed it.
extern const StateProvider<std::optional<QString>> dictationNoticeProvider;
// True from a dictation's stop until its text is pasted or copied.
extern const StateProvider<bool> dictationDeliveringProvider;
// Whether the dictation hotkey is registered, and why not.
extern const StateProvider<HotkeyStatus> hotkeyStatusProvider;
// Set once when the default hotkey was refused and another took its place:
// what to tell the user. Cleared by whoever told them.
extern const StateProvider<std::optional<QString>> hotkeyNoticeProvider;
// The transcript file just saved, for the file browser to select.
extern const StateProvider<std::optional<QString>> pendingTranscriptionSelectionProvider;
