/*
 * Counts the overlapping chunks a recording needs and formats the config for logs. Up to one chunk
 * length gives one chunk, then one more for each step, even a partly used one.
 */
#include "chunking_config.h"

int ChunkingConfig::calculateChunkCount(qint64 totalSamples) const
{
    const qint64 chunk = chunkSamples();
    if (totalSamples <= chunk)
        return 1;
    const qint64 step = stepSamples();
    // A ceiling division over what is left after the first chunk. With chunk 400000, step 352000
    // and total 800000, (400000 + 351999) / 352000 = 2, plus 1 gives 3 chunks, starting at 0,
    // 352000 and 704000.
    return int((totalSamples - chunk + step - 1) / step) + 1;
}

QString ChunkingConfig::toString() const
{
    return QStringLiteral("ChunkingConfig(chunk: %1s, overlap: %2s, step: %3s, rate: %4Hz)")
        .arg(chunkDurationSeconds)
        .arg(overlapDurationSeconds)
        .arg(stepDurationSeconds())
        .arg(sampleRate);
}
