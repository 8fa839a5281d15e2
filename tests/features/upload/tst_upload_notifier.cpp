// The file transcription holder over real audio files, the real import,
// chunking, transcript files and history: one run or chunks by the
// recogniser's own limit, every status, the save rules, a stop between
// chunks, every failure, and the three guards: a run survives settings
// changes, a second start is refused, a failure stays until the next run.

#include "host/linux/linux_host.h"
#include "platform/channels/channel_messenger.h"
#include "shared/utils/async_delay.h"
#include "support/log_capture.h"
#include "upload_fixture.h"

// Each slot builds its own UploadFixture, so every test starts with a fresh temporary home,
// settings, registry and history.
class TestUploadNotifier : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void lengthChoosesOneRunOrChunks_data();
    void lengthChoosesOneRunOrChunks();
    void compressedFilesKeepTheirFormat_data();
    void compressedFilesKeepTheirFormat();
    void autoSaveModeDecidesTheFile_data();
    void autoSaveModeDecidesTheFile();
    void textStaysOutOfTheLogAtInfo();
    void stopDuringChunkThreeOfFive();
    void stopOnAShortFileHasNoEffect();
    void failuresAreReported_data();
    void failuresAreReported();
    void silentLongFileCompletesWithNothingSaved();
    void reTranscribedRecordingIsFiledAsLive();
    void dialogChoiceOrNone_data();
    void dialogChoiceOrNone();
    void runSurvivesSettingsChanges();
    void secondStartWhileBusyIsRefused();
    void failureStaysUntilTheNextRun();
    void stateForms();

private:
    std::unique_ptr<LinuxHost> m_host;
};

void TestUploadNotifier::initTestCase()
{
    // MP3 and FLAC are decoded by the host.
    m_host = std::make_unique<LinuxHost>();
    // Installed once for every slot, before any fixture is built.
    m_host->install(ChannelMessenger::instance());
}

void TestUploadNotifier::lengthChoosesOneRunOrChunks_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("chunks"); // 0: one run
    // 30.0 s is the largest length done in a single recognition; 30.1 s already splits.
    QTest::newRow("30.0 s: one run") << 30.0 << 0;
    QTest::newRow("30.1 s: chunks") << 30.1 << 2;
    // 2 minutes must give six recognitions; these counts come from the recogniser's own limit.
    QTest::newRow("2 minutes: 6 chunks") << 120.0 << 6;
}

// At the info level a message names how long a text is, never the text.
void TestUploadNotifier::textStaysOutOfTheLogAtInfo()
{
    // Set before AppLogger::init so the logger starts at the info level.
    qputenv("QUILLET_LOG_LEVEL", "info");
    AppLogger::init();
    UploadFixture f;
    const QString path = f.audio(QStringLiteral("talk.wav"));
    QVERIFY(writeWav(path, 5));
    f.whisper->answers = {{QStringLiteral("Minutes of the board on Project Quokkaberry"), 0.8}};
    LogCapture log;
    const std::optional<QString> saved = awaitTask(f.upload()->transcribeFile(path));
    // Shut down and unset before the checks, so later slots do not run with this level.
    AppLogger::shutdown();
    qunsetenv("QUILLET_LOG_LEVEL");
    QVERIFY(saved);
    QVERIFY(log.contains(QStringLiteral("Transcription complete in ")));
    // The answer "Minutes of the board on Project Quokkaberry" is 43 characters long, so the log
    // reports only that count.
    QVERIFY(log.contains(QStringLiteral("(43 characters)")));
    QVERIFY(!log.contains(QStringLiteral("Quokkaberry")));
    QVERIFY(!log.contains(QStringLiteral("Minutes of the")));
}

