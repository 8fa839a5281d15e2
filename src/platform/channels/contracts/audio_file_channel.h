#pragma once

#include "platform/channels/contracts/channel_contract.h"

#include <QByteArray>

// "com.quillet.macos/audio_file": compressed audio decoded by the host into
// mono signed 16-bit little-endian PCM at the asked rate.
namespace AudioFileChannel {

inline constexpr char name[] = "com.quillet.macos/audio_file";

enum class Method { decodeAudioFile }; // DecodeArgs -> DecodeReply
constexpr const char *channelOf(Method)
{
    return name;
}
constexpr auto wireTable(Method)
{
    return std::to_array<ChannelContract::WireName<Method>>({
        {Method::decodeAudioFile, "decodeAudioFile"},
    });
}

namespace Key {
inline constexpr char filePath[] = "filePath";
inline constexpr char targetSampleRate[] = "targetSampleRate";
inline constexpr char targetChannels[] = "targetChannels";
inline constexpr char pcmData[] = "pcmData";
inline constexpr char originalSampleRate[] = "originalSampleRate";
inline constexpr char originalChannels[] = "originalChannels";
} // namespace Key

namespace ErrorCode {
inline constexpr char invalidArguments[] = "INVALID_ARGUMENTS";
inline constexpr char fileNotFound[] = "FILE_NOT_FOUND";
inline constexpr char decodeFailed[] = "DECODE_FAILED";
inline constexpr char conversionFailed[] = "CONVERSION_FAILED";
} // namespace ErrorCode

struct DecodeArgs {
    QString filePath;
    int targetSampleRate = 16000;
    int targetChannels = 1;

    QVariant toVariant() const;
    // "INVALID_ARGUMENTS" unless the path is absolute, the rate is above 0
    // and at most 384 kHz and the channel count is 1 (mono is all there is).
    // Rate and channels default to 16 kHz mono.
    static DecodeArgs fromCall(const MethodCall &call);
};

struct DecodeReply {
    QByteArray pcmData;
    std::optional<int> originalSampleRate;
    std::optional<int> originalChannels;

    QVariant toVariant() const;
    // None for no reply at all.
    static std::optional<DecodeReply> fromReply(const QVariant &reply);
};

} // namespace AudioFileChannel
