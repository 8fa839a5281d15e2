#pragma once

#include "platform/channels/contracts/channel_contract.h"

#include <QByteArray>

// "com.quillet.macos/audio": microphone capture. While capturing, the host
// calls the application with every chunk of PCM (bytes), its level (a real
// from 0 to 1) and a failure of the input device (a text).
namespace AudioChannel {

inline constexpr char name[] = "com.quillet.macos/audio";

enum class Method {
    startRecording,              // StartArgs -> true
    stopRecording,               // -> StopReply
    checkMicrophonePermission,   // -> a permission word, e.g. "authorized"
    requestMicrophonePermission, // -> bool
    dispose,
    listInputDevices, // -> a list of InputDevice maps, the server's default input first
};
constexpr const char *channelOf(Method)
{
    return name;
}
constexpr auto wireTable(Method)
{
    return std::to_array<ChannelContract::WireName<Method>>({
        {Method::startRecording, "startRecording"},
        {Method::stopRecording, "stopRecording"},
        {Method::checkMicrophonePermission, "checkMicrophonePermission"},
        {Method::requestMicrophonePermission, "requestMicrophonePermission"},
        {Method::dispose, "dispose"},
        {Method::listInputDevices, "listInputDevices"},
    });
}

// Host -> application.
enum class AppMethod { onAudioFrame, onVolumeUpdate, onRecordingError };
constexpr const char *channelOf(AppMethod)
{
    return name;
}
constexpr auto wireTable(AppMethod)
{
    return std::to_array<ChannelContract::WireName<AppMethod>>({
        {AppMethod::onAudioFrame, "onAudioFrame"},
        {AppMethod::onVolumeUpdate, "onVolumeUpdate"},
        {AppMethod::onRecordingError, "onRecordingError"},
    });
}

namespace Key {
inline constexpr char sampleRate[] = "sampleRate";
inline constexpr char channels[] = "channels";
inline constexpr char format[] = "format";
inline constexpr char autoIncreaseVolume[] = "autoIncreaseVolume";
inline constexpr char audioData[] = "audioData";
inline constexpr char deviceId[] = "deviceId";
inline constexpr char id[] = "id";
inline constexpr char description[] = "description";
} // namespace Key

// The one sample format: signed 16-bit little-endian.
inline constexpr char pcm16[] = "pcm16";
inline constexpr char authorized[] = "authorized";
// The permission word of a host that has no microphone to offer.
inline constexpr char noMicrophone[] = "noMicrophone";

namespace ErrorCode {
inline constexpr char permissionDenied[] = "PERMISSION_DENIED";
inline constexpr char deviceNotAvailable[] = "DEVICE_NOT_AVAILABLE";
inline constexpr char alreadyRecording[] = "ALREADY_RECORDING";
inline constexpr char unsupportedFormat[] = "UNSUPPORTED_FORMAT";
inline constexpr char notRecording[] = "NOT_RECORDING";
} // namespace ErrorCode

struct StartArgs {
    int sampleRate = 0;
    int channels = 0;
    QString format;
    bool autoIncreaseVolume = false;
    // The input to record from; empty for the sound server's default. An id
    // that names no present input also records from the default.
    QString deviceId;

    QVariant toVariant() const;
    // Lenient: what is missing reads as zero or empty, for the host to refuse.
    static StartArgs fromCall(const MethodCall &call);
};

struct StopReply {
    QByteArray audioData;

    QVariant toVariant() const;
    // None when the reply carries no "audioData".
    static std::optional<StopReply> fromReply(const QVariant &reply);
};

// One input of the sound server (a PulseAudio or PipeWire source).
struct InputDevice {
    QString id;
    QString description;

    bool operator==(const InputDevice &) const = default;
    QVariant toVariant() const;
    // Entries without an id are dropped.
    static QList<InputDevice> listFromReply(const QVariant &reply);
};

} // namespace AudioChannel
