// The live side of one dictation on its own, over a scripted microphone and
// a scripted recogniser: where the switch to live transcription falls when
// frames, the recording's clock and the file on disk disagree, the part
// before the switch recognised while the user still speaks, and a cancelled
// session that stays quiet.

#include "features/transcription/controllers/live_dictation_session.h"
#include "support/await_task.h"
#include "support/held_whisper.h"
#include "support/scripted_microphone.h"

#include <QtTest>

namespace {

constexpr qsizetype bytesPerSecond = 32000;
constexpr qsizetype overlapBytes = 3 * bytesPerSecond;

QCoro::Task<TranscriptionResult> answer(QString text)
{
    TranscriptionResult result;
    result.text = text;
    co_return result;
}

struct Fixture {
    std::shared_ptr<ScriptedMicrophone> microphone = std::make_shared<ScriptedMicrophone>();
    std::shared_ptr<HeldWhisper> whisper = std::make_shared<HeldWhisper>();
    std::shared_ptr<LiveDictationSession> session;
    int liveResults = 0;
    // What the part before the switch was recognised from, and what it says.
    QList<QByteArray> before;
    QList<qint64> beforeDurations;
    QString beforeText = QStringLiteral("one two three four five");

    Fixture()
    {
        session = std::make_shared<LiveDictationSession>(
            microphone, std::make_shared<UnifiedTranscriptionService>(whisper));
        QObject::connect(session.get(), &LiveDictationSession::liveResult,
                         [this](const StreamingTranscriptionResult &, int) { ++liveResults; });
    }
    void goLive()
    {
        TranscriptionQualitySettings quality;
        quality.maxHallucinationRetries = 1;
        session->goLive(QStringLiteral("the prompt"), std::nullopt, quality,
                        RecognitionOptions{.fitEncoderToAudio = true}, recogniser());
    }
    void speak(const QByteArray &pcm)
    {
        for (qsizetype at = 0; at < pcm.size(); at += 3200)
            microphone->deliver(pcm.mid(at, 3200));
    }
    LiveDictationSession::Recogniser recogniser()
    {
        return [this](QByteArray pcm, qint64 durationMs) {
            before.append(pcm);
            beforeDurations.append(durationMs);
            return answer(beforeText);
        };
    }
};

} // namespace

class TestLiveDictationSession : public QObject {
    Q_OBJECT

private slots:
    void joinsAtTheSwitchFrame_data();
    void joinsAtTheSwitchFrame();
    void cancelledSessionStaysQuiet_data();
    void cancelledSessionStaysQuiet();
};

void TestLiveDictationSession::joinsAtTheSwitchFrame_data()
{
    QTest::addColumn<int>("frameBytes");
    QTest::addColumn<int>("audioMs");
    // How far the recording's clock runs ahead of the audio heard.
    QTest::addColumn<int>("clockAheadMs");
    // Bytes the file on disk lacks at its end compared with the frames heard.
    QTest::addColumn<int>("fileShortBy");
    QTest::addColumn<int>("switchAt");
    QTest::addColumn<int>("beforeBytes");

    QTest::newRow("frames of a tenth of a second") << 3200 << 25000 << 0 << 0 << 640000 << 640000 + 96000;
    // 200 frames of 3202 bytes are the first to reach 20 s.
    QTest::newRow("frames that do not divide a second")
        << 3202 << 25000 << 0 << 0 << 640400 << 640400 + 96000;
    QTest::newRow("one sample per frame") << 2 << 25000 << 0 << 0 << 640000 << 640000 + 96000;
    QTest::newRow("live part shorter than the overlap") << 3200 << 21000 << 0 << 0 << 640000 << 672000;
    QTest::newRow("stopped at the switch") << 3200 << 20000 << 0 << 0 << 640000 << 640000;
    QTest::newRow("clock at 20 s before any audio") << 3200 << 5000 << 20000 << 0 << 0 << 0;
    // The part before was heard in full while recording: the file's end does not matter.
    QTest::newRow("file shorter than the audio heard") << 3200 << 25000 << 0 << 96000 << 640000 << 736000;
    QTest::newRow("file shorter, stopped within the overlap")
        << 3200 << 21000 << 0 << 16000 << 640000 << 656000;
}

