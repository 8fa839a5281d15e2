// Cutting long audio into overlapping chunks, the records of a chunked
// transcription, and the merging of the chunk transcripts.

#include "core/audio/audio_chunking_service.h"
#include "core/audio/models/chunk_transcription.h"
#include "core/audio/models/chunking_progress.h"
#include "core/audio/text_merger.h"

#include <QSet>
#include <QtEndian>
#include <QtTest>

namespace {

// A sample value that differs from its neighbours, negative ones included,
// so a chunk cut at the wrong offset shows.
qint16 sampleAt(qint64 offset)
{
    // The multiplier 7919 is odd, so offset * 7919 modulo 65536 takes a different value at each of
    // any 65536 consecutive offsets. Subtracting 32768 maps the result onto the signed range.
    // Offset 0 gives -32768 and offset 1 gives 7919 - 32768 = -24849, so a chunk shifted by even
    // one sample fails the comparison.
    return qint16((offset * 7919) % 65536 - 32768);
}

// Builds 16-bit little-endian mono PCM, two bytes per sample, where sample i holds sampleAt(i);
// this matches what splitIntoChunks reads back in the tests below.
QByteArray patternAudio(qint64 samples)
{
    // The buffer may start uninitialised because the loop writes both bytes of every sample.
    QByteArray bytes(samples * 2, Qt::Uninitialized);
    for (qint64 i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(sampleAt(i), bytes.data() + i * 2);
    return bytes;
}

// One expected chunk: samples [firstSample, endSample) of the whole recording, plus the start and
// end times in milliseconds that the chunk must report.
struct ExpectedChunk {
    qint64 firstSample;
    qint64 endSample;
    qint64 startMs;
    qint64 endMs;
};

// Builds a transcription record with default-constructed start and end times and no language, so
// only the index, text and confidence matter to the merger tests.
ChunkTranscription chunk(int index, const QString &text, double confidence = 0.5)
{
    return ChunkTranscription{index, text, {}, {}, confidence, std::nullopt};
}

} // namespace

// Checks how the default configuration cuts audio (25 s chunks, 3 s overlap, 22 s step, 16000 Hz),
// the text forms and value semantics of the records, and how TextMerger joins overlapping chunk
// transcripts.
class TestAudioChunking : public QObject {
    Q_OBJECT

private slots:
    // Each *_data slot supplies the rows that Qt Test feeds, one at a time, to the slot of the
    // same name without the suffix.
    void cutting_data();
    void cutting();
    void oddTrailingByteIsNoSample();
    void textForms();
    void progressRecordsCompareAndHashByValue();

