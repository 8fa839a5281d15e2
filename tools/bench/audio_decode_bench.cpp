// Loading one audio file the way a dropped file is loaded: WAV parsed in the
// application, MP3/FLAC decoded by the Linux host, all converted to 16 kHz
// mono. Prints the time and the process's peak resident memory; run it once
// per file so each figure is that file's own.
//
//   bench_audio_decode <file>

#include "host/linux/linux_host.h"
#include "platform/macos/audio_file_service_macos.h"
#include "shared/utils/app_logger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <QCoro/QCoroTask>

#include <sys/resource.h>

#include <cstdio>

namespace {

double peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

QCoro::Task<int> run(AudioFileService &service, QString path)
{
    const double before = peakResidentMiB();
    QElapsedTimer clock;
    clock.start();
    try {
        QCoro::Task<AudioFileResult> loading = service.loadAudioFileUnlimited(path);
        const AudioFileResult result = co_await loading;
        const qint64 elapsed = clock.elapsed();
        std::printf("%-28s %6.1f s of audio (%s, %d Hz, %d ch) -> %lld bytes of 16 kHz mono in %lld ms; "
                    "peak RSS %.0f MiB (%.0f MiB before)\n",
                    qPrintable(QFileInfo(path).fileName()), result.durationSeconds(),
                    qPrintable(result.format), result.originalSampleRate, result.originalChannels,
                    static_cast<long long>(result.pcmData.size()), static_cast<long long>(elapsed),
                    peakResidentMiB(), before);
        co_return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        co_return 1;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    AppLogger::setConsoleWriter([](LogLevel, const QString &) {});
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_audio_decode <file>\n");
        return 2;
    }
    ChannelMessenger messenger;
    LinuxHost host;
    host.install(messenger);
    AudioFileServiceMacOS service(messenger);
    int status = 1;
    // The task must outlive the loop that drives it.
    auto task = [&]() -> QCoro::Task<> {
        status = co_await run(service, QString::fromLocal8Bit(argv[1]));
        app.quit();
    }();
    app.exec();
    return status;
}
