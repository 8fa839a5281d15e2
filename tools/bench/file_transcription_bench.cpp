// What transcribing a long file costs on top of whisper.cpp, and how much
// memory it takes. In one run, same model, all threads, language "en":
//  - one bare whisper_full over the whole 10 minutes (whisper.cpp's own
//    30-second windows);
//  - the same file through the file path in this process (load, 25-second
//    chunks with 3 s of overlap, each chunk's encoder sized to the chunk,
//    merge, clean-up), and through `quillet transcribe` as a process (which
//    also starts up and loads the model);
// and prints both ratios (target: at most 1.30). Then `quillet transcribe` on
// a 60-minute file and on a short one: the peak resident memory against the
// 16 kHz samples plus the model plus 100 MB.
//
//   bench_file_transcription <quillet> <model.bin> <ten-minutes.wav> <sixty-minutes.wav|-> [runs]
//
// The ratios are printed for wall time and for CPU time (user + system of
// all threads): on a machine busy with other work the CPU ratio is the one
// that still measures this code.

#include "app/cli/file_transcriber.h"
#include "core/audio/audio_chunking_service.h"
#include "core/audio/text_merger.h"
#include "core/audio/wav_decoder.h"
#include "host/linux/audio_file_host.h"
#include "platform/macos/audio_file_service_macos.h"
#include "platform/macos/chunked_transcription_service_macos.h"
#include "platform/macos/whisper_service_macos.h"

#include "bare_whisper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>

extern char **environ;

