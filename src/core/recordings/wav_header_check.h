#pragma once

#include <QByteArray>

#include <chrono>
#include <optional>

// What the listing reads from the first 44 bytes of a recording, assuming
// the canonical header the WAV writer puts there.
namespace WavHeaderCheck {

inline constexpr int headerBytes = 44;

// (file size - 44) / byte rate, to the millisecond; none without "RIFF", with
// a zero sample or byte rate, or with no audio after the header.
std::optional<std::chrono::milliseconds> duration(const QByteArray &header, qint64 fileSize);

// Whether the header is laid out as Quillet's own recordings are: RIFF,
// "fmt " of 16 bytes (PCM, mono, 16 kHz, 16 bits), then "data", whatever the
// two sizes say.
bool isOwnLayout(const QByteArray &header);

// One of Quillet's recordings cut off before its sizes were ever written:
// its own layout with a zero RIFF or data size, or the start of its header
// and no more (an empty file included). Any other file, a WAV of another
// layout among them, is never taken for one.
bool isOrphaned(const QByteArray &header);

// The header with the RIFF and data sizes that a file of `fileSize` bytes
// has (sizes beyond what the fields hold are capped, on a sample boundary).
QByteArray withSizesFor(const QByteArray &header, qint64 fileSize);

} // namespace WavHeaderCheck