void TestUploadNotifier::lengthChoosesOneRunOrChunks()
{
    QFETCH(double, seconds);
    QFETCH(int, chunks);
    UploadFixture f;
    const QString path = f.audio(QStringLiteral("my talk.wav")); // a name with a space stays as it is
    QVERIFY(writeWav(path, seconds));
    // Extra spaces and the bracketed tag are in the answer so that, in the single-run case, the
    // result "Hello world" shows both were removed.
    f.whisper->answers = {{QStringLiteral("  Hello   [MUSIC] world "), 0.7}};
    LogCapture log;

    const std::optional<QString> saved = awaitTask(f.upload()->transcribeFile(path));

    const UploadState &state = f.state();
    QVERIFY2(state.status == UploadStatus::completed, qPrintable(state.toString()));
    QCOMPARE(state.progress, 1.0);
    QCOMPARE(state.fileName, QStringLiteral("my talk.wav"));
    QCOMPARE(state.filePath, path);
    QCOMPARE(state.originalFormat, QStringLiteral("wav"));
    QCOMPARE(state.originalSampleRate, 16000);
    // The duration comes from the samples written: 30.1 s is 30100 ms.
    QCOMPARE(state.audioDuration, std::chrono::milliseconds(qRound64(seconds * 1000)));
    QCOMPARE(state.isLongFile, chunks > 0);
    QCOMPARE(state.totalChunks, chunks);
    QVERIFY(saved && state.savedFilePath == saved && QFile::exists(*saved));
    QCOMPARE(f.transcripts().size(), 1);
    // One recognition per chunk, or exactly one for a single run.
    QCOMPARE(f.whisper->calls, chunks > 0 ? chunks : 1);
    // A single run sends the whole file: 30 s × 16000 samples × 2 bytes = 960000 bytes. With
    // chunks the first one is 25 × 32000 = 800000 bytes, which is 25 s of 16 kHz 16-bit mono.
    QCOMPARE(f.whisper->audio.first().size(),
             chunks > 0 ? qsizetype(25 * 32000) : qsizetype(qRound64(seconds * 16000)) * 2);

    QCOMPARE(f.statuses(), (QList<UploadStatus>{UploadStatus::loading, UploadStatus::converting,
                                                UploadStatus::transcribing, UploadStatus::completed}));
    // Loading is announced at 10 % before any conversion.
    QCOMPARE(f.published.first().progress, 0.1);
    QVERIFY(log.contains(QStringLiteral("Loading dropped file: ") + path));
    // The length is logged with one decimal: 30.1 gives "30.1s" and 120.0 gives "120.0s".
    QVERIFY(log.contains(QStringLiteral("Audio loaded: %1s, format: wav, rate: 16000Hz")
                             .arg(QString::number(seconds, 'f', 1))));

    const TranscriptionState mirrored = f.transcription();
    QCOMPARE(mirrored.status, TranscriptionStatus::completed);
    if (chunks == 0) {
        QCOMPARE(mirrored.transcribedText, QStringLiteral("Hello world"));
        QCOMPARE(mirrored.language, QStringLiteral("en"));
        // quote() makes the missing chunk count show as NULL; a single run keeps the detected
        // language, the confidence 0.7 and 30000 ms.
        QCOMPARE(f.history(QStringLiteral(
                     "SELECT text, original_file_name, language, confidence, quote(chunk_count), "
                     "duration_ms FROM transcriptions")),
                 QStringLiteral("Hello world|my talk.wav|en|0.7|NULL|30000"));
    } else {
        // Each chunk's progress was shown, the text so far with it.
        QList<int> shownChunks;
        // Collects the distinct chunk indexes shown while transcribing, in the order first seen.
        for (const UploadState &published : std::as_const(f.published))
            if (published.status == UploadStatus::transcribing &&
                !shownChunks.contains(published.currentChunk))
                shownChunks.append(published.currentChunk);
        // There may be more values than chunks, because a merge step can show an index equal to
        // the total.
        QVERIFY(shownChunks.size() >= chunks);
        // Indexes start at 0, so for six chunks the sixth value shown is 5.
        QCOMPARE(shownChunks.mid(0, chunks).last(), chunks - 1);
        QVERIFY(log.contains(QStringLiteral("in %1 chunks...").arg(chunks)));
        // A chunked run reports no single language, and the history row has a NULL language and
        // the chunk count.
        QCOMPARE(mirrored.language, std::nullopt);
        QCOMPARE(f.history(QStringLiteral(
                     "SELECT quote(language), chunk_count, original_file_name FROM transcriptions")),
                 QStringLiteral("NULL|%1|my talk.wav").arg(chunks));
    }
}

void TestUploadNotifier::compressedFilesKeepTheirFormat_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("encoder"); // {program, arguments...}; %in and %out replaced
    // lame keeps the source's 44.1 kHz stereo, so the recogniser's input must be converted.
    QTest::newRow("44.1 kHz stereo MP3")
        << "talk.MP3" << QStringList{"lame", "--quiet", "--resample", "44.1", "%in", "%out"};
    QTest::newRow("FLAC") << "talk.flac" << QStringList{"flac", "--silent", "-f", "-o", "%out", "%in"};
}

