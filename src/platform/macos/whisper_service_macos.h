#pragma once

#include "core/whisper/whisper_service.h"
#include "shared/utils/app_logger.h"
#include "shared/utils/async_mutex.h"

#include <QThreadPool>

#include <atomic>
#include <memory>
#include <vector>

struct whisper_context;
class LanguageMemory;

// WhisperService over the native binding. Opening, running and freeing a
// model happen on background workers with copies of their inputs; runs take
// turns on one lock, first come first served.
//
// The context is shared with the workers that use it: it is freed when the
// service lets go of it (unload, dispose, destruction) and no run still holds
// it, never under a running recognition. Create it with std::make_shared: a
// running operation keeps the service alive until it ends.
class WhisperServiceMacOS
    : public WhisperService
    , public std::enable_shared_from_this<WhisperServiceMacOS> {
public:
    WhisperServiceMacOS();
    ~WhisperServiceMacOS() override = default;

    QCoro::Task<bool> loadModel(QString path) override;
    QCoro::Task<> unloadModel() override;
    QCoro::Task<TranscriptionResult> transcribe(QByteArray audioData, std::optional<QString> initialPrompt,
                                                std::optional<QString> language, double temperature) override;
    QCoro::Task<TranscriptionResult> transcribeWithOptions(QByteArray audioData,
                                                           std::optional<QString> initialPrompt,
                                                           std::optional<QString> language,
                                                           double temperature,
                                                           RecognitionOptions options) override;
    bool isModelLoaded() const override { return m_context != nullptr; }
    void abortRecognitions() override;
    QCoro::Task<> dispose() override;

    std::optional<QString> loadedModelPath() const override { return m_modelPath; }

    // 16-bit little-endian samples to reals: 32767 → 1.0; a trailing odd byte is ignored.
    static std::vector<float> toSamples(const QByteArray &pcm);

private:
    using Context = std::shared_ptr<whisper_context>;

    std::shared_ptr<whisper_context> m_context;
    std::optional<QString> m_modelPath;
    bool m_loading = false;
    AsyncMutex m_runLock;
    // Read by the recognition's threads; shared so that a run outliving the
    // service never reads freed memory.
    std::shared_ptr<std::atomic<bool>> m_aborting = std::make_shared<std::atomic<bool>>(false);
    ConsoleLogger m_log;
    // Every recognition runs on this one long-lived thread: whisper.cpp's
    // OpenMP runtime keeps a team of worker threads per calling thread, and
    // runs from changing pool threads would leave several teams competing
    // for the cores.
    QThreadPool m_recognitionThread;
    // The language of "detect" runs that the next ones may use again.
    std::shared_ptr<LanguageMemory> m_languages;
};
