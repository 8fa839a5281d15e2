// What users feel on every dictation: from the second hotkey press to the
// text in another application's field, per dictation length and per language
// setting (a fixed language, and "auto"), against a bare whisper_full on the
// same recorded audio with the same model, in one run. Needs the test
// harness's X and sound servers:
//
//   tests/harness/run_with_servers.sh <build> bench_dictation_latency
//       <quillet> <paste_target> <model.bin> [runs] [seconds,...]   (one command line)
//
// Per length and setting it prints the medians of stop-to-text, of the bare
// run padded to 30 seconds (whisper.cpp's default), and of the bare run with
// the encoder sized to the audio as the application sizes it, and the ratios
// (targets: fixed language <= 1.05 x the padded run, or, with the sized
// encoder, a 5-second dictation <= 0.5 x; "auto" <= 1.15 x the fixed
// language). The application's first "auto" dictation also detects the
// language; the later ones use it again (see the notes on the log lines).

#include "bare_whisper.h"

#include "core/audio/wav_decoder.h"
#include "core/whisper/ffi/whisper_ffi.h"
#include "platform/macos/whisper_service_macos.h"
#include "support/application_process.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTest>

#include <cstdio>

namespace {

const QString hotkey = QStringLiteral("ctrl+alt+d");

bool press()
{
    return runProgram(QStringLiteral("xdotool"), {QStringLiteral("key"), hotkey});
}

int fail(const QString &why)
{
    std::fprintf(stderr, "bench_dictation_latency: %s\n", qPrintable(why));
    return 1;
}

std::vector<float> samplesOf(const QString &wav)
{
    QFile file(wav);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const WavDecoder::ParsedWav parsed = WavDecoder::parseWav(file.readAll());
    return parsed.error ? std::vector<float>() : WhisperServiceMacOS::toSamples(parsed.samples);
}

struct Figures {
    std::vector<double> stopToText, padded, fitted;
    double first = 0; // the first dictation's stop-to-text
};

// Dictations of each length into `target`, each followed by the bare runs on its recording.
bool measure(ApplicationProcess &quillet, TextTarget &target, whisper_context *bare,
             const QMap<int, QString> &tones, int runs, const QString &setting, QMap<int, Figures> &out,
             QString &error)
{
    for (auto tone = tones.begin(); tone != tones.end(); ++tone) {
        Figures &figures = out[tone.key()];
        for (int i = 0; i < runs; ++i) {
            const qsizetype recordingsBefore = quillet.trayStatuses().count(QStringLiteral("recording"));
            if (!press() || !QTest::qWaitFor(
                                [&] {
                                    return quillet.trayStatuses().count(QStringLiteral("recording")) >
                                           recordingsBefore;
                                },
                                20000)) {
                error = QStringLiteral("the dictation did not start");
                return false;
            }
            if (!runProgram(QStringLiteral("paplay"),
                            {QStringLiteral("--device=") + qEnvironmentVariable("QUILLET_TEST_SINK"),
                             tone.value()})) {
                error = QStringLiteral("paplay failed");
                return false;
            }
            const int pastes = target.textChanges();
            QElapsedTimer clock;
            clock.start();
            if (!press() || !QTest::qWaitFor([&] { return target.textChanges() > pastes; }, 120000)) {
                error = QStringLiteral("no text arrived:\n") + quillet.log().right(2000);
                return false;
            }
            figures.stopToText.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (i == 0)
                figures.first = figures.stopToText.back();
            QTest::qWait(500); // back to idle

            const QStringList recordings =
                quillet.files(QStringLiteral("Quillet/Live"), QStringLiteral("recording_*.wav"));
            const std::vector<float> samples =
                recordings.isEmpty()
                    ? std::vector<float>()
                    : samplesOf(quillet.home(QStringLiteral("Quillet/Live/") + recordings.last()));
            if (samples.empty()) {
                error = QStringLiteral("the recording was not kept");
                return false;
            }
            figures.padded.push_back(BareWhisper::run(bare, samples));
            figures.fitted.push_back(
                BareWhisper::run(bare, samples, WhisperFFI::encoderContextFor(qint64(samples.size()))));
            std::printf("%s %d s run %d: %.2f s recorded, stop to text %.1f ms, bare padded %.1f ms, "
                        "bare fitted %.1f ms\n",
                        qPrintable(setting), tone.key(), i + 1, samples.size() / 16000.0,
                        figures.stopToText.back(), figures.padded.back(), figures.fitted.back());
            std::fflush(stdout);
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 4)
        return fail(QStringLiteral(
            "usage: bench_dictation_latency <quillet> <paste_target> <model.bin> [runs] [seconds,...]"));
    const QString model = QString::fromLocal8Bit(argv[3]);
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
    QList<int> lengths{3, 5, 10, 25};
    if (argc > 5) {
        lengths.clear();
        for (const QString &part : QString::fromLocal8Bit(argv[5]).split(QLatin1Char(',')))
            lengths.append(std::max(1, part.toInt()));
    }

    QTemporaryDir scratch;
    QMap<int, QString> tones;
    for (const int seconds : lengths) {
        const QString tone = scratch.filePath(QStringLiteral("tone-%1s.wav").arg(seconds));
        if (!runProgram(QStringLiteral("sox"),
                        {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"),
                         QStringLiteral("-c"), QStringLiteral("1"), tone, QStringLiteral("synth"),
                         QString::number(seconds), QStringLiteral("sine"), QStringLiteral("220"),
                         QStringLiteral("vol"), QStringLiteral("0.3")}))
            return fail(QStringLiteral("sox could not make the audio"));
        tones.insert(seconds, tone);
    }

    whisper_log_set(BareWhisper::silentLog, nullptr);
    whisper_bridge_load_backends();
    whisper_context *bare =
        whisper_init_from_file_with_params(model.toUtf8().constData(), whisper_context_default_params());
    if (!bare)
        return fail(QStringLiteral("cannot load the model"));

    // One application per language setting; the bare runs use English, as
    // whisper.cpp does unless told to detect.
    QMap<QString, QMap<int, Figures>> results;
    for (const QString &setting : {QStringLiteral("en"), QStringLiteral("auto")}) {
        ApplicationProcess quillet(QString::fromLocal8Bit(argv[1]), hotkey,
                                   QJsonObject{{"selectedLanguage", setting}});
        if (!quillet.start(model) || !quillet.waitUntilReady(180000))
            return fail(QStringLiteral("the application did not get ready:\n") + quillet.log().right(2000));
        TextTarget target(QString::fromLocal8Bit(argv[2]));
        const QString window = target.start();
        if (window.isEmpty() || !runProgram(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"),
                                                                        QStringLiteral("--sync"), window}))
            return fail(QStringLiteral("no target window"));
        QString error;
        if (!measure(quillet, target, bare, tones, runs, setting, results[setting], error))
            return fail(error);
        const QStringList lines = quillet.log().split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            if (line.contains(QLatin1String("Language: ")) || line.contains(QLatin1String("Stop to text: ")))
                std::printf("  log: %s\n", qPrintable(line.trimmed().right(120)));
        }
    }
    whisper_free(bare);