void TestUploadNotifier::compressedFilesKeepTheirFormat()
{
    QFETCH(QString, name);
    QFETCH(QStringList, encoder);
    UploadFixture f;
    const QString source = f.audio(QStringLiteral("source.wav"));
    // sox synthesises a 3 s, 440 Hz stereo sine at 44.1 kHz, 16 bits, volume 0.3, as the source to
    // encode.
    QVERIFY(QProcess::execute(QStringLiteral("sox"), {"-n", "-r", "44100", "-c", "2", "-b", "16", source,
                                                      "synth", "3", "sine", "440", "vol", "0.3"}) == 0);
    const QString path = f.audio(name);
    // The program is the first entry; the rest are arguments with their placeholders filled in.
    QStringList arguments = encoder.mid(1);
    arguments.replaceInStrings(QStringLiteral("%in"), source);
    arguments.replaceInStrings(QStringLiteral("%out"), path);
    QCOMPARE(QProcess::execute(encoder.first(), arguments), 0);
    f.whisper->answers = {{QStringLiteral("Tone."), 0.9}};

    awaitTask(f.upload()->transcribeFile(path));
    QCOMPARE(f.state().status, UploadStatus::completed);
    // The format is the lowercased extension: "talk.MP3" gives "mp3".
    QCOMPARE(f.state().originalFormat, name.section(QLatin1Char('.'), -1).toLower());
    // The reported rate is the uploaded file's own 44100, not the 16000 sent on.
    QCOMPARE(f.state().originalSampleRate, 44100);
    // Converted to 16 kHz mono for the recogniser: about 3 s of it.
    QVERIFY(qAbs(f.whisper->audio.first().size() - 96000) < 4000);
}

void TestUploadNotifier::autoSaveModeDecidesTheFile_data()
{
    QTest::addColumn<AutoSaveMode>("mode");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("written");
    // "all" saves any length, "longOnly" saves only the chunked 2-minute file, and "none" never
    // writes a file.
    QTest::newRow("all, 10 s") << AutoSaveMode::all << 10.0 << true;
    QTest::newRow("long only, 10 s") << AutoSaveMode::longOnly << 10.0 << false;
    QTest::newRow("long only, 2 minutes") << AutoSaveMode::longOnly << 120.0 << true;
    QTest::newRow("none, 10 s") << AutoSaveMode::none << 10.0 << false;
    QTest::newRow("none, 2 minutes") << AutoSaveMode::none << 120.0 << false;
}

void TestUploadNotifier::autoSaveModeDecidesTheFile()
{
    QFETCH(AutoSaveMode, mode);
    QFETCH(double, seconds);
    QFETCH(bool, written);
    SettingsState settings;
    settings.autoSaveMode = mode;
    UploadFixture f(settings);
    const QString path = f.audio(QStringLiteral("a.wav"));
    QVERIFY(writeWav(path, seconds));

    const std::optional<QString> saved = awaitTask(f.upload()->transcribeFile(path));
    QCOMPARE(f.state().status, UploadStatus::completed);
    QCOMPARE(saved.has_value(), written);
    QCOMPARE(f.transcripts().size(), written ? 1 : 0);
    // The history has the run either way, with the file's path when there is one.
    QCOMPARE(f.history(QStringLiteral("SELECT count(*) FROM transcriptions")), QStringLiteral("1"));
    // quote() gives the saved path in single quotes, or NULL when no file was written.
    QCOMPARE(f.history(QStringLiteral("SELECT quote(saved_file_path) FROM transcriptions")),
             written ? QStringLiteral("'%1'").arg(*saved) : QStringLiteral("NULL"));
}