    void overlapRemoval_data();
    void overlapRemoval();
    void mergeChunks_data();
    void mergeChunks();
    void merge_data();
    void merge();
    void averageConfidence();
};

// At 16000 Hz a chunk holds 400000 samples and chunk n starts at n * 352000, which is n * 22000
// ms; the last chunk ends at the end of the audio.
void TestAudioChunking::cutting_data()
{
    QTest::addColumn<qint64>("samples");
    QTest::addColumn<QList<ExpectedChunk>>("chunks");
    using L = QList<ExpectedChunk>;
    // Empty audio still yields one zero-length chunk rather than none.
    QTest::newRow("empty: one empty chunk") << qint64(0) << L{{0, 0, 0, 0}};
    QTest::newRow("20 s") << qint64(320000) << L{{0, 320000, 0, 20000}};
    QTest::newRow("exactly 25 s") << qint64(400000) << L{{0, 400000, 0, 25000}};
    // One sample beyond 25 s needs a second chunk, starting one step in at 352000 and holding
    // 400001 - 352000 = 48001 samples; its end time of 25000.0625 ms rounds to 25000.
    QTest::newRow("one sample more") << qint64(400001)
                                     << L{{0, 400000, 0, 25000}, {352000, 400001, 22000, 25000}};
    // 752000 = 352000 + 400000, so the second chunk reaches the end exactly and no third chunk is
    // made.
    QTest::newRow("47 s") << qint64(752000) << L{{0, 400000, 0, 25000}, {352000, 752000, 22000, 47000}};
    // One sample more than 752000 spills into a third chunk starting at 2 * 352000 = 704000, which
    // is 44000 ms.
    QTest::newRow("47 s and one sample")
        << qint64(752001)
        << L{{0, 400000, 0, 25000}, {352000, 752000, 22000, 47000}, {704000, 752001, 44000, 47000}};
    // The last chunk is shorter than 25 s: 960000 - 704000 = 256000 samples.
    QTest::newRow("60 s") << qint64(960000)
                          << L{{0, 400000, 0, 25000},
                               {352000, 752000, 22000, 47000},
                               {704000, 960000, 44000, 60000}};
    // Times are rounded to whole milliseconds: 400,008 samples are 25,000.5 ms.
    QTest::newRow("rounded end time")
        << qint64(400008) << L{{0, 400000, 0, 25000}, {352000, 400008, 22000, 25001}};
}

// Compares each chunk's index, length, times, last flag and every sample against the table, then
// its byte form and random access.
void TestAudioChunking::cutting()
{
    QFETCH(qint64, samples);
    QFETCH(QList<ExpectedChunk>, chunks);
    const QByteArray audio = patternAudio(samples);
    const AudioChunkingService service;

    const AudioChunkSequence sequence = service.splitIntoChunks(audio);
    QCOMPARE(sequence.count(), chunks.size());
    // The count predicted from the sample count alone must agree with the number of chunks the
    // split really produces.
    QCOMPARE(service.config().calculateChunkCount(samples), chunks.size());

    // Collecting through range-for checks that iterating the sequence yields the chunks in index
    // order.
    QList<AudioChunk> produced;
    for (const AudioChunk &chunk : sequence)
        produced.append(chunk);
    QCOMPARE(produced.size(), chunks.size());
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        const ExpectedChunk &expected = chunks[i];
        const AudioChunk &chunk = produced[i];
        QCOMPARE(chunk.index, int(i));
        QCOMPARE(chunk.samples.size(), expected.endSample - expected.firstSample);
        QCOMPARE(chunk.startTime.count(), expected.startMs);
        QCOMPARE(chunk.endTime.count(), expected.endMs);
        // Only the final chunk carries isLast.
        QCOMPARE(chunk.isLast, i == chunks.size() - 1);
        // Checks sample by sample and stops at the first mismatch, reporting the chunk and sample
        // index instead of dumping whole arrays.
        for (qint64 k = 0; k < chunk.samples.size(); ++k) {
            if (chunk.samples[k] != sampleAt(expected.firstSample + k))
                QFAIL(qPrintable(QStringLiteral("chunk %1, sample %2").arg(i).arg(k)));
        }
        // The recogniser's input is the same samples again as bytes.
        QCOMPARE(chunk.toBytes(), audio.mid(expected.firstSample * 2, chunk.samples.size() * 2));
        // chunkAt must return the same chunk as the iteration gives at that position.
        QCOMPARE(sequence.chunkAt(int(i)), chunk);
    }
}

// 800001 bytes: the stray last byte is not half a sample. If it counted, there would be 400001
// samples and so two chunks.
void TestAudioChunking::oddTrailingByteIsNoSample()
{
    const QByteArray audio = patternAudio(400000) + QByteArray(1, '\x7f');
    const AudioChunkSequence sequence = AudioChunkingService().splitIntoChunks(audio);
    QCOMPARE(sequence.count(), 1);
    QCOMPARE(sequence.chunkAt(0).samples.size(), 400000);
}

