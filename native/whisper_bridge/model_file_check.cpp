// The check of a model file before whisper.cpp opens it (whisper_bridge.h).
// It walks the file as whisper.cpp's loader does, reading only the headers
// and skipping over the data, so a model of gigabytes is checked in
// milliseconds.
#include "whisper_bridge.h"

#include <ggml.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

namespace {

// The file holds these four bytes at its start, read as one little-endian or native uint32;
// anything else ends the check before the header is read.
constexpr uint32_t ggmlFileMagic = 0x67676d6c; // "ggml"
// The header's file type carries the quantisation version in its thousands, so a stored value of
// 2001 gives file type 1 once reduced modulo this factor.
constexpr int32_t quantisationVersionFactor = 1000;

// Far above any released model, far below what would overflow the sums.
constexpr int32_t maxDimension = 1 << 20;
constexpr int32_t maxLayers = 1024;
constexpr int32_t maxMelBands = 1024;
constexpr int32_t maxFilterWidth = 1 << 16;
constexpr uint32_t maxTokenBytes = 1 << 16;
constexpr int32_t maxNameBytes = 1024;

// Reads a file front to back while tracking its own offset against the size taken at opening, so
// every read or skip can be refused before it would pass the end.
class ModelReader {
public:
    explicit ModelReader(const char *path)
        : m_file(path, std::ios::binary)
    {
        if (m_file) {
            m_file.seekg(0, std::ios::end);
            // The size is taken once here; all later bounds compare against it rather than asking
            // the stream again.
            m_size = static_cast<uint64_t>(m_file.tellg());
            m_file.seekg(0);
        }
    }

    bool opened() const { return static_cast<bool>(m_file); }
    uint64_t position() const { return m_position; }
    uint64_t size() const { return m_size; }
    // The tensor loop stops only on this exact equality, which holds because no read or skip ever
    // moves the position past the size.
    bool atEnd() const { return m_position == m_size; }

    template <typename T>
    std::optional<T> read()
    {
        T value{};
        // The remaining length is compared first, so a short file gives nullopt without a partial
        // read, and the position moves only after a whole value was read.
        if (m_size - m_position < sizeof value ||
            !m_file.read(reinterpret_cast<char *>(&value), sizeof value))
            return std::nullopt;
        m_position += sizeof value;
        return value;
    }

    std::optional<std::string> readText(uint64_t bytes)
    {
        if (m_size - m_position < bytes)
            return std::nullopt;
        std::string text(bytes, '\0');
        // A zero length yields an empty string without touching the stream.
        if (bytes && !m_file.read(text.data(), static_cast<std::streamsize>(bytes)))
            return std::nullopt;
        m_position += bytes;
        return text;
    }

