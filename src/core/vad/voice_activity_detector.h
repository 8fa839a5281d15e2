#pragma once

// The recording pipeline's voice-activity slot. The recording state resets it
// at every start; whether speech was present is decided by the recogniser.
class VoiceActivityDetector {
public:
    virtual ~VoiceActivityDetector() = default;
    virtual void reset() = 0;
    virtual void dispose() = 0;
};
