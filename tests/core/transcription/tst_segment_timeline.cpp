// One subtitle timeline out of the timed segments of overlapping chunks.

#include "core/transcription/segment_timeline.h"

#include <QTest>

using std::chrono::milliseconds;

namespace {

// Bounds are whole-audio milliseconds, and merge() later compares them through count(), so
// expected and merged segments match on the plain numbers.
TranscriptSegment seg(qint64 start, qint64 end, const char *text)
{
    return TranscriptSegment{milliseconds(start), milliseconds(end), QString::fromUtf8(text)};
}

ChunkTranscription chunk(int index, qint64 start, qint64 end, QList<TranscriptSegment> segments)
{
    ChunkTranscription result;
    result.index = index;
    result.startTime = milliseconds(start);
    result.endTime = milliseconds(end);
    // A chunk given no segments also gets no text, which is how the failed-chunk row below stands
    // for a chunk whose recognition gave nothing; the placeholder text itself is never compared.
    result.text = segments.isEmpty() ? QString() : QStringLiteral("text");
    result.segments = std::move(segments);
    return result;
}

} // namespace

// The two list types must be declared as metatypes so that QTest::addColumn and QFETCH can store
// and fetch them per row.
Q_DECLARE_METATYPE(QList<ChunkTranscription>)
Q_DECLARE_METATYPE(QList<TranscriptSegment>)

class TestSegmentTimeline : public QObject {
    Q_OBJECT

private slots:
    void merge_data();
    void merge();
};

void TestSegmentTimeline::merge_data()
{
    QTest::addColumn<QList<ChunkTranscription>>("chunks");
    QTest::addColumn<QList<TranscriptSegment>>("timeline");

    // Chunks 0-25 s and 22-47 s share 22-25 s; the split is at 23.5 s.
    QTest::newRow("the overlap's second hearing is dropped")
        << QList<ChunkTranscription>{chunk(0, 0, 25000,
                                           {seg(0, 10000, "one"), seg(10000, 21000, "two"),
                                            seg(21000, 23000, "three")}),
                                     chunk(1, 22000, 47000,
                                           {seg(22000, 23000, "three"), seg(23000, 30000, "four")})}
        << QList<TranscriptSegment>{seg(0, 10000, "one"), seg(10000, 21000, "two"),
                                    seg(21000, 23000, "three"), seg(23000, 30000, "four")};
    // Chunk 0's "two th" runs 23–25 s, right up to its chunk's end, so the expected timeline takes
    // chunk 1's whole 23–27 s "two three" instead; chunk 1's 22–22.5 s "one" repeats speech chunk
    // 0 already gave and is dropped.
    QTest::newRow("a segment cut by a chunk's end comes from the next chunk, whole")
        << QList<ChunkTranscription>{chunk(0, 0, 25000, {seg(0, 20000, "one"), seg(23000, 25000, "two th")}),
                                     chunk(1, 22000, 47000,
                                           {seg(22000, 22500, "one"), seg(23000, 27000, "two three")})}
        << QList<TranscriptSegment>{seg(0, 20000, "one"), seg(23000, 27000, "two three")};
    // Each chunk holds one segment as long as the chunk, and each expected cue starts where the
    // one before ends (25 s, 47 s), so the overlaps 22–25 s and 44–47 s are each covered once, by
    // the earlier chunk.
    QTest::newRow("window-long segments become consecutive cues")
        << QList<ChunkTranscription>{chunk(0, 0, 25000, {seg(0, 25000, "a")}),
                                     chunk(1, 22000, 47000, {seg(22000, 47000, "a")}),
                                     chunk(2, 44000, 50000, {seg(44000, 50000, "a")})}
        << QList<TranscriptSegment>{seg(0, 25000, "a"), seg(25000, 47000, "a"), seg(47000, 50000, "a")};
    // Chunk 1 is listed before chunk 0, yet "first" must still come out first.
    QTest::newRow("chunks out of order are taken in index order")
        << QList<ChunkTranscription>{chunk(1, 22000, 47000, {seg(30000, 40000, "later")}),
                                     chunk(0, 0, 25000, {seg(1000, 5000, "first")})}
        << QList<TranscriptSegment>{seg(1000, 5000, "first"), seg(30000, 40000, "later")};
    // Chunk 1 has no segments; chunk 0's "a" ends at 24.5 s, inside the 22–25 s overlap with that
    // empty chunk, and is still expected whole, as is chunk 2's segment from 44.2 s.
    QTest::newRow("a failed chunk leaves its neighbours whole")
        << QList<ChunkTranscription>{chunk(0, 0, 25000, {seg(0, 24500, "a")}), chunk(1, 22000, 47000, {}),
                                     chunk(2, 44000, 69000, {seg(44200, 50000, "c")})}
        << QList<TranscriptSegment>{seg(0, 24500, "a"), seg(44200, 50000, "c")};
    // " " is whitespace only and 5000–5000 has zero length; only the 6–7 s "y" remains.
    QTest::newRow("empty texts and zero lengths are left out")
        << QList<ChunkTranscription>{chunk(0, 0, 25000,
                                           {seg(0, 5000, " "), seg(5000, 5000, "x"), seg(6000, 7000, "y")})}
        << QList<TranscriptSegment>{seg(6000, 7000, "y")};
    QTest::newRow("nothing") << QList<ChunkTranscription>{} << QList<TranscriptSegment>{};
}

void TestSegmentTimeline::merge()
{
    QFETCH(QList<ChunkTranscription>, chunks);
    QFETCH(QList<TranscriptSegment>, timeline);
    const QList<TranscriptSegment> merged = SegmentTimeline::merge(chunks);
    // QCOMPARE returns on failure, so a size mismatch ends the row here and the loop below never
    // indexes past either list.
    QCOMPARE(merged.size(), timeline.size());
    for (qsizetype i = 0; i < merged.size(); ++i) {
        QCOMPARE(merged.at(i).start.count(), timeline.at(i).start.count());
        QCOMPARE(merged.at(i).end.count(), timeline.at(i).end.count());
        QCOMPARE(merged.at(i).text, timeline.at(i).text);
    }
}

QTEST_GUILESS_MAIN(TestSegmentTimeline)
#include "tst_segment_timeline.moc"
