#pragma once

#include <QByteArray>

#include <optional>

// The sound server's default input, by name ("alsa_input...", a remap source,
// ...). Qt lists its own first source as the default, not the server's, so
// the host asks PulseAudio (or PipeWire's PulseAudio service) itself. None
// when no server answers within a second.
std::optional<QByteArray> pulseDefaultSourceName();