    std::printf("\n%-8s %4s %12s %12s %12s %8s %8s %10s\n", "language", "s", "stop_to_text", "bare_padded",
                "bare_fitted", "/padded", "/fitted", "/fixed");
    for (const int seconds : lengths) {
        // The two settings ran minutes apart, on a machine whose load moves: each is taken against its
        // own bare runs (sized as the application sizes them), and "auto" against "fixed" as the ratio
        // of those ratios.
        const Figures &fixedFigures = results[QStringLiteral("en")][seconds];
        const double fixed =
            BareWhisper::median(fixedFigures.stopToText) / BareWhisper::median(fixedFigures.fitted);
        for (const QString &setting : {QStringLiteral("en"), QStringLiteral("auto")}) {
            const Figures &f = results[setting][seconds];
            const double stop = BareWhisper::median(f.stopToText), padded = BareWhisper::median(f.padded),
                         fitted = BareWhisper::median(f.fitted);
            std::printf("%-8s %4d %12.1f %12.1f %12.1f %8.3f %8.3f %10.3f\n",
                        setting == QLatin1String("en") ? "fixed" : "auto", seconds, stop, padded, fitted,
                        stop / padded, stop / fitted, stop / fitted / fixed);
            const QString key =
                QStringLiteral("%1_%2s").arg(setting == QLatin1String("en") ? "fixed" : "auto").arg(seconds);
            std::printf("%s_stop_to_text_median_ms %.1f\n", qPrintable(key), stop);
            std::printf("%s_bare_padded_median_ms %.1f\n", qPrintable(key), padded);
            std::printf("%s_ratio_to_padded %.3f\n", qPrintable(key), stop / padded);
            if (setting == QLatin1String("auto")) {
                std::printf("%s_ratio_to_fixed %.3f\n", qPrintable(key), stop / fitted / fixed);
                std::printf("%s_first_dictation_ms %.1f\n", qPrintable(key), f.first);
            }
        }
    }
    return 0;
}