void TestAudioChunking::textForms()
{
    QCOMPARE(ChunkingConfig().toString(),
             QStringLiteral("ChunkingConfig(chunk: 25s, overlap: 3s, step: 22s, rate: 16000Hz)"));

    // 800002 zero bytes are 400001 samples, which gives the two chunks of the "one sample more"
    // row.
    const AudioChunkSequence chunks = AudioChunkingService().splitIntoChunks(QByteArray(400001 * 2, '\0'));
    QCOMPARE(chunks.chunkAt(0).toString(),
             QStringLiteral("AudioChunk(index: 0, start: 0ms, end: 25000ms, samples: 400000)"));
    QCOMPARE(chunks.chunkAt(1).toString(),
             QStringLiteral("AudioChunk(index: 1, start: 22000ms, end: 25000ms, samples: 48001, isLast)"));

    using namespace std::chrono_literals;
    // The "%1" in the text must come out literally, not be treated as an argument placeholder. The
    // language is not part of the text form, and the confidence 0.876 is printed to two decimals
    // as 0.88.
    const ChunkTranscription shortText{2,     QStringLiteral("100%1 sure"), 44000ms, 60000ms,
                                       0.876, QStringLiteral("en")};
    QCOMPARE(shortText.toString(),
             QStringLiteral("ChunkTranscription(index: 2, text: \"100%1 sure\", start: 44000ms, "
                            "end: 60000ms, confidence: 0.88)"));
    // Text longer than 50 characters is cut to its first 50 followed by "...", and a confidence of
    // 0.0 prints as 0.00.
    const ChunkTranscription longText{0, QString(60, QLatin1Char('a')), 0ms, 25000ms, 0.0, std::nullopt};
    QCOMPARE(longText.toString(), QStringLiteral("ChunkTranscription(index: 0, text: \"%1...\", start: 0ms, "
                                                 "end: 25000ms, confidence: 0.00)")
                                      .arg(QString(50, QLatin1Char('a'))));

    // A fixed time with a nonzero millisecond part, so the ISO-with-milliseconds form of startedAt
    // is checked exactly.
    const QDateTime started(QDate(2026, 12, 17), QTime(1, 2, 3, 45));
    // Fields are given in order: phase, current chunk, total chunks, progress, partial text, error
    // message, start time, estimated time remaining, aggregated confidence.
    const ChunkingProgress transcribing{ChunkingPhase::transcribing,
                                        1,
                                        3,
                                        0.35,
                                        QStringLiteral("first words"),
                                        std::nullopt,
                                        started,
                                        1500ms,
                                        std::nullopt};
    // Empty optionals print as null, the phase prints as ChunkingPhase.<name>, and the duration
    // prints in ms.
    QCOMPARE(
        transcribing.toString(),
        QStringLiteral("ChunkingProgress(phase: ChunkingPhase.transcribing, currentChunk: 1, totalChunks: 3, "
                       "progress: 0.35, partialText: first words, errorMessage: null, startedAt: %1, "
                       "estimatedTimeRemaining: 1500ms, aggregatedConfidence: null)")
            .arg(started.toString(Qt::ISODateWithMs)));
    const ChunkingProgress completed{ChunkingPhase::completed,
                                     3,
                                     3,
                                     1.0,
                                     QStringLiteral("all"),
                                     std::nullopt,
                                     std::nullopt,
                                     std::nullopt,
                                     0.5};
    // Unlike the two-decimal confidence of a chunk, progress 1.0 and aggregated confidence 0.5
    // print as 1.0 and 0.5.
    QCOMPARE(
        completed.toString(),
        QStringLiteral("ChunkingProgress(phase: ChunkingPhase.completed, currentChunk: 3, totalChunks: 3, "
                       "progress: 1.0, partialText: all, errorMessage: null, startedAt: null, "
                       "estimatedTimeRemaining: null, aggregatedConfidence: 0.5)"));
    // The phase name form is also available on its own, here for the error phase.
    QCOMPARE(chunkingPhaseToString(ChunkingPhase::error), QStringLiteral("ChunkingPhase.error"));
}

