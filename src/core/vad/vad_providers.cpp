/*
 * Builds the voice-detection objects: a config from the sensitivity setting, an energy detector
 * from that config, and the start-up voice-detection service. Both object providers register a
 * callback that calls the object's own dispose when the provider's instance is disposed.
 */
#include "vad_providers.h"

#include "features/settings/providers/settings_providers.h"

const Provider<VoiceActivityConfig> vadConfigProvider{
    "vadConfigProvider", [](Ref &ref) {
        // select takes only the sensitivity field. A sensitivity of 0.5 gives a threshold of 0.08
        // - 0.035 = 0.045, and the other fields keep their defaults.
        return VoiceActivityConfig::fromSensitivity(ref.select(
            settingsNotifierProvider, [](const SettingsState &s) { return s.voiceDetectionSensitivity; }));
    }};

const Provider<std::shared_ptr<VoiceActivityDetector>> voiceActivityDetectorProvider{
    "voiceActivityDetectorProvider", [](Ref &ref) -> std::shared_ptr<VoiceActivityDetector> {
        auto detector = std::make_shared<EnergyBasedVAD>(ref.watch(vadConfigProvider));
        // The callback captures a shared copy of the detector, so the detector is still alive when
        // dispose is called.
        ref.onDispose([detector] { detector->dispose(); });
        return detector;
    }};

const Provider<std::shared_ptr<SileroVadService>> sileroVadServiceProvider{
    "sileroVadServiceProvider", [](Ref &ref) {
        auto service = std::make_shared<SileroVadService>();
        service->initialize();
        ref.onDispose([service] { service->dispose(); });
        return service;
    }};