// The live part begins at exactly the frame after the switch; the part
// before is recognised up to that frame plus 3 s of overlap. Once those 3 s
// have been heard it is recognised at once, from the frames; a stop within
// them recognises it from the file, clipped to the file. Each part is heard
// once.
void TestLiveDictationSession::joinsAtTheSwitchFrame()
{
    QFETCH(int, frameBytes);
    QFETCH(int, audioMs);
    QFETCH(int, clockAheadMs);
    QFETCH(int, fileShortBy);
    QFETCH(int, switchAt);
    QFETCH(int, beforeBytes);
    Fixture f;
    f.whisper->answers = {{QStringLiteral("four five six seven"), 0.8}};
    const QByteArray speech = testSpeech(audioMs * 16);

    // The recording's clock asks before each frame, and once after the last.
    qsizetype heard = 0;
    QList<qsizetype> switches; // audio heard at each switch
    const auto tick = [&] {
        if (!f.session->isDue(std::chrono::milliseconds(heard * 1000 / bytesPerSecond + clockAheadMs)))
            return;
        switches.append(heard);
        f.goLive();
    };
    for (; heard < speech.size(); heard += frameBytes) {
        tick();
        f.microphone->deliver(speech.mid(heard, frameBytes));
    }
    heard = speech.size();
    tick();
    QCOMPARE(switches, QList<qsizetype>{switchAt});
    QVERIFY(f.session->isLive());
    const bool overlapHeard = switchAt > 0 && speech.size() >= switchAt + overlapBytes;
    QCOMPARE(f.before.size(), overlapHeard ? 1 : 0); // before the stop

    const QByteArray file = speech.left(speech.size() - fileShortBy);
    const QString text = awaitTask(f.session->finish(file, f.recogniser()));

    if (beforeBytes > 0) {
        QCOMPARE(f.before, QList<QByteArray>{(overlapHeard ? speech : file).left(beforeBytes)});
        QCOMPARE(f.beforeDurations, QList<qint64>{beforeBytes * 1000 / bytesPerSecond});
    } else {
        QVERIFY(f.before.isEmpty());
    }
    const QByteArray live = speech.mid(switchAt);
    const bool liveHeard = live.size() >= 16000; // half a second at least
    QCOMPARE(f.whisper->audio, liveHeard ? QList<QByteArray>{live} : QList<QByteArray>{});
    QCOMPARE(f.whisper->prompts, liveHeard ? QList<std::optional<QString>>{QStringLiteral("the prompt")}
                                           : QList<std::optional<QString>>{});
    // The live part's chunks are sized to their audio, like a dictation.
    QCOMPARE(f.whisper->options.size(), f.whisper->audio.size());
    for (const RecognitionOptions &options : f.whisper->options)
        QVERIFY(options.fitEncoderToAudio);
    const QString expected = beforeBytes > 0 && liveHeard
                                 ? QStringLiteral("one two three four five six seven")
                             : beforeBytes > 0 ? QStringLiteral("one two three four five")
                                               : QStringLiteral("four five six seven");
    QCOMPARE(text, expected);
    QVERIFY(!f.session->isLive());
}

void TestLiveDictationSession::cancelledSessionStaysQuiet_data()
{
    QTest::addColumn<bool>("live");
    QTest::newRow("before the switch") << false;
    QTest::newRow("while a live chunk is recognised") << true;
}

// A cancelled session neither switches, nor counts, nor recognises, nor
// publishes: a reset dictation's recording may go on for a while.
void TestLiveDictationSession::cancelledSessionStaysQuiet()
{
    QFETCH(bool, live);
    Fixture f;
    f.whisper->answers = {{QStringLiteral("too late"), 0.8}, {QStringLiteral("spare"), 0.8}};
    f.beforeText = QStringLiteral("early words");
    QByteArray heard = testSpeech(20 * 16000);
    f.speak(heard);
    if (live) {
        f.goLive();
        f.whisper->held = true;
        const QByteArray liveSpeech = testSpeech(25 * 16000);
        heard += liveSpeech;
        f.speak(liveSpeech);
        QTRY_COMPARE(f.whisper->inFlight, 1);
    }

    f.session->cancel();
    QVERIFY(!f.session->isLive());
    QVERIFY(!f.session->isDue(std::chrono::seconds(45)));
    f.goLive();
    QVERIFY(!f.session->isLive());
    f.whisper->held = false;
    QTRY_COMPARE(f.whisper->inFlight, 0);
    f.speak(testSpeech(50 * 16000));
    QTest::qWait(100);

    QCOMPARE(f.whisper->audio.size(), live ? 1 : 0);
    QCOMPARE(f.liveResults, 0);
    // Nothing kept after the cancel: finishing recognises only what came
    // before it (live: the part before, recognised once its overlap came in).
    const QByteArray file = testSpeech(95 * 16000);
    QCOMPARE(awaitTask(f.session->finish(file, f.recogniser())), QStringLiteral("early words"));
    QCOMPARE(f.before, QList<QByteArray>{(live ? heard : file).left(20 * bytesPerSecond + overlapBytes)});
    QCOMPARE(f.whisper->audio.size(), live ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestLiveDictationSession)
#include "tst_live_dictation_session.moc"
