#include "audio_providers.h"

#include "platform/macos/wav_file_writer_macos.h"
#include "shared/utils/app_logger.h"

#include <exception>

const Provider<std::shared_ptr<WavFileWriter>> wavFileWriterProvider{
    "wavFileWriterProvider", [](Ref &ref) -> std::shared_ptr<WavFileWriter> {
        auto writer = std::make_shared<WavFileWriterMacOS>();
        // Waits for an operation in progress to end, so it may finish after
        // the registry is gone: the coroutine keeps the writer alive.
        ref.onDispose([writer] {
            [](std::shared_ptr<WavFileWriter> owner) -> QCoro::Task<> {
                std::exception_ptr failure;
                try {
                    co_await owner->dispose();
                } catch (...) {
                    failure = std::current_exception();
                }
                if (failure)
                    AppLogger::warning(QStringLiteral("The recording file did not close cleanly"),
                                       describeError(failure));
            }(writer);
        });
        return writer;
    }};
