/*
 * Builds the upload holder in a Registry whose preferences, recorder and recogniser are
 * overridden, with QSettings and HOME pointed into a temporary folder so transcripts and the
 * history database land under home(). The constructor must run in this order: write the settings
 * JSON into preferences, build the registry, wait for the settings holder to reach those settings,
 * then subscribe to the upload holder's states and notices. GatedWhisper lets a test freeze one
 * recognition and watch `waiting`. writeWav makes the input files, transcripts() and history()
 * read back what was saved, and statuses() condenses the recorded states.
 */
#pragma once

// The upload holder as the application builds it, in a registry over the
// real file import, chunking, transcript files and history (in the test's
// home folder), with a scripted recogniser that can hold one chunk back.

#include "core/audio/recorder_providers.h"
#include "core/history/transcription_history_service_impl.h"
#include "core/whisper/whisper_providers.h"
#include "features/settings/providers/settings_providers.h"
#include "features/transcription/providers/transcription_providers.h"
#include "features/upload/providers/upload_providers.h"
#include "shared/providers/app_providers.h"
#include "shared/utils/async_delay.h"
#include "support/await_task.h"
#include "support/scripted_microphone.h"
#include "support/scripted_whisper.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

// A scripted recogniser whose call number `holdAt` (from 0) waits while
// `held`; every answer is "word<n>" unless the script says otherwise.
class GatedWhisper : public ScriptedWhisper {
public:
    // -1 matches no call number, so by default no call is held.
    int holdAt = -1;
    bool held = false;
    // Counts every call, the held one included; tests compare it with the number of chunks sent.
    int calls = 0;
    // True only while the held call is looping, so a test can wait for the run to reach that
    // chunk.
    bool waiting = false;

    QCoro::Task<TranscriptionResult> transcribe(QByteArray audioData, std::optional<QString> initialPrompt,
                                                std::optional<QString> language, double temperature) override
    {
        // The number is taken before any waiting, so calls made later still get their own numbers.
        const int call = calls++;
        if (call == holdAt) {
            waiting = true;
            // Polls every 5 ms through an awaited delay rather than blocking, so the event loop
            // keeps running and the test can change `held` and read the holder's state meanwhile.
            while (held) {
                QCoro::Task<> pausing = delay(std::chrono::milliseconds(5));
                co_await pausing;
            }
            waiting = false;
        }
        // Only an empty script is filled, so the third call with no script answers "word2".
        if (answers.empty())
            answers.push_back({QStringLiteral("word%1").arg(call), 0.8});
        QCoro::Task<TranscriptionResult> answering =
            ScriptedWhisper::transcribe(std::move(audioData), initialPrompt, language, temperature);
        co_return co_await answering;
    }
};

// A 16 kHz mono 16-bit WAV file of `seconds` of a quiet tone.
inline bool writeWav(const QString &path, double seconds, int rate = 16000)
{
    // Truncated to whole samples: 30.1 s at 16000 Hz gives 481600 samples, 963200 bytes of PCM.
    const qint64 samples = qint64(seconds * rate);
    QByteArray pcm(samples * 2, '\0');
    for (qint64 i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16((i % 40) * 100 - 2000), pcm.data() + i * 2);
    QByteArray header("RIFF");
    auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    auto le16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    // The 44-byte PCM header: RIFF size is 36 plus the data, a 16-byte fmt chunk, format 1, one
    // channel, byte rate rate*2, block align 2, 16 bits per sample, then the data size.
    header += le32(quint32(36 + pcm.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(rate) +
              le32(rate * 2) + le16(2) + le16(16) + "data" + le32(quint32(pcm.size()));
    QFile file(path);
    // Fails if the file cannot be opened or fewer bytes than header plus data were written.
    return file.open(QIODevice::WriteOnly) && file.write(header + pcm) == header.size() + pcm.size();
}

struct UploadFixture {
    // Holds the preferences, home folder and audio files; QTemporaryDir removes it when the
    // fixture is destroyed.
    QTemporaryDir folder;
    std::shared_ptr<GatedWhisper> whisper = std::make_shared<GatedWhisper>();
    std::shared_ptr<ScriptedMicrophone> microphone = std::make_shared<ScriptedMicrophone>();
    std::unique_ptr<Registry> registry;
    QList<UploadState> published;
    QStringList notices;
    // Set by the constructor but not checked there; a test that needs the settings applied must
    // check it.
    bool settingsLoaded = false;

    explicit UploadFixture(SettingsState settings = {})
    {
        // Points QSettings' user scope into the temporary folder so no real preferences are read
        // or written.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
        QDir().mkpath(home());
        // The application's folders are found under HOME, which is why transcripts() and history()
        // look under home().
        qputenv("HOME", home().toUtf8());
        settings.maxHallucinationRetries = 1; // one recognition per chunk: the attempts, first included
        const auto preferences = loadPreferences();
        // Written before the registry exists, so the settings holder loads these values when it is
        // first read.
        preferences->setValue(QStringLiteral("app_settings"), settings.toJson());
        registry = std::make_unique<Registry>(std::vector<Override>{
            overrideWithValue(sharedPreferencesProvider, preferences),
            overrideWithValue<std::shared_ptr<AudioRecorder>>(audioRecorderProvider, microphone),
            overrideWithValue<std::shared_ptr<WhisperService>>(whisperServiceProvider, whisper)});
        const auto holder = registry->read(settingsNotifierProvider.notifier);
        // Waits up to 5 s for the settings holder's state to equal the chosen settings; the retry
        // count forced above is part of that comparison.
        settingsLoaded = QTest::qWaitFor([&] { return holder->state() == settings; }, 5000);
        // Every published state is kept in order, so tests can read the first one or the sequence
        // of statuses.
        upload()->addListener([this](const UploadState &state) { published.append(state); });
        upload()->addNoticeListener([this](const QString &message) { notices.append(message); });
    }

    QString home() const { return folder.filePath(QStringLiteral("home")); }
    QString audio(const QString &name) const { return folder.filePath(name); }
    // Reads the provider each time, which lets a test check that the holder was not rebuilt.
    std::shared_ptr<UploadNotifier> upload() { return registry->read(uploadNotifierProvider.notifier); }
    const UploadState &state() { return upload()->state(); }
    TranscriptionState transcription() { return registry->read(transcriptionNotifierProvider); }
    std::shared_ptr<SettingsNotifier> settings() { return registry->read(settingsNotifierProvider.notifier); }

    QStringList transcripts(const QString &kind = QStringLiteral("Files")) const
    {
        return QDir(home() + QStringLiteral("/Quillet/Transcriptions/") + kind)
            .entryList({QStringLiteral("*.txt")}, QDir::Files);
    }
    // The sqlite3 command's answer on the history file; empty when it does not exist.
    QString history(const QString &sql) const
    {
        const QString path = home() + QStringLiteral("/Quillet/.history.db");
        if (!QFile::exists(path))
            return QString();
        QProcess process;
        process.start(QStringLiteral("sqlite3"), {path, sql});
        // Waits at most 10 s; on a timeout whatever output was produced is returned.
        process.waitForFinished(10000);
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    QList<UploadStatus> statuses() const
    {
        // Consecutive equal statuses are kept once, so repeated transcribing updates count as one
        // step.
        QList<UploadStatus> seen;
        for (const UploadState &state : published)
            if (seen.isEmpty() || seen.last() != state.status)
                seen.append(state.status);
        return seen;
    }
};
