// Start → ready with a cached, base-sized model: the whole start-up sequence
// (quick check, full verification, voice detection, model load) on the real
// model manager and recogniser. Prints the time of each step, the total and
// the peak memory (target: ready within 1.5 s, no whole-file buffer).
//
//   bench_startup <model.bin>

#include "core/whisper/model_manager.h"
#include "features/initialization/providers/initialization_notifier.h"
#include "platform/macos/whisper_service_macos.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

QCoro::Task<> run(QString source)
{
    // The model already in the models folder, under the name of "base".
    QTemporaryDir folder;
    const QString cached = folder.filePath(QStringLiteral("ggml-base.bin"));
    if (!QFile::copy(source, cached))
        qFatal("cannot place the model");
    QFile file(source);
    file.open(QIODevice::ReadOnly);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    ModelInfo base = *ModelCatalog::find(QStringLiteral("base"));
    base.sizeBytes = file.size();
    base.sha256 = QString::fromLatin1(hash.result().toHex());
    std::printf("peak_rss_mb_before %.1f\n", peakRssMb());

    auto models = std::make_shared<ModelManager>(folder.path(), QStringLiteral("http://127.0.0.1:9"),
                                                 QList<ModelInfo>{base});
    auto notifier = std::make_shared<InitializationNotifier>(QStringLiteral("base"), models,
                                                             std::make_shared<WhisperServiceMacOS>(),
                                                             std::make_shared<SileroVadService>());
    QElapsedTimer total, step;
    QString current = QStringLiteral("start");
    notifier->addListener([&](const InitializationState &state) {
        const QString name =
            initializationStatusName(state.status) + QLatin1Char(' ') + state.step.value_or(QString());
        if (name == current)
            return;
        std::printf("step %-45s %7.1f ms\n", qPrintable(current), double(step.nsecsElapsed()) / 1e6);
        current = name;
        step.restart();
    });
    total.start();
    step.start();
    try {
        co_await notifier->initialize();
    } catch (const std::exception &error) {
        std::printf("failed: %s\n", error.what());
    }
    std::printf("start_to_ready_ms %.1f (%s)\n", double(total.nsecsElapsed()) / 1e6,
                qPrintable(initializationStatusName(notifier->state().status)));
    std::printf("peak_rss_mb_after %.1f\n", peakRssMb());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <model.bin>\n", argv[0]);
        return 2;
    }
    qputenv("QUILLET_LOG_LEVEL", "error");
    QTimer::singleShot(0, [&] {
        [](QString model) -> QCoro::Task<> {
            co_await run(model);
            QCoreApplication::quit();
        }(QString::fromLocal8Bit(argv[1]));
    });
    return QCoreApplication::exec();
}