void TestUploadNotifier::stopDuringChunkThreeOfFive()
{
    UploadFixture f;
    const QString path = f.audio(QStringLiteral("long.wav"));
    QVERIFY(writeWav(path, 110.0)); // five chunks
    // Call 2, counted from 0, is held: the third chunk.
    f.whisper->holdAt = 2;
    f.whisper->held = true;
    LogCapture log;

    QCoro::Task<std::optional<QString>> running = f.upload()->transcribeFile(path);
    // Waits up to 20 s for the run to reach the held chunk.
    QTRY_VERIFY_WITH_TIMEOUT(f.whisper->waiting, 20000);
    QCOMPARE(f.state().status, UploadStatus::transcribing);
    // currentChunk 2 is shown to the user as chunk 3.
    QCOMPARE(f.state().chunkProgressMessage(), QStringLiteral("Transcribing chunk 3 of 5"));
    // The partial text holds the default answers of the first two chunks.
    QCOMPARE(f.state().partialText, QStringLiteral("word0 word1"));
    // The stop is requested while chunk 3 is still held; releasing it afterwards lets that call
    // finish.
    f.upload()->cancelTranscription();
    f.whisper->held = false;
    const std::optional<QString> saved = awaitTask(std::move(running));

    QCOMPARE(saved, std::nullopt);
    QCOMPARE(f.state().status, UploadStatus::cancelled);
    QCOMPARE(f.state().progress, 1.0);
    QCOMPARE(f.whisper->calls, 3); // the chunk in progress finished; none started after it
    // Stopping writes no transcript file, but the history row and the mirrored transcription are
    // kept.
    QCOMPARE(f.transcripts(), QStringList());
    QCOMPARE(f.history(QStringLiteral("SELECT text, chunk_count, confidence FROM transcriptions")),
             QStringLiteral("word0 word1 word2|2|0.9"));
    QVERIFY(log.contains(QStringLiteral("Transcription cancelled after 2 chunks")));
    QCOMPARE(f.transcription().status, TranscriptionStatus::completed);
    QCOMPARE(f.transcription().transcribedText, QStringLiteral("word0 word1 word2"));
}

void TestUploadNotifier::stopOnAShortFileHasNoEffect()
{
    UploadFixture f;
    const QString path = f.audio(QStringLiteral("short.wav"));
    QVERIFY(writeWav(path, 5.0));
    // Holds the only recognition of a 5 s file, which is done in one run.
    f.whisper->holdAt = 0;
    f.whisper->held = true;
    QCoro::Task<std::optional<QString>> running = f.upload()->transcribeFile(path);
    QTRY_VERIFY(f.whisper->waiting);
    f.upload()->cancelTranscription();
    f.whisper->held = false;
    awaitTask(std::move(running));
    // The stop arrives during a single run and is ignored: the run completes and its file is
    // saved.
    QCOMPARE(f.state().status, UploadStatus::completed);
    QCOMPARE(f.transcripts().size(), 1);
}

void TestUploadNotifier::failuresAreReported_data()
{
    QTest::addColumn<QString>("file"); // written by the case: "missing", "garbage", "silence", "speech"
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("recogniserFails");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("mirrored");
    // No file is written for "missing", so the path does not exist.
    QTest::newRow("missing file") << "missing" << 0.0 << false
                                  << "File not found. Please select a valid audio file."
                                  << "File not found. Please select a valid audio file.";
    QTest::newRow("broken WAV") << "garbage" << 0.0 << false
                                << "Invalid audio file. The file may be corrupted."
                                << "Invalid audio file. The file may be corrupted.";
    // For silence the holder's message carries a hint, while the mirrored transcription gets only
    // the short form.
    QTest::newRow("no speech in a short file") << "silence" << 4.0 << false
                                               << "No speech detected in audio file. Please ensure the file "
                                                  "contains clear speech and sufficient volume."
                                               << "No speech detected";
    QTest::newRow("recogniser fails")
        << "speech" << 4.0 << true
        << "Transcription failed: WhisperException: Transcription failed (caused by: native failure)"
        << "Transcription failed: WhisperException: Transcription failed (caused by: native failure)";
    // A 40 s file is chunked, and a failed chunk reaches the user wrapped in one more "Exception:
    // Transcription failed:" layer.
    QTest::newRow("every chunk fails") << "speech" << 40.0 << true
                                       << "Transcription failed: Exception: Transcription failed: "
                                          "WhisperException: Transcription failed (caused "
                                          "by: native failure)"
                                       << "Transcription failed: Exception: Transcription failed: "
                                          "WhisperException: Transcription failed (caused "
                                          "by: native failure)";
}

