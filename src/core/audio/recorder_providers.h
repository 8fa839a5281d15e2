#pragma once

#include "core/audio/audio_input_devices.h"
#include "core/audio/audio_recorder.h"
#include "shared/registry/registry.h"

#include <memory>

// The only recorder; its teardown disposes it (stopping a running capture).
extern const Provider<std::shared_ptr<AudioRecorder>> audioRecorderProvider;
// True exactly when the recorder reports the permission as "authorized".
extern const AsyncProvider<bool> microphonePermissionProvider;
// The inputs to record from, for the settings; builds no recorder.
extern const Provider<std::shared_ptr<AudioInputDevices>> audioInputDevicesProvider;
// The recorder's permission word itself ("authorized", "noMicrophone", ...).
extern const AsyncProvider<QString> microphoneStatusProvider;
