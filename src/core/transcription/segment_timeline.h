#pragma once

#include "core/audio/models/chunk_transcription.h"
#include "core/whisper/recognition_options.h"

#include <QList>

// One timeline of timed segments out of overlapping chunks. Neighbouring
// chunks both hear their shared stretch of audio, so the segments found there
// come twice: each segment is kept by the chunk it lies in the middle of
// (split at the middle of each overlap), measured at its own middle. A
// segment cut short by a chunk's edge has its middle on the other side and is
// taken from the neighbour, which heard it whole.
namespace SegmentTimeline {

// The chunks' segments (already in whole-audio time), in chunk order, then
// made to follow one another: a segment starts no earlier than the previous
// one ends, and one left with no length is dropped. Chunks without segments
// (failed ones) leave their neighbours' bounds where the audio ends.
QList<TranscriptSegment> merge(QList<ChunkTranscription> chunks);

// The same ordering rule for the segments of one run.
QList<TranscriptSegment> ordered(const QList<TranscriptSegment> &segments);

} // namespace SegmentTimeline
