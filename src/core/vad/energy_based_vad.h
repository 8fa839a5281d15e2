/*
 * Declares the detector that keeps a VoiceActivityConfig by value and exposes it read-only, with
 * reset and dispose from the VoiceActivityDetector interface.
 */
#pragma once

#include "core/vad/voice_activity_config.h"
#include "core/vad/voice_activity_detector.h"

// Holds the energy configuration for the recording pipeline.
class EnergyBasedVAD : public VoiceActivityDetector {
public:
    explicit EnergyBasedVAD(VoiceActivityConfig config);

    const VoiceActivityConfig &config() const { return m_config; }
    void reset() override;
    void dispose() override;

private:
    VoiceActivityConfig m_config;
};