void TestUploadNotifier::failuresAreReported()
{
    QFETCH(QString, file);
    QFETCH(double, seconds);
    QFETCH(bool, recogniserFails);
    QFETCH(QString, message);
    QFETCH(QString, mirrored);
    UploadFixture f;
    const QString path = f.audio(file + QStringLiteral(".wav"));
    // A RIFF/WAVE tag followed by text, so the file is recognised as WAV but cannot be read.
    if (file == QLatin1String("garbage")) {
        QFile broken(path);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("RIFF\x10\0\0\0WAVEnot really audio at all");
    } else if (file != QLatin1String("missing")) {
        QVERIFY(writeWav(path, seconds));
    }
    // Silence gets an empty answer; the same answer is repeated four times so every recognition,
    // chunked or not, has one.
    const ScriptedWhisper::Answer answer{
        file == QLatin1String("silence") ? QString() : QStringLiteral("words"), 0.5, recogniserFails};
    f.whisper->answers = std::deque<ScriptedWhisper::Answer>(4, answer);

    const std::optional<QString> saved = awaitTask(f.upload()->transcribeFile(path));

    QCOMPARE(saved, std::nullopt);
    QCOMPARE(f.state().status, UploadStatus::error);
    QCOMPARE(f.state().errorMessage, message);
    QCOMPARE(f.state().filePath, path); // which file failed stays known
    QCOMPARE(f.state().fileName, file + QStringLiteral(".wav"));
    QCOMPARE(f.transcription().status, TranscriptionStatus::error);
    QCOMPARE(f.transcription().errorMessage, mirrored);
    QCOMPARE(f.transcripts(), QStringList());
    // No history row is added for any failure.
    QCOMPARE(f.history(QStringLiteral("SELECT count(*) FROM transcriptions")).toInt(), 0);
}

void TestUploadNotifier::silentLongFileCompletesWithNothingSaved()
{
    UploadFixture f;
    const QString path = f.audio(QStringLiteral("quiet.wav"));
    QVERIFY(writeWav(path, 40.0));
    // One empty answer for each of the two chunks of a 40 s file.
    f.whisper->answers = std::deque<ScriptedWhisper::Answer>(2, {QString(), 0.5});
    const std::optional<QString> saved = awaitTask(f.upload()->transcribeFile(path));
    QCOMPARE(saved, std::nullopt);
    QCOMPARE(f.state().status, UploadStatus::completed);
    QCOMPARE(f.transcripts(), QStringList());
    QCOMPARE(f.history(QStringLiteral("SELECT count(*) FROM transcriptions")).toInt(), 0);
    // With no text, the transcription mirror is not touched and stays idle.
    QCOMPARE(f.transcription().status, TranscriptionStatus::idle);
}

void TestUploadNotifier::reTranscribedRecordingIsFiledAsLive()
{
    UploadFixture f;
    const QString path = f.audio(QStringLiteral("recording_2026-01-01.wav"));
    QVERIFY(writeWav(path, 3.0));
    // The liveRecording source sends the transcript to the Live folder instead of Files.
    const std::optional<QString> saved =
        awaitTask(f.upload()->transcribeFile(path, TranscriptionFileSource::liveRecording));
    QVERIFY(saved);
    QCOMPARE(f.transcripts(QStringLiteral("Live")).size(), 1);
    QCOMPARE(f.transcripts(QStringLiteral("Files")), QStringList());
    // History still records the run as a file upload.
    QCOMPARE(f.history(QStringLiteral("SELECT source FROM transcriptions")), QStringLiteral("fileUpload"));
}

void TestUploadNotifier::dialogChoiceOrNone_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::newRow("a file is chosen") << true;
    QTest::newRow("the dialog is closed") << false;
}