void TestAudioChunking::progressRecordsCompareAndHashByValue()
{
    using namespace std::chrono_literals;
    // The current time is fine here because every record is compared only with copies or shifted
    // copies of this value.
    const QDateTime started = QDateTime::currentDateTime();
    const ChunkingProgress a{ChunkingPhase::transcribing,
                             1,
                             3,
                             0.35,
                             QStringLiteral("x"),
                             std::nullopt,
                             started,
                             900ms,
                             std::nullopt};
    // A copy must compare equal and hash equal, or equal records could land in different QSet
    // buckets.
    ChunkingProgress b = a;
    QCOMPARE(b, a);
    QCOMPARE(qHash(b), qHash(a));

    // Every field takes part in equality.
    QList<ChunkingProgress> others;
    // Nine cases, one for each field of the record. Each case changes exactly one field of a copy.
    for (int field = 0; field < 9; ++field) {
        ChunkingProgress changed = a;
        switch (field) {
        case 0:
            changed.phase = ChunkingPhase::merging;
            break;
        case 1:
            changed.currentChunk = 2;
            break;
        case 2:
            changed.totalChunks = 4;
            break;
        case 3:
            changed.progress = 0.65;
            break;
        case 4:
            // A null string must differ from "x".
            changed.partialText = QString();
            break;
        case 5:
            changed.errorMessage = QStringLiteral("x");
            break;
        case 6:
            changed.startedAt = started.addMSecs(1);
            break;
        case 7:
            // Clearing an optional that held 900 ms must count as a change.
            changed.estimatedTimeRemaining = std::nullopt;
            break;
        case 8:
            // An engaged 0.0 must differ from an empty optional, not count as "no value".
            changed.aggregatedConfidence = 0.0;
            break;
        }
        QVERIFY2(!(changed == a), qPrintable(QString::number(field)));
        others.append(changed);
    }
    // a and b are equal, so the set keeps one of them.
    QSet<ChunkingProgress> set{a, b};
    QCOMPARE(set.size(), 1);
    for (const ChunkingProgress &other : others)
        set.insert(other);
    // 1 + 9: each changed copy differs from a in a different single field, so all ten are
    // different from one another.
    QCOMPARE(set.size(), 10);
}

