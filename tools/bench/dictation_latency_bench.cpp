// From the second hotkey press to the text in another application's field,
// for a 10-second dictation, against a bare whisper_full on the same
// recorded audio with the same model, in one run. Needs the test harness's
// X and sound servers:
//
//   tests/harness/run_with_servers.sh <build> bench_dictation_latency
//       <quillet> <paste_target> <model.bin> [runs]   (one command line)
//
// Prints both medians and their ratio (target: at most 1.10).

#include "bare_whisper.h"

#include "core/audio/wav_decoder.h"
#include "platform/macos/whisper_service_macos.h"
#include "support/application_process.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 4)
        return fail(
            QStringLiteral("usage: bench_dictation_latency <quillet> <paste_target> <model.bin> [runs]"));
    const QString model = QString::fromLocal8Bit(argv[3]);
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;

    QTemporaryDir scratch;
    const QString tone = scratch.filePath(QStringLiteral("ten-seconds.wav"));
    if (!runProgram(QStringLiteral("sox"),
                    {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"),
                     QStringLiteral("-c"), QStringLiteral("1"), tone, QStringLiteral("synth"),
                     QStringLiteral("10"), QStringLiteral("sine"), QStringLiteral("220"),
                     QStringLiteral("vol"), QStringLiteral("0.3")}))
        return fail(QStringLiteral("sox could not make the audio"));

    // English both here and in the bare runs: language detection is whisper.cpp's own work.
    ApplicationProcess quillet(QString::fromLocal8Bit(argv[1]), hotkey,
                               QJsonObject{{"selectedLanguage", "en"}});
    if (!quillet.start(model) || !quillet.waitUntilReady(180000))
        return fail(QStringLiteral("the application did not get ready:\n") + quillet.log().right(2000));
    TextTarget target(QString::fromLocal8Bit(argv[2]));
    const QString window = target.start();
    if (window.isEmpty() || !runProgram(QStringLiteral("xdotool"),
                                        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}))
        return fail(QStringLiteral("no target window"));

    whisper_log_set(BareWhisper::silentLog, nullptr);
    ggml_backend_load_all();
    whisper_context *bare =
        whisper_init_from_file_with_params(model.toUtf8().constData(), whisper_context_default_params());
    if (!bare)
        return fail(QStringLiteral("cannot load the model"));

    // Interleaved, so that the machine's drift hits both alike.
    std::vector<double> latencies;
    std::vector<double> bareTimes;
    for (int i = 0; i < runs; ++i) {
        const qsizetype recordingsBefore = quillet.trayStatuses().count(QStringLiteral("recording"));
        if (!press() ||
            !QTest::qWaitFor(
                [&] { return quillet.trayStatuses().count(QStringLiteral("recording")) > recordingsBefore; },
                20000))
            return fail(QStringLiteral("the dictation did not start"));
        if (!runProgram(QStringLiteral("paplay"),
                        {QStringLiteral("--device=") + qEnvironmentVariable("QUILLET_TEST_SINK"), tone}))
            return fail(QStringLiteral("paplay failed"));
        const int pastes = target.textChanges();
        QElapsedTimer clock;
        clock.start();
        if (!press() || !QTest::qWaitFor([&] { return target.textChanges() > pastes; }, 60000))
            return fail(QStringLiteral("no text arrived:\n") + quillet.log().right(2000));
        latencies.push_back(double(clock.nsecsElapsed()) / 1e6);
        QTest::qWait(500); // back to idle

        const QStringList recordings =
            quillet.files(QStringLiteral("Quillet/Live"), QStringLiteral("recording_*.wav"));
        const std::vector<float> samples =
            recordings.isEmpty()
                ? std::vector<float>()
                : samplesOf(quillet.home(QStringLiteral("Quillet/Live/") + recordings.last()));
        if (samples.empty())
            return fail(QStringLiteral("the recording was not kept"));
        bareTimes.push_back(BareWhisper::run(bare, samples));
        std::printf("run %d: %.2f s recorded, stop to text %.1f ms, bare whisper_full %.1f ms\n", i + 1,
                    samples.size() / 16000.0, latencies.back(), bareTimes.back());
    }
    whisper_free(bare);

    const double stopToText = BareWhisper::median(latencies), whisperAlone = BareWhisper::median(bareTimes);
    std::printf("stop_press_to_text_median_ms %.1f\n", stopToText);
    std::printf("bare_whisper_full_median_ms %.1f\n", whisperAlone);
    std::printf("ratio %.3f\n", stopToText / whisperAlone);
    return 0;
}