void TestUploadNotifier::dialogChoiceOrNone()
{
    QFETCH(bool, chosen);
    UploadFixture f;
    const QString path = f.audio(QStringLiteral("picked.wav"));
    QVERIFY(writeWav(path, 2.0));
    f.whisper->answers = {{QStringLiteral("Picked words."), 0.8}};
    // The window's side of the dialog, answering as soon as it is asked.
    const std::shared_ptr<AudioFilePicker> picker = f.registry->read(audioFilePickerProvider);
    QObject window;
    // The window must be attached for openRequested to be answered.
    picker->attach(&window);
    int opened = 0;
    // The handler answers at once, inside the request, and checks that the status is already
    // selecting when the dialog is asked for.
    QObject::connect(picker.get(), &AudioFilePicker::openRequested, &window, [&] {
        ++opened;
        QCOMPARE(f.state().status, UploadStatus::selecting);
        picker->finish(chosen ? std::optional<QString>(path) : std::nullopt);
    });
    LogCapture log;

    // selectAndTranscribe returns the transcribed text, not the saved file's path as
    // transcribeFile does.
    const std::optional<QString> text = awaitTask(f.upload()->selectAndTranscribe());
    QCOMPARE(opened, 1);
    if (chosen) {
        QCOMPARE(text, QStringLiteral("Picked words."));
        QCOMPARE(f.statuses(), (QList<UploadStatus>{UploadStatus::selecting, UploadStatus::loading,
                                                    UploadStatus::converting, UploadStatus::transcribing,
                                                    UploadStatus::completed}));
        QVERIFY(log.contains(QStringLiteral("Selected file: picked.wav")));
        QCOMPARE(f.transcripts().size(), 1);
    } else {
        QCOMPARE(text, std::nullopt);
        // Closing the dialog goes from selecting back to idle, with no file recorded.
        QCOMPARE(f.statuses(), (QList<UploadStatus>{UploadStatus::selecting, UploadStatus::idle}));
        QCOMPARE(f.state().filePath, std::nullopt);
        QCOMPARE(f.state().fileName, std::nullopt);
    }
    picker->detach(&window);
}

// A theme, microphone or language change during a long file used to rebuild
// the holder: the screen went back to idle while the old run wrote on.
void TestUploadNotifier::runSurvivesSettingsChanges()
{
    SettingsState settings;
    settings.selectedLanguage = QStringLiteral("de");
    UploadFixture f(settings);
    const QString path = f.audio(QStringLiteral("long.wav"));
    QVERIFY(writeWav(path, 60.0)); // three chunks
    // Call 1 is held, the second of three chunks, so the settings change in the middle of the run.
    f.whisper->holdAt = 1;
    f.whisper->held = true;
    // Kept so the holder read after the settings changes can be compared with this one.
    const std::shared_ptr<UploadNotifier> holder = f.upload();

    QCoro::Task<std::optional<QString>> running = holder->transcribeFile(path);
    QTRY_VERIFY_WITH_TIMEOUT(f.whisper->waiting, 20000);
    // Theme, microphone and language are each changed and awaited while the chunk is held.
    awaitTask(f.settings()->updateThemeMode(QStringLiteral("dark")));
    awaitTask(f.settings()->updateMicrophone(QStringLiteral("usb-mic"), QStringLiteral("USB microphone")));
    awaitTask(f.settings()->updateLanguage(QStringLiteral("fr")));
    QCOMPARE(f.settings()->state().selectedLanguage, QStringLiteral("fr"));

    QCOMPARE(f.upload(), holder); // not rebuilt
    QCOMPARE(f.state().status, UploadStatus::transcribing);
    QCOMPARE(f.state().chunkProgressMessage(), QStringLiteral("Transcribing chunk 2 of 3"));
    f.whisper->held = false;
    awaitTask(std::move(running));
    QCOMPARE(holder->state().status, UploadStatus::completed);
    QCOMPARE(f.upload()->state().status, UploadStatus::completed);
    // The whole run kept the language it started with.
    QCOMPARE(f.whisper->languages, (QList<std::optional<QString>>(3, QStringLiteral("de"))));

    // The next run reads the settings afresh.
    awaitTask(holder->transcribeFile(path));
    // After the held run ends, a new run on the same holder uses the new language, "fr".
    QCOMPARE(f.whisper->languages.last(), QStringLiteral("fr"));
}