// Each row gives two consecutive transcripts and the single text expected from joining them with
// the repeated words removed.
void TestAudioChunking::overlapRemoval_data()
{
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("merged");
    // The last two words of the earlier text are the first two of the later one, so they appear
    // once.
    QTest::newRow("exact overlap of two words") << "the quick brown fox"
                                                << "brown fox jumps over"
                                                << "the quick brown fox jumps over";
    // Words are compared after case and punctuation are ignored, so "World." matches "world". The
    // output keeps the earlier text's own spelling, and a single word is enough for an exact
    // overlap.
    QTest::newRow("one word, case and punctuation ignored") << "and then she said Hello, World."
                                                            << "world and more"
                                                            << "and then she said Hello, World. and more";
    // The shared run "starts at noon" is not at the very start of the later text. The word before
    // it ("um") is dropped together with the run.
    QTest::newRow("near overlap drops the words before the run")
        << "we agreed that the meeting starts at noon"
        << "um starts at noon sharp"
        << "we agreed that the meeting starts at noon sharp";
    // The run "a very long day" sits inside the earlier text rather than at its end. The earlier
    // text is kept whole and only what follows the run in the later text is appended.
    QTest::newRow("near overlap when the earlier text runs on") << "it was a very long day today"
                                                                << "a very long day and night"
                                                                << "it was a very long day today and night";
    // "home" is shared but does not end the earlier text, and one word is too short a run for a
    // near overlap, so nothing is removed.
    QTest::newRow("one word alone is no near overlap") << "we are going home now"
                                                       << "home is where"
                                                       << "we are going home now home is where";
    // Suffix and prefix agree over two words and over four; taking four avoids "yes no yes no yes
    // no maybe".
    QTest::newRow("the longest exact overlap wins") << "yes no yes no"
                                                    << "yes no yes no maybe"
                                                    << "yes no yes no maybe";
    // "--" and "..." both reduce to nothing once punctuation is ignored, so they match and "then"
    // completes a two-word overlap.
    QTest::newRow("words of punctuation only are equal") << "he paused -- then"
                                                         << "... then left"
                                                         << "he paused -- then left";
    // "ï" is a letter, not punctuation, so "naïve" and "nave" stay different words.
    QTest::newRow("accented letters count when comparing") << "a naïve plan"
                                                           << "nave plan works"
                                                           << "a naïve plan nave plan works";
    // Case folding also applies to accented letters.
    QTest::newRow("accented words case-folded") << "a naïve plan"
                                                << "Naïve Plan works"
                                                << "a naïve plan works";
    // Every word of the later text is repeated, so nothing is appended.
    QTest::newRow("later text wholly repeated") << "one two three"
                                                << "two three"
                                                << "one two three";
    // With no overlap, the two texts are joined with a single space.
    QTest::newRow("no shared words") << "good morning"
                                     << "see you later"
                                     << "good morning see you later";

    // Every script: nothing is lost, and a repeat appears once.
    QTest::newRow("Russian, nothing shared") << "привет мир"
                                             << "как дела"
                                             << "привет мир как дела";
    QTest::newRow("Russian, repeated words") << "мы встретимся завтра в десять"
                                             << "завтра в десять утра"
                                             << "мы встретимся завтра в десять утра";
    // Cyrillic capitals fold like Latin ones, and trailing punctuation is ignored when comparing.
    QTest::newRow("Russian, case and punctuation ignored") << "Он сказал: Привет, Мир."
                                                           << "мир и всё"
                                                           << "Он сказал: Привет, Мир. и всё";
    // The filler word before the shared run is dropped, as in the Latin near-overlap row.
    QTest::newRow("Russian, near overlap") << "встреча начнётся ровно в полдень"
                                           << "ну ровно в полдень в среду"
                                           << "встреча начнётся ровно в полдень в среду";
    QTest::newRow("Greek, nothing shared") << "καλημέρα κόσμε"
                                           << "τι κάνεις"
                                           << "καλημέρα κόσμε τι κάνεις";
    // The capital "ΖΩΉΣ" must match "ζωής" with its final sigma, so folding treats the two
    // lowercase sigma forms as equal.
    QTest::newRow("Greek, capitals and final sigma") << "ο δρόμος της ζωής"
                                                     << "ΤΗΣ ΖΩΉΣ και της αγάπης"
                                                     << "ο δρόμος της ζωής και της αγάπης";
    QTest::newRow("Arabic, nothing shared") << "مرحبا بالعالم"
                                            << "كيف حالك"
                                            << "مرحبا بالعالم كيف حالك";
    QTest::newRow("Arabic, repeated words") << "ذهبنا إلى السوق اليوم"
                                            << "السوق اليوم واشترينا الخبز"
                                            << "ذهبنا إلى السوق اليوم واشترينا الخبز";
    QTest::newRow("Hebrew, nothing shared") << "שלום עולם"
                                            << "מה שלומך"
                                            << "שלום עולם מה שלומך";
    // Devanagari words separated by spaces overlap word by word, like Latin ones.
    QTest::newRow("Hindi, repeated words") << "मैं घर जा रहा हूँ"
                                           << "जा रहा हूँ और फिर"
                                           << "मैं घर जा रहा हूँ और फिर";
    // The vowel signs are what tells these words apart.
    QTest::newRow("Hindi, words differing in a vowel sign") << "उसने कहा कि"
                                                            << "का मतलब है"
                                                            << "उसने कहा कि का मतलब है";
    // If accented letters were taken as punctuation, "à" and "é" would both be empty and match as
    // a one-word overlap, dropping "é".
    QTest::newRow("Portuguese, accent-only words are words") << "eu vou à"
                                                             << "é isso mesmo"
                                                             << "eu vou à é isso mesmo";
    QTest::newRow("Portuguese, accented overlap") << "comi café com pão"
                                                  << "café com pão e manteiga"
                                                  << "comi café com pão e manteiga";
    // "lá" and "la" differ only by an accent, and that is enough to keep both.
    QTest::newRow("Portuguese, accents tell words apart") << "ele está lá"
                                                          << "la em casa"
                                                          << "ele está lá la em casa";
    // Text without spaces is joined with no space inserted.
    QTest::newRow("Chinese, nothing shared") << "今天天气很好"
                                             << "我们去公园吧"
                                             << "今天天气很好我们去公园吧";
    // Without spaces the overlap is found in characters, punctuation included, and the shared
    // clause appears once.
    QTest::newRow("Chinese, repeated characters") << "今天天气很好，我们去公园吧。"
                                                  << "我们去公园吧。然后去吃饭。"
                                                  << "今天天气很好，我们去公园吧。然后去吃饭。";
    // The overlap "去公园" ends where the earlier chunk was cut, and the full stop that follows it in
    // the later text is kept.
    QTest::newRow("Chinese, cut mid-sentence keeps its full stop") << "我们去公园"
                                                                   << "去公园。然后去吃饭"
                                                                   << "我们去公园。然后去吃饭";
    // The filler character before the shared run is dropped, as in the spaced near-overlap rows.
    QTest::newRow("Chinese, near overlap") << "我们明天早上九点开会"
                                           << "嗯九点开会讨论预算"
                                           << "我们明天早上九点开会讨论预算";
    // A single shared character does not count as a repeat, unlike a single shared spaced word in
    // the "World" row.
    QTest::newRow("Chinese, one shared character is no repeat") << "这是我的"
                                                                << "的确如此"
                                                                << "这是我的的确如此";
    // The spaces already in the text are kept, and the overlap is still found.
    QTest::newRow("Chinese with spaces between chunks") << "我们 去公园"
                                                        << "去公园 然后吃饭"
                                                        << "我们 去公园 然后吃饭";
    QTest::newRow("Japanese, nothing shared") << "こんにちは"
                                              << "さようなら"
                                              << "こんにちはさようなら";
    QTest::newRow("Japanese, repeated characters") << "今日はいい天気ですね"
                                                   << "天気ですね。散歩に行きましょう"
                                                   << "今日はいい天気ですね。散歩に行きましょう";
    // Kana, kanji and a Latin word in one run are matched together.
    QTest::newRow("Japanese, katakana and a Latin word") << "私はiPhoneのアプリを"
                                                         << "iPhoneのアプリを使っています"
                                                         << "私はiPhoneのアプリを使っています";
    QTest::newRow("Thai, repeated characters") << "ผมไปตลาดเมื่อวานนี้"
                                               << "เมื่อวานนี้ซื้อผลไม้"
                                               << "ผมไปตลาดเมื่อวานนี้ซื้อผลไม้";
    // A Latin word that follows Chinese text gets a separating space.
    QTest::newRow("Latin word after Chinese keeps its space") << "我们用"
                                                              << "Docker 部署"
                                                              << "我们用 Docker 部署";
}

