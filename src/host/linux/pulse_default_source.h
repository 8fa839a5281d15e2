#pragma once

#include <QByteArray>

#include <optional>

// The microphone to record from, by the sound server's name for it
// ("alsa_input...", a remap source, ...): the server's default input when it
// is a microphone, else its first microphone. The monitors of outputs are
// not microphones. Asked afresh at every call, so that a server or a device
// that appears later is found; none when no server answers within a second
// or it has no microphone. Works with PulseAudio and PipeWire's PulseAudio
// service.
std::optional<QByteArray> pulseMicrophoneName();
