#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One microphone as the sound server knows it: its name ("alsa_input...", a
// remap source, ...) and the description people read.
struct PulseInput {
    QByteArray name;
    QString description;
};

// The server's microphones (the monitors of outputs are not microphones),
// the default input first when it is one. Asked afresh at every call, so that
// a server or a device that appears later is found; none when no server
// answers within a second. Works with PulseAudio and PipeWire's PulseAudio
// service.
std::optional<QList<PulseInput>> pulseMicrophones();

// The microphone to record from: `preferred` when the server has it, else the
// server's default input when it is a microphone, else its first microphone;
// none when there is no server or no microphone.
std::optional<QByteArray> pulseMicrophoneName(const QByteArray &preferred = {});
