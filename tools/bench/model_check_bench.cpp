// Full verification of a model file through ModelManager::isModelDownloaded:
// the time it takes and the process's peak resident memory before and after,
// which shows that the file is hashed as a stream, not held in memory.
//
//   bench_model_check <model.bin>

#include "core/whisper/model_file_stream.h"
#include "core/whisper/model_manager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>

#include <cstdio>

namespace {

double peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Only the figures: the manager's console log would bury them.
    AppLogger::setConsoleWriter([](LogLevel, const QString &) {});
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_model_check <model.bin>\n");
        return 2;
    }
    const QFileInfo model(QString::fromLocal8Bit(argv[1]));
    if (!model.isFile()) {
        std::fprintf(stderr, "no such file: %s\n", argv[1]);
        return 2;
    }

    // The expected digest, computed the streaming way (Qt reads in small blocks).
    const QString sha256 = hashModelFile(model.absoluteFilePath(), [](qint64, qint64) {}).hex;
    QList<ModelInfo> catalog = ModelCatalog::builtIn();
    catalog[1] = ModelInfo{QStringLiteral("base"), model.fileName(), model.size(), sha256,
                           QStringLiteral("Benchmark model")};
    ModelManager manager(model.absolutePath(), QStringLiteral("http://127.0.0.1:9"), catalog);

    const double before = peakResidentMiB();
    int reports = 0;
    QElapsedTimer clock;
    clock.start();
    QCoro::Task<bool> check =
        manager.isModelDownloaded(QStringLiteral("base"), false, [&](double) { ++reports; });
    const bool intact = QCoro::waitFor(check);
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const double after = peakResidentMiB();

    const double sizeMiB = static_cast<double>(model.size()) / 1048576.0;
    std::printf("file:                %s (%.1f MiB)\n", qPrintable(model.fileName()), sizeMiB);
    std::printf("verified:            %s, %d progress reports\n", intact ? "yes" : "NO", reports);
    std::printf("time:                %.3f s (%.0f MiB/s)\n", seconds, sizeMiB / seconds);
    std::printf("peak RSS before:     %.1f MiB\n", before);
    std::printf("peak RSS after:      %.1f MiB (+%.1f MiB for a %.1f MiB file)\n", after, after - before,
                sizeMiB);
    return intact ? 0 : 1;
}
