// A recording process for the writer tests to kill: opens a file in the
// folder given as the first argument, prints its path, then appends frames
// of the pattern (of the size given as the second argument) until killed.

#include "core/audio/wav_test_helpers.h"
#include "platform/macos/wav_file_writer_macos.h"
#include "shared/utils/app_exception.h"
#include "shared/utils/async_delay.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <memory>

#include <csignal>
#include <sys/prctl.h>

namespace {

// Keeps a forgotten child from filling the disk.
constexpr qint64 safetyLimitBytes = 64 * 1024 * 1024;

QCoro::Task<> record(QString directory, qint64 frameBytes)
{
    auto writer = std::make_shared<WavFileWriterMacOS>();
    std::exception_ptr failure;
    try {
        QCoro::Task<QString> creating = writer->createFile(directory);
        const QString path = co_await creating;
        std::printf("%s\n", qPrintable(path));
        std::fflush(stdout);
        for (qint64 written = 0; written < safetyLimitBytes; written += frameBytes) {
            const QByteArray frame = WavTest::pattern(written, frameBytes);
            QCoro::Task<> appending = writer->appendFrame(frame);
            co_await appending;
            QCoro::Task<> pause = delay(std::chrono::milliseconds(1));
            co_await pause;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        std::fprintf(stderr, "%s\n", qPrintable(describeError(failure)));
        QCoreApplication::exit(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Dies with the test that started it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    record(QString::fromLocal8Bit(argv[1]), QByteArray(argv[2]).toLongLong());
    return app.exec();
}
