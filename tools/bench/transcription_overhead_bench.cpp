// What the application's transcription path costs on top of whisper.cpp:
// UnifiedTranscriptionService.transcribe (first attempt accepted) against a
// bare whisper_full on the same audio, same model, all threads, in one run.
// Prints the model load time and, per audio length, both medians and their
// ratio (target: at most 1.05).
//
//   bench_transcription_overhead <model.bin> [runs]

#include "core/transcription/unified_transcription_service.h"
#include "core/whisper/ffi/whisper_ffi.h"
#include "platform/macos/whisper_service_macos.h"

#include "bare_whisper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

QByteArray tone(int seconds)
{
    QByteArray pcm(seconds * 16000 * 2, Qt::Uninitialized);
    auto *samples = reinterpret_cast<qint16 *>(pcm.data());
    for (int i = 0; i < seconds * 16000; ++i)
        samples[i] = static_cast<qint16>(3000 * std::sin(2.0 * M_PI * 220.0 * i / 16000.0));
    return pcm;
}

QCoro::Task<> run(QString model, int runs)
{
    whisper_log_set(BareWhisper::silentLog, nullptr);
    auto whisper = std::make_shared<WhisperServiceMacOS>();
    QElapsedTimer clock;
    clock.start();
    co_await whisper->loadModel(model);
    std::printf("service_model_load_ms %.1f\n", double(clock.nsecsElapsed()) / 1e6);
    UnifiedTranscriptionService service(whisper);

    whisper_bridge_load_backends();
    whisper_context_params contextParams = whisper_context_default_params();
    whisper_context *bare = whisper_init_from_file_with_params(model.toUtf8().constData(), contextParams);
    if (!bare)
        qFatal("cannot load the model for the bare runs");

    for (int seconds : {30, 10}) {
        const QByteArray pcm = tone(seconds);
        const std::vector<float> samples = WhisperServiceMacOS::toSamples(pcm);
        std::vector<double> serviceTimes, bareTimes;
        for (int i = 0; i < runs; ++i) { // interleaved, so that drift hits both alike
            bareTimes.push_back(BareWhisper::run(bare, samples));
            clock.restart();
            const TranscriptionResult result = co_await service.transcribe(
                pcm, seconds * 1000, std::nullopt, QStringLiteral("en"), TranscriptionQualitySettings{});
            serviceTimes.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (result.text.isEmpty())
                qFatal("the service returned no text");
        }
        const double serviceMs = BareWhisper::median(serviceTimes), bareMs = BareWhisper::median(bareTimes);
        std::printf("audio_%ds_bare_whisper_full_median_ms %.1f\n", seconds, bareMs);
        std::printf("audio_%ds_unified_transcribe_median_ms %.1f\n", seconds, serviceMs);
        std::printf("audio_%ds_ratio %.3f\n", seconds, serviceMs / bareMs);
    }
    whisper_free(bare);
    co_await whisper->dispose();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <model.bin> [runs]\n", argv[0]);
        return 2;
    }
    qputenv("QUILLET_LOG_LEVEL", "error"); // the service's chatter would time the console
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QTimer::singleShot(0, [&] {
        [](QString model, int runs) -> QCoro::Task<> {
            co_await run(model, runs);
            QCoreApplication::quit();
        }(QString::fromLocal8Bit(argv[1]), runs);
    });
    return QCoreApplication::exec();
}