// Both ways of joining must agree: two chunks given to mergeChunks, and the two strings given to
// merge.
void TestAudioChunking::overlapRemoval()
{
    QFETCH(QString, previous);
    QFETCH(QString, current);
    QFETCH(QString, merged);
    const TextMerger merger;
    QCOMPARE(merger.mergeChunks({chunk(0, previous), chunk(1, current)}), merged);
    QCOMPARE(merger.merge(previous, current), merged);
}

// Each row gives a list of chunk transcripts and the single text expected from merging them.
void TestAudioChunking::mergeChunks_data()
{
    using Chunks = QList<ChunkTranscription>;
    QTest::addColumn<Chunks>("chunks");
    QTest::addColumn<QString>("merged");
    // No chunks give an empty string.
    QTest::newRow("none") << Chunks{} << "";
    // A single chunk is only trimmed.
    QTest::newRow("one, trimmed") << Chunks{chunk(0, QStringLiteral("  just this \n"))} << "just this";
    // Chunks are joined in index order, not list order, so the overlaps "three" and "five" are
    // found.
    QTest::newRow("merged in index order")
        << Chunks{chunk(2, QStringLiteral("five six seven")), chunk(0, QStringLiteral("one two three")),
                  chunk(1, QStringLiteral("three four five"))}
        << "one two three four five six seven";
    // An empty middle chunk leaves chunk 2 nothing to overlap with, so the repeated "three" stays.
    QTest::newRow("a failed middle chunk: the next one whole")
        << Chunks{chunk(0, QStringLiteral("one two three")), chunk(1, QString()),
                  chunk(2, QStringLiteral("three four"))}
        << "one two three three four";
    QTest::newRow("a failed first chunk")
        << Chunks{chunk(0, QString()), chunk(1, QStringLiteral("hello there"))} << "hello there";
    // Against the neighbour's text, not the output so far: "x y" is not
    // searched for in "x y z".
    QTest::newRow("overlap only with the neighbour")
        << Chunks{chunk(0, QStringLiteral("x y")), chunk(1, QStringLiteral("z")),
                  chunk(2, QStringLiteral("x y w"))}
        << "x y z x y w";
    // When chunks are joined, tabs, newlines and runs of spaces become single spaces.
    QTest::newRow("white space normalised")
        << Chunks{chunk(0, QStringLiteral(" one\ttwo ")), chunk(1, QStringLiteral("two \n three  four"))}
        << "one two three four";
    // A long file in these languages keeps every chunk.
    QTest::newRow("Russian file") << Chunks{chunk(0, QStringLiteral(
                                                         "Сегодня мы обсудим бюджет на следующий год")),
                                            chunk(1, QStringLiteral("на следующий год и планы отдела")),
                                            chunk(2, QStringLiteral("планы отдела на весну"))}
                                  << "Сегодня мы обсудим бюджет на следующий год и планы отдела на весну";
    QTest::newRow("Chinese file") << Chunks{chunk(0, QStringLiteral("今天我们讨论明年的预算")),
                                            chunk(1, QStringLiteral("明年的预算和部门的计划")),
                                            chunk(2, QStringLiteral("部门的计划以及春季安排"))}
                                  << "今天我们讨论明年的预算和部门的计划以及春季安排";
    // Behind the empty chunk, chunk 2 is joined after a single space.
    QTest::newRow("Greek file with a failed chunk")
        << Chunks{chunk(0, QStringLiteral("καλημέρα σε όλους")), chunk(1, QString()),
                  chunk(2, QStringLiteral("σήμερα μιλάμε"))}
        << "καλημέρα σε όλους σήμερα μιλάμε";
}