// The tray's command and the browser's buttons do not look before starting.
void TestUploadNotifier::secondStartWhileBusyIsRefused()
{
    UploadFixture f;
    const QString first = f.audio(QStringLiteral("first.wav"));
    const QString second = f.audio(QStringLiteral("second.wav"));
    QVERIFY(writeWav(first, 3.0));
    QVERIFY(writeWav(second, 3.0));
    // Holds the first file's only recognition so the holder stays busy.
    f.whisper->holdAt = 0;
    f.whisper->held = true;
    const std::shared_ptr<AudioFilePicker> picker = f.registry->read(audioFilePickerProvider);
    QObject window;
    picker->attach(&window);
    int opened = 0;
    // Counts dialog requests; a refused start must not open the dialog.
    QObject::connect(picker.get(), &AudioFilePicker::openRequested, &window, [&] { ++opened; });

    QCoro::Task<std::optional<QString>> running = f.upload()->transcribeFile(first);
    QTRY_VERIFY(f.whisper->waiting);
    // Both starts return at once with nothing and post one busy notice each, leaving the first
    // run's state alone.
    QCOMPARE(awaitTask(f.upload()->transcribeFile(second)), std::nullopt);
    QCOMPARE(awaitTask(f.upload()->selectAndTranscribe()), std::nullopt);
    QCOMPARE(f.notices, (QStringList{UploadNotifier::busyNotice(), UploadNotifier::busyNotice()}));
    QCOMPARE(opened, 0);
    QCOMPARE(f.state().status, UploadStatus::transcribing);
    QCOMPARE(f.state().fileName, QStringLiteral("first.wav"));

    f.whisper->held = false;
    const std::optional<QString> saved = awaitTask(std::move(running));
    QVERIFY(saved);
    QCOMPARE(f.state().fileName, QStringLiteral("first.wav"));
    // Only the first file reached the recogniser.
    QCOMPARE(f.whisper->calls, 1);
    QCOMPARE(f.history(QStringLiteral("SELECT original_file_name FROM transcriptions")),
             QStringLiteral("first.wav"));
    picker->detach(&window);

    // Once it has ended, the next start runs.
    QVERIFY(awaitTask(f.upload()->transcribeFile(second)));
    // The start after the run ended added no notice.
    QCOMPARE(f.notices.size(), 2);
}

void TestUploadNotifier::failureStaysUntilTheNextRun()
{
    UploadFixture f;
    const QString good = f.audio(QStringLiteral("good.wav"));
    QVERIFY(writeWav(good, 2.0));
    // gone.wav is never written, so this run ends in error.
    awaitTask(f.upload()->transcribeFile(f.audio(QStringLiteral("gone.wav"))));
    QCOMPARE(f.state().status, UploadStatus::error);
    // Lets the event loop run for 50 ms to show the error is not cleared by a timer.
    QTest::qWait(50);
    QVERIFY(f.state().errorMessage); // nothing takes it away by itself

    // Cleared so that first() is the new run's first published state.
    f.published.clear();
    awaitTask(f.upload()->transcribeFile(good));
    QCOMPARE(f.published.first().status, UploadStatus::loading);
    // Starting the new run clears the old error in its first state.
    QCOMPARE(f.published.first().errorMessage, std::nullopt);
    QCOMPARE(f.state().status, UploadStatus::completed);
}

void TestUploadNotifier::stateForms()
{
    UploadState state;
    // The default state is idle and not busy.
    QVERIFY(!state.isBusy());
    // With no long file, the chunk message is empty.
    QCOMPARE(state.chunkProgressMessage(), QString());
    // Each of these four statuses counts as busy.
    for (UploadStatus busy : {UploadStatus::selecting, UploadStatus::loading, UploadStatus::converting,
                              UploadStatus::transcribing})
        QVERIFY(state.copyWith([&](UploadState &s) { s.status = busy; }).isBusy());
    state.isLongFile = true;
    state.totalChunks = 6;
    state.currentChunk = 2;
    // currentChunk 2 of 6 is shown as chunk 3.
    QCOMPARE(state.chunkProgressMessage(), QStringLiteral("Transcribing chunk 3 of 6"));
    state.currentChunk = 6; // the merge step
    QCOMPARE(state.chunkProgressMessage(), QStringLiteral("Transcribing chunk 6 of 6"));
    // Resets to the defaults, so only fileName differs in the text below.
    state = UploadState{};
    state.fileName = QStringLiteral("a.wav");
    // Empty optionals print as null, and the status prints as "UploadStatus.idle".
    QCOMPARE(state.toString(),
             QStringLiteral(
                 "UploadState(status: UploadStatus.idle, filePath: null, fileName: a.wav, progress: 0.0, "
                 "audioDuration: null, originalFormat: null, originalSampleRate: null, errorMessage: null, "
                 "startedAt: null, updatedAt: null, currentChunk: 0, totalChunks: 0, isLongFile: false, "
                 "savedFilePath: null, partialText: null)"));
}

// Runs the slots under a core application with no GUI.
QTEST_GUILESS_MAIN(TestUploadNotifier)
#include "tst_upload_notifier.moc"
