#pragma once

// What one recognition run takes. The direct transcription paths send at
// most this much; longer audio goes through chunking.
namespace WhisperLimits {

inline constexpr int sampleRate = 16000;
inline constexpr int maxSamplesPerRun = 480000; // 30 s
inline constexpr int bytesPerSample = 2;        // 16-bit PCM
inline constexpr int maxBytesPerRun = maxSamplesPerRun * bytesPerSample;

} // namespace WhisperLimits
