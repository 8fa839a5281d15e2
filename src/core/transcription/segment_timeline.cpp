/*
 * Builds a single timeline out of the segments of overlapping chunks. merge gives each segment to
 * exactly one chunk by comparing the segment's doubled middle with the doubled middles of the
 * overlaps on either side. ordered then makes each start follow the previous end and drops
 * segments with empty text or no length.
 */
#include "segment_timeline.h"

#include <algorithm>
#include <limits>

using std::chrono::milliseconds;

namespace SegmentTimeline {

namespace {

// Twice the middle, so that no half milliseconds are lost.
qint64 doubledMiddle(milliseconds start, milliseconds end)
{
    // With start 1000 and end 1501 this gives 2501 instead of 1250.5, and all bounds are compared
    // in the same doubled units.
    return start.count() + end.count();
}

} // namespace

QList<TranscriptSegment> ordered(const QList<TranscriptSegment> &segments)
{
    QList<TranscriptSegment> timeline;
    timeline.reserve(segments.size());
    milliseconds previousEnd{0};
    for (TranscriptSegment segment : segments) {
        // A skipped empty segment does not move previousEnd.
        if (segment.text.trimmed().isEmpty())
            continue;
        // With a previous end of 5000, a segment of 4800–5600 becomes 5000–5600, while 4800–4900
        // is left with no length and dropped.
        segment.start = std::max(segment.start, previousEnd);
        if (segment.end <= segment.start)
            continue;
        previousEnd = segment.end;
        timeline.append(std::move(segment));
    }
    return timeline;
}

QList<TranscriptSegment> merge(QList<ChunkTranscription> chunks)
{
    std::sort(chunks.begin(), chunks.end(),
              [](const ChunkTranscription &a, const ChunkTranscription &b) { return a.index < b.index; });
    // Dropped after sorting, so a failed chunk's neighbours become bounds for each other.
    chunks.removeIf([](const ChunkTranscription &chunk) { return chunk.segments.isEmpty(); });

    QList<TranscriptSegment> kept;
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        const ChunkTranscription &chunk = chunks.at(i);
        // Bounds on doubled middles: the middle of the overlap with each neighbour.
        const qint64 lower = i == 0 ? std::numeric_limits<qint64>::min()
                                    : doubledMiddle(chunk.startTime, chunks.at(i - 1).endTime);
        const qint64 upper = i + 1 == chunks.size()
                                 ? std::numeric_limits<qint64>::max()
                                 : doubledMiddle(chunks.at(i + 1).startTime, chunk.endTime);
        for (const TranscriptSegment &segment : chunk.segments) {
            const qint64 middle = doubledMiddle(segment.start, segment.end);
            // Half-open: with chunk 0 ending at 30000 and chunk 1 starting at 28000, the bound is
            // 58000. A segment of 28500–29500 doubles to 58000 and goes to chunk 1.
            if (middle >= lower && middle < upper)
                kept.append(segment);
        }
    }
    return ordered(kept);
}

} // namespace SegmentTimeline
