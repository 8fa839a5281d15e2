#pragma once

#include "core/vad/energy_based_vad.h"
#include "core/vad/silero_vad_service.h"
#include "core/vad/voice_activity_config.h"
#include "shared/registry/registry.h"

#include <memory>

// Rebuilt only when the sensitivity setting changes.
extern const Provider<VoiceActivityConfig> vadConfigProvider;
extern const Provider<std::shared_ptr<VoiceActivityDetector>> voiceActivityDetectorProvider;
// Built once and initialised at once, without waiting.
extern const Provider<std::shared_ptr<SileroVadService>> sileroVadServiceProvider;