void TestAudioChunking::mergeChunks()
{
    QFETCH(QList<ChunkTranscription>, chunks);
    QFETCH(QString, merged);
    QCOMPARE(TextMerger().mergeChunks(chunks), merged);
}

// Each row gives the text merged so far, the next chunk's text and the expected result of merge.
void TestAudioChunking::merge_data()
{
    QTest::addColumn<QString>("soFar");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("merged");
    // With nothing before it, the next text is only trimmed: its inner double spaces survive,
    // unlike a real join.
    QTest::newRow("nothing so far: the next text trimmed") << ""
                                                           << "  several  spaced words "
                                                           << "several  spaced words";
    // An empty next text leaves the text so far, trimmed.
    QTest::newRow("no next text") << " so far "
                                  << ""
                                  << "so far";
    // When the next text is all repeated, the result is the trimmed text so far.
    QTest::newRow("all repeated: the text so far") << " so far we are "
                                                   << "we are"
                                                   << "so far we are";
    // A real join also collapses the white space inside the earlier text.
    QTest::newRow("joined and normalised") << "it  was\tlate and"
                                           << "late and  dark"
                                           << "it was late and dark";
    // The live path merges the text so far with each new chunk.
    QTest::newRow("live Russian") << "первая часть длинного текста"
                                  << "длинного текста вторая часть"
                                  << "первая часть длинного текста вторая часть";
    QTest::newRow("live Japanese") << "会議は十時に始まります。"
                                   << "十時に始まります。資料を準備してください。"
                                   << "会議は十時に始まります。資料を準備してください。";
    QTest::newRow("live Arabic, nothing shared") << "السلام عليكم"
                                                 << "كيف الحال"
                                                 << "السلام عليكم كيف الحال";
}

void TestAudioChunking::merge()
{
    QFETCH(QString, soFar);
    QFETCH(QString, next);
    QFETCH(QString, merged);
    QCOMPARE(TextMerger().merge(soFar, next), merged);
}

void TestAudioChunking::averageConfidence()
{
    const TextMerger merger;
    // Averaging over no chunks gives 0.0, not a division by zero.
    QCOMPARE(merger.calculateAverageConfidence({}), 0.0);
    // (0.9 + 0.0 + 0.6) / 3 = 0.5: the chunk with empty text still counts, with its 0.0.
    const double mean = merger.calculateAverageConfidence(
        {chunk(0, QStringLiteral("a"), 0.9), chunk(1, QString(), 0.0), chunk(2, QStringLiteral("b"), 0.6)});
    // The sum of doubles need not be exactly 0.5, so the comparison is fuzzy.
    QVERIFY2(qFuzzyCompare(mean, 0.5), qPrintable(QString::number(mean)));
}

// Runs the tests with a non-GUI application object, since nothing here needs a display.
QTEST_GUILESS_MAIN(TestAudioChunking)
#include "tst_audio_chunking.moc"
