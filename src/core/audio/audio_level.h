#pragma once

#include <QByteArray>

// The level of 16-bit little-endian PCM, before anything is recognised.
namespace AudioLevel {

// Below this peak (-60 dBFS) there is nothing to hear: digital silence, a
// muted input, or the last bits of a converter's noise. Speech, even quiet
// speech far from the microphone, peaks well above it.
constexpr double noiseFloor = 0.001;

// The largest absolute sample, from 0.0 to 1.0.
double peak(const QByteArray &pcm);

// Whether any sample rises above the noise floor: audio without that is "no
// speech", and whisper.cpp, which makes text out of silence, never sees it.
bool hasSignal(const QByteArray &pcm);

} // namespace AudioLevel