namespace {

struct ChildRun {
    int status = -1;
    double milliseconds = 0;
    double cpuMilliseconds = 0; // user + system, all threads
    double peakMiB = 0;
};

double cpuMilliseconds(const rusage &usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// This process's CPU time so far: on a busy machine the wall clock measures
// the neighbours too, the CPU time mostly the work.
double ownCpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuMilliseconds(usage);
}

// Runs a program to its end, standard output and error thrown away; its wall
// time and its own peak resident memory.
ChildRun runChild(const QStringList &arguments)
{
    QList<QByteArray> storage;
    for (const QString &argument : arguments)
        storage.append(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &bytes : storage)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    QElapsedTimer clock;
    clock.start();
    pid_t child = 0;
    if (posix_spawn(&child, argv.front(), &actions, nullptr, argv.data(), environ) == 0) {
        // The child's own high-water mark, read while it runs: the rusage of
        // a spawned child also counts the parent's memory from before exec.
        const QString status = QStringLiteral("/proc/%1/status").arg(child);
        qint64 peakKiB = 0;
        int waitStatus = 0;
        rusage usage{};
        pid_t ended = 0;
        while ((ended = wait4(child, &waitStatus, WNOHANG, &usage)) == 0) {
            QFile file(status);
            if (file.open(QIODevice::ReadOnly)) {
                for (const QByteArray &line : file.readAll().split('\n')) {
                    if (line.startsWith("VmHWM:"))
                        peakKiB = std::max(peakKiB, line.mid(6).trimmed().split(' ').value(0).toLongLong());
                }
            }
            QThread::msleep(20);
        }
        if (ended == child) {
            run.milliseconds = double(clock.nsecsElapsed()) / 1e6;
            run.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
            run.peakMiB = double(peakKiB) / 1024.0;
            run.cpuMilliseconds = cpuMilliseconds(usage);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

QByteArray pcmOf(const QString &wav)
{
    QFile file(wav);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    WavDecoder::ParsedWav parsed = WavDecoder::parseWav(file.readAll());
    if (parsed.error || parsed.sampleRate != 16000 || parsed.channels != 1 || parsed.bitsPerSample != 16)
        qFatal("the benchmark wants 16 kHz mono 16-bit WAV files");
    return parsed.samples;
}

double mib(qint64 bytes)
{
    return double(bytes) / 1048576.0;
}

QCoro::Task<int> run(QStringList args, int runs)
{
    const QString quillet = args.at(0), model = args.at(1), tenMinutes = args.at(2),
                  sixtyMinutes = args.at(3);
    whisper_log_set(BareWhisper::silentLog, nullptr);

    // The file path in this process.
    auto whisper = std::make_shared<WhisperServiceMacOS>();
    QCoro::Task<bool> loading = whisper->loadModel(model);
    co_await loading;
    AudioFileHost host;
    host.install(ChannelMessenger::instance());
    auto recogniser = std::make_shared<UnifiedTranscriptionService>(whisper);
    FileTranscriber transcriber(std::make_shared<AudioFileServiceMacOS>(ChannelMessenger::instance()),
                                recogniser,
                                std::make_shared<ChunkedTranscriptionServiceMacOS>(
                                    recogniser, std::make_shared<AudioChunkingService>(),
                                    std::make_shared<TextMerger>(), ChunkingConfig{}));
    FileTranscriptionSetup setup;
    setup.language = QStringLiteral("en");

    whisper_bridge_load_backends();
    whisper_context *bare =
        whisper_init_from_file_with_params(model.toUtf8().constData(), whisper_context_default_params());
    if (!bare)
        qFatal("cannot load the model for the bare runs");
    const std::vector<float> samples = WhisperServiceMacOS::toSamples(pcmOf(tenMinutes));
    std::printf("audio_seconds %.1f\n", double(samples.size()) / 16000.0);

    std::vector<double> bareTimes, pathTimes, commandTimes, bareCpu, pathCpu, commandCpu;
    int chunks = 0;
    for (int i = 0; i < runs; ++i) { // interleaved, so that drift hits all alike
        double cpu = ownCpuMilliseconds();
        bareTimes.push_back(BareWhisper::run(bare, samples));
        bareCpu.push_back(ownCpuMilliseconds() - cpu);
        cpu = ownCpuMilliseconds();
        QElapsedTimer clock;
        clock.start();
        QCoro::Task<FileTranscript> transcribing = transcriber.transcribe(tenMinutes, setup);
        const FileTranscript transcript = co_await transcribing;
        pathTimes.push_back(double(clock.nsecsElapsed()) / 1e6);
        pathCpu.push_back(ownCpuMilliseconds() - cpu);
        chunks = transcript.chunkCount;
        const ChildRun command =
            runChild({quillet, QStringLiteral("transcribe"), QStringLiteral("--model"), model,
                      QStringLiteral("--language"), QStringLiteral("en"), tenMinutes});
        if (command.status != 0)
            qFatal("quillet transcribe failed");
        commandTimes.push_back(command.milliseconds);
        commandCpu.push_back(command.cpuMilliseconds);
        std::printf(
            "run %d: bare %.0f ms (cpu %.0f), file path %.0f ms (cpu %.0f), quillet transcribe %.0f ms "
            "(cpu %.0f)\n",
            i + 1, bareTimes.back(), bareCpu.back(), pathTimes.back(), pathCpu.back(), commandTimes.back(),
            commandCpu.back());
    }
    whisper_free(bare);
    QCoro::Task<> disposing = whisper->dispose();
    co_await disposing;
    const double bareMs = BareWhisper::median(bareTimes);
    const double pathMs = BareWhisper::median(pathTimes);
    const double commandMs = BareWhisper::median(commandTimes);
    std::printf("chunks %d\n", chunks);
    std::printf("bare_whisper_full_10min_median_ms %.1f\n", bareMs);
    std::printf("file_path_10min_median_ms %.1f\n", pathMs);
    std::printf("quillet_transcribe_10min_median_ms %.1f\n", commandMs);
    std::printf("file_path_ratio %.3f\n", pathMs / bareMs);
    std::printf("quillet_transcribe_ratio %.3f\n", commandMs / bareMs);
    std::printf("file_path_cpu_ratio %.3f\n", BareWhisper::median(pathCpu) / BareWhisper::median(bareCpu));
    std::printf("quillet_transcribe_cpu_ratio %.3f\n",
                BareWhisper::median(commandCpu) / BareWhisper::median(bareCpu));
    if (sixtyMinutes == QLatin1String("-"))
        co_return 0; // no memory run asked for

    // Peak memory: a long file against a short one, both as the command.
    const qint64 modelBytes = QFileInfo(model).size();
    const qint64 sampleBytes = QFileInfo(sixtyMinutes).size() - 44;
    const ChildRun hour = runChild({quillet, QStringLiteral("transcribe"), QStringLiteral("--model"), model,
                                    QStringLiteral("--language"), QStringLiteral("en"), sixtyMinutes});
    if (hour.status != 0)
        qFatal("quillet transcribe failed on the 60-minute file");
    std::printf("sixty_minutes_run_ms %.0f\n", hour.milliseconds);
    std::printf("sixty_minutes_peak_rss_mib %.1f\n", hour.peakMiB);
    std::printf("samples_16khz_mib %.1f\n", mib(sampleBytes));
    std::printf("model_mib %.1f\n", mib(modelBytes));
    std::printf("peak_beyond_samples_and_model_mib %.1f (target <= 100)\n",
                hour.peakMiB - mib(sampleBytes) - mib(modelBytes));
    co_return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s <quillet> <model.bin> <ten-minutes.wav> <sixty-minutes.wav> [runs]\n",
                     argv[0]);
        return 2;
    }
    AppLogger::setConsoleWriter([](LogLevel, const QString &) {}); // only the figures
    std::setvbuf(stdout, nullptr, _IOLBF, 0);                      // each figure as it comes
    const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 1;
    int status = 1;
    QStringList args = QCoreApplication::arguments().mid(1, 4);
    QTimer::singleShot(0, [&] {
        [](QStringList args, int runs, int *status) -> QCoro::Task<> {
            QCoro::Task<int> running = run(std::move(args), runs);
            *status = co_await running;
            QCoreApplication::exit(*status);
        }(args, runs, &status);
    });
    QCoreApplication::exec();
    return status;
}