    bool skip(uint64_t bytes)
    {
        if (m_size - m_position < bytes)
            return false;
        m_position += bytes;
        // Seeks to the absolute new offset instead of reading, which is how gigabytes of tensor
        // data are passed over without being loaded.
        m_file.seekg(static_cast<std::streamoff>(m_position));
        return static_cast<bool>(m_file);
    }

private:
    std::ifstream m_file;
    uint64_t m_size = 0;
    uint64_t m_position = 0;
};

// Eleven int32 fields in the file's order, read in one go by ModelReader::read.
struct HyperParameters {
    int32_t vocabulary, audioContext, audioState, audioHeads, audioLayers, textContext, textState, textHeads,
        textLayers, melBands, fileType;
};

bool inRange(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value <= high;
}

// The bytes of a tensor's data as ggml lays it out, or none for a type or
// shape it does not know.
std::optional<uint64_t> tensorBytes(int32_t type, const int32_t (&extents)[4])
{
    if (type < 0 || type >= GGML_TYPE_COUNT)
        return std::nullopt;
    const auto ggmlType = static_cast<ggml_type>(type);
    // Only types with a positive block size are counted; the first extent must be a whole number
    // of blocks.
    const int64_t block = ggml_blck_size(ggmlType); // 0 for the removed types
    if (block <= 0 || extents[0] % block != 0)
        return std::nullopt;
    // Bytes are the type's block size times the number of blocks in a row, times the other three
    // extents; for type F32 (block 1, 4 bytes) and extents 384, 80, 1, 1 that is 4 × 384 × 80 =
    // 122880.
    uint64_t bytes = ggml_type_size(ggmlType) * static_cast<uint64_t>(extents[0] / block);
    for (int i = 1; i < 4; ++i)
        bytes *= static_cast<uint64_t>(extents[i]);
    return bytes;
}

// Returns nullopt for a whole model, or one line naming the first thing found wrong, walking the
// sections in file order: magic, header, mel filters, vocabulary, then tensors until the end.
std::optional<std::string> problemOf(const char *path)
{
    ModelReader file(path);
    if (!file.opened())
        return std::string("the file cannot be read");
    const auto magic = file.read<uint32_t>();
    if (!magic || *magic != ggmlFileMagic)
        return std::string("not a ggml model file");
    const auto parameters = file.read<HyperParameters>();
    if (!parameters)
        return std::string("the header is cut off");
    const HyperParameters &h = *parameters;
    // Reduced after h.fileType is checked non-negative below, so the modulo never sees a negative
    // stored value.
    const int32_t fileType = h.fileType % quantisationVersionFactor;
    if (!inRange(h.vocabulary, 1, maxDimension) || !inRange(h.audioContext, 1, maxDimension) ||
        !inRange(h.audioState, 1, maxDimension) || !inRange(h.audioHeads, 1, maxDimension) ||
        !inRange(h.audioLayers, 1, maxLayers) || !inRange(h.textContext, 1, maxDimension) ||
        !inRange(h.textState, 1, maxDimension) || !inRange(h.textHeads, 1, maxDimension) ||
        !inRange(h.textLayers, 1, maxLayers) || !inRange(h.melBands, 1, maxMelBands) || h.fileType < 0 ||
        ggml_ftype_to_ggml_type(static_cast<ggml_ftype>(fileType)) == GGML_TYPE_COUNT)
        return std::string("the header's values are not a whisper model's");

    const auto bands = file.read<int32_t>();
    const auto width = file.read<int32_t>();
    // Both counts are bounded before they are multiplied, so the product of at most 1024 × 65536
    // floats cannot overflow 64 bits.
    if (!bands || !width || !inRange(*bands, 1, maxMelBands) || !inRange(*width, 1, maxFilterWidth) ||
        !file.skip(uint64_t(*bands) * uint64_t(*width) * sizeof(float)))
        return std::string("the mel filters are cut off");

    const auto tokens = file.read<int32_t>();
    // A vocabulary of zero tokens is accepted; more tokens than the header's vocabulary size is
    // not.
    if (!tokens || !inRange(*tokens, 0, h.vocabulary))
        return std::string("the vocabulary is cut off");
    for (int32_t i = 0; i < *tokens; ++i) {
        const auto bytes = file.read<uint32_t>();
        if (!bytes || *bytes > maxTokenBytes || !file.skip(*bytes))
            return std::string("the vocabulary is cut off");
    }

    // Every tensor the loader will ask for: 11 outside the layers, 15 in each
    // encoder layer and 24 in each decoder layer.
    const int64_t expected = 11 + 15 * int64_t(h.audioLayers) + 24 * int64_t(h.textLayers);
    // Counts tensors whose data lay wholly inside the file; it also numbers the messages, so the
    // first tensor is reported as tensor 1.
    int64_t found = 0;
    while (!file.atEnd()) {
        const auto dimensions = file.read<int32_t>();
        const auto nameBytes = file.read<int32_t>();
        const auto type = file.read<int32_t>();
        if (!dimensions || !nameBytes || !type)
            return "tensor " + std::to_string(found + 1) + " is cut off";
        if (!inRange(*dimensions, 0, 4) || !inRange(*nameBytes, 1, maxNameBytes))
            return "tensor " + std::to_string(found + 1) + " has an unreadable header";
        // Unused dimensions stay 1, so they leave the product in tensorBytes unchanged.
        int32_t extents[4] = {1, 1, 1, 1};
        for (int i = 0; i < *dimensions; ++i) {
            const auto extent = file.read<int32_t>();
            if (!extent)
                return "tensor " + std::to_string(found + 1) + " is cut off";
            if (!inRange(*extent, 1, maxDimension))
                return "tensor " + std::to_string(found + 1) + " has an unreadable header";
            extents[i] = *extent;
        }
        // The name is read before the type is judged, so the messages from here on can name the
        // tensor instead of numbering it.
        const auto name = file.readText(uint64_t(*nameBytes));
        const auto bytes = tensorBytes(*type, extents);
        if (!name)
            return "tensor " + std::to_string(found + 1) + " is cut off";
        if (!bytes)
            return "tensor " + *name + " has a type or shape ggml does not know";
        if (!file.skip(*bytes))
            return "tensor " + *name + " is cut off";
        ++found;
    }
    // With 4 encoder and 4 decoder layers the header calls for 11 + 60 + 96 = 167 tensors; fewer
    // or more both fail.
    if (found != expected)
        return "it holds " + std::to_string(found) + " of the " + std::to_string(expected) +
               " tensors its header calls for";
    return std::nullopt;
}

} // namespace

extern "C" int32_t whisper_bridge_check_model_file(const char *path, char *problem, size_t problem_size)
{
    // A null path is reported as a problem rather than passed on to the file check.
    const std::optional<std::string> found = path ? problemOf(path) : std::string("no path");
    if (!found)
        return 0;
    if (problem && problem_size > 0)
        std::snprintf(problem, problem_size, "%s", found->c_str());
    return 1;
}
