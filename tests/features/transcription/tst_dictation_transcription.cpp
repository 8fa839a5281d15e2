// A dictation on the real stack: speech played into the harness's virtual
// microphone is captured by the host, written to a WAV file, read back and
// recognised by whisper.cpp with the generated models.

#include "core/transcription/unified_transcription_service.h"
#include "features/transcription/providers/transcription_notifier.h"
#include "host/linux/linux_host.h"
#include "platform/macos/audio_file_service_macos.h"
#include "platform/macos/audio_recorder_macos.h"
#include "platform/macos/wav_file_writer_macos.h"
#include "platform/macos/whisper_service_macos.h"
#include "support/await_task.h"
#include "support/scripted_microphone.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestDictationTranscription : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void spokenDictationBecomesText_data();
    void spokenDictationBecomesText();

private:
    // Holds speech.wav for all rows; QTemporaryDir removes it with the test object.
    QTemporaryDir m_folder;
    QString m_speech;
    ChannelMessenger m_messenger;
    LinuxHost m_host;
};

void TestDictationTranscription::initTestCase()
{
    // Synthesised once and played in every row; -w makes espeak-ng write a WAV file instead of
    // playing the speech.
    m_speech = m_folder.filePath(QStringLiteral("speech.wav"));
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"),
                 {QStringLiteral("-w"), m_speech, QStringLiteral("Please write this down for me.")});
    // Waits up to 20 s; a timeout or a non-zero exit ends the test case before the host is
    // installed.
    QVERIFY(espeak.waitForFinished(20000));
    QCOMPARE(espeak.exitCode(), 0);
    m_host.install(m_messenger);
}

void TestDictationTranscription::spokenDictationBecomesText_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("text");
    // Each row names a model file and the exact text expected from it; the second row expects an
    // empty string.
    QTest::newRow("model that says a phrase") << "ggml-test-chain.bin"
                                              << "hello world";
    QTest::newRow("model that hears nothing") << "ggml-test-empty.bin"
                                              << "";
}

void TestDictationTranscription::spokenDictationBecomesText()
{
    QFETCH(QString, model);
    QFETCH(QString, text);
    // A fresh folder per row, so the final count of WAV files sees only this row's recording.
    QTemporaryDir recordings;
    SettingsState settings;
    settings.recordingAudioDirectory = recordings.path();
    auto whisper = std::make_shared<WhisperServiceMacOS>();
    // The model's path is the QUILLET_TEST_MODELS folder joined with the row's file name; the row
    // stops if loading fails.
    QVERIFY(awaitTask(whisper->loadModel(qEnvironmentVariable("QUILLET_TEST_MODELS") + '/' + model)));
    auto microphone = std::make_shared<AudioRecorderMacOS>(m_messenger);
    auto recording = std::make_shared<RecordingNotifier>(
        microphone, std::make_shared<NoDetector>(), std::make_shared<WavFileWriterMacOS>(),
        [settings]() -> QCoro::Task<SettingsState> { co_return SettingsState(settings); });
    // No chunking service is passed, and the vocabulary is empty.
    auto notifier = std::make_shared<TranscriptionNotifier>(
        recording, std::make_shared<UnifiedTranscriptionService>(whisper),
        std::make_shared<AudioFileServiceMacOS>(m_messenger), nullptr, microphone,
        [settings] { return settings; }, TranscriptionVocabulary{});
    // Keeps the highest volume level among all published states, to show the microphone's level
    // reached the notifier.
    double loudest = 0.0;
    notifier->addListener(
        [&](const TranscriptionState &state) { loudest = std::max(loudest, state.volumeLevel); });

    awaitTask(notifier->startRecording());
    QProcess player;
    // Plays the speech into the sink named by QUILLET_TEST_SINK, which the recorder captures while
    // recording.
    player.start(QStringLiteral("paplay"),
                 {QStringLiteral("--device=") + qEnvironmentVariable("QUILLET_TEST_SINK"), m_speech});
    QVERIFY(player.waitForFinished(30000));
    // Gives the last captured audio 300 ms to arrive before the state is checked.
    QTest::qWait(300);
    QCOMPARE(notifier->state().status, TranscriptionStatus::recording);
    // More than one second of recording must have been counted.
    QVERIFY(notifier->state().duration.count() > 1000);
    QVERIFY2(loudest > 0.01, "the speech's level reached the transcription state");

    const DictationTranscript transcript = awaitTask(notifier->stopRecordingAndTranscribe());
    QCOMPARE(transcript.text, text);
    QVERIFY(QFile::exists(transcript.recordingPath));
    QVERIFY(transcript.duration.count() > 1000);
    QCOMPARE(notifier->state().status, TranscriptionStatus::completed);
    QCOMPARE(notifier->state().transcribedText, text);
    // Exactly one WAV file in this row's folder.
    QCOMPARE(QDir(recordings.path()).entryList({QStringLiteral("*.wav")}).size(), 1);
    // Releases the model loaded for this row before the next row loads its own.
    awaitTask(whisper->dispose());
}

QTEST_GUILESS_MAIN(TestDictationTranscription)
#include "tst_dictation_transcription.moc"
