#pragma once

// How voice activity is told apart from silence; derived from the user's
// sensitivity (0.0 → threshold 0.08, 1.0 → 0.01).
struct VoiceActivityConfig {
    double energyThreshold = 0.045;
    int silenceFrames = 50;
    int voiceFrames = 3;
    int sampleRate = 16000;
    int frameSize = 1600; // samples: 100 ms at 16 kHz

    bool operator==(const VoiceActivityConfig &) const = default;

    static VoiceActivityConfig fromSensitivity(double sensitivity) { return {0.08 - 0.07 * sensitivity}; }
};
