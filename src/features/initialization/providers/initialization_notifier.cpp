/*
 * Runs the model start-up sequence as a state notifier. initialize() first settles what the
 * recogniser already holds. It then runs orphan clean-up, a quick presence check, a download when
 * the model is missing, a full verification, voice detection and the model load, publishing a
 * state before each step and stopping after any await once unmounted. During a download, the
 * progress and retry callbacks share a figures object, a clock and a countdown timer. A scope
 * object detaches the retry listener when the download ends.
 */
#include "initialization_notifier.h"

#include "features/initialization/models/download_figures.h"
#include "shared/utils/app_logger.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

namespace {

// Ends the retry countdown and forgets the listener when a download ends.
struct RetryListenerScope {
    std::shared_ptr<ModelManager> models;
    std::shared_ptr<QTimer> countdown;

    // Runs on every exit from the download, whether it returns or throws. This keeps a pending
    // countdown from publishing retry text afterwards and stops the manager from calling into this
    // sequence.
    ~RetryListenerScope()
    {
        countdown->stop();
        models->setRetryListener({});
    }
};

} // namespace

using Status = InitializationStatus;

InitializationNotifier::InitializationNotifier(QString modelId, std::shared_ptr<ModelManager> models,
                                               std::shared_ptr<WhisperService> whisper,
                                               std::shared_ptr<SileroVadService> voiceDetection,
                                               OrphanCleanup cleanUpOrphans)
    : StateNotifier<InitializationState>(InitializationState{})
    , m_modelId(std::move(modelId))
    , m_models(std::move(models))
    , m_whisper(std::move(whisper))
    , m_voiceDetection(std::move(voiceDetection))
    , m_cleanUpOrphans(std::move(cleanUpOrphans))
{
    // A notifier rebuilt while the recogniser already holds its model starts ready, so
    // initialize() returns at once.
    if (isLoaded())
        setState(InitializationState{}.copyWith(QStringLiteral("Ready"), Status::ready, {}, 1.0));
}

void InitializationNotifier::_publish(InitializationState next)
{
    // The download detail belongs only to the downloading state. Without this reset, a verifying
    // or error state copied from a downloading one would keep the last figures.
    if (next.status != Status::downloadingModel)
        next.downloadDetail.reset();
    // Once the registry has replaced this notifier, its results are dropped.
    if (mounted())
        setState(std::move(next));
}

bool InitializationNotifier::_isLoadedModel(const QString &path) const
{
    // By file name: a folder such as "/home/smallwood" must not pass for "small".
    const std::optional<ModelInfo> model = m_models->modelInfo(m_modelId);
    // Only the final path component is compared. A path whose file name matches the catalog's
    // counts as loaded, and a model id missing from the catalog never does.
    return model && QFileInfo(path).fileName() == model->fileName;
}

bool InitializationNotifier::isLoaded() const
{
    return m_whisper && m_whisper->isModelLoaded() &&
           _isLoadedModel(m_whisper->loadedModelPath().value_or(QString()));
}

QCoro::Task<> InitializationNotifier::initialize()
{
    if (!mounted() || state().status == Status::ready) {
        AppLogger::info(QStringLiteral("Initialization not started: already ready or replaced"));
        co_return;
    }
    // Keeps the notifier alive across the awaits below and inside the download callbacks, even if
    // the registry lets it go.
    const auto self = shared_from_this();
    if (m_whisper && m_whisper->isModelLoaded()) {
        const QString loaded = m_whisper->loadedModelPath().value_or(QString());
        AppLogger::info(QStringLiteral("Model already loaded in WhisperService: ") + loaded);
        if (_isLoadedModel(loaded)) {
            _publish(state().copyWith(QStringLiteral("Ready"), Status::ready, {}, 1.0));
            co_return;
        }
        AppLogger::info(QStringLiteral("Different model loaded, unloading: ") + loaded);
        // The recogniser holds another model, so it is unloaded before this one is fetched and
        // loaded.
        QCoro::Task<> unloading = m_whisper->unloadModel();
        co_await unloading;
        if (!mounted())
            co_return;
    }
    const Status status = state().status;
    // Checked after the unload's await as well, since another call may have started meanwhile.
    // Only idle, ready or error may begin a new run.
    if (status != Status::idle && status != Status::ready && status != Status::error) {
        AppLogger::info(QStringLiteral("Initialization already running: ") +
                        initializationStatusName(status));
        co_return;
    }

    const QString model = m_modelId;
    // Errors are kept and thrown after the handler: g++ 12 loses an exception
    // thrown from inside a catch block of a coroutine.
    std::exception_ptr failure;
    try {
        if (m_cleanUpOrphans) {
            QCoro::Task<> cleanup = m_cleanUpOrphans();
            co_await cleanup;
            if (!mounted())
                co_return;
        }
        _publish(state().copyWith(QStringLiteral("Checking model availability"), Status::checkingModel));
        // The call with true is the quick check; its answer only decides whether to download, and
        // the full verification comes later.
        QCoro::Task<bool> quickCheck = m_models->isModelDownloaded(model, true);
        const bool present = co_await quickCheck;
        if (!mounted())
            co_return;
        AppLogger::info(QStringLiteral("Model \"%1\" downloaded: %2").arg(model, present ? "true" : "false"));

        QString path;
        if (present) {
            path = m_models->getModelPath(model);
            AppLogger::info(QStringLiteral("Using existing model: ") + path);
        } else {
            _publish(state().copyWith(QStringLiteral("Downloading model (%1)...").arg(model),
                                      Status::downloadingModel, {}, 0.0));
            AppLogger::info(QStringLiteral("Downloading model: ") + model);
            const std::optional<ModelInfo> info = m_models->modelInfo(model);
            // The size is 0 when the catalog lacks the model; the progress callback then adds no
            // figures.
            const auto figures = std::make_shared<DownloadFigures>(info ? info->sizeBytes : 0);
            const auto clock = std::make_shared<QElapsedTimer>();
            const auto countdown = std::make_shared<QTimer>();
            clock->start();
            // Converts the fraction to bytes for the figures: 0.25 of a 148,000,000-byte model is
            // 37,000,000 bytes. Any retry countdown stops, since progress is arriving again.
            const auto onProgress = [this, self, model, figures, clock, countdown, info](double progress) {
                countdown->stop();
                InitializationState next =
                    state().copyWith(QStringLiteral("Downloading model: ") + model, {}, {}, progress);
                if (info && info->sizeBytes > 0)
                    next.downloadDetail = figures->update(qint64(progress * double(info->sizeBytes)),
                                                          std::chrono::milliseconds(clock->elapsed()));
                _publish(next);
            };
            // Between attempts the screen counts down to the next one.
            m_models->setRetryListener([this, self, figures, clock,
                                        countdown](int nextAttempt, std::chrono::milliseconds pause) {
                // A new attempt restarts the figures and the clock, so its speed is measured from
                // its own start.
                figures->restart();
                clock->restart();
                const auto deadline = std::make_shared<QElapsedTimer>();
                deadline->start();
                const auto show = [this, nextAttempt, pause, deadline] {
                    // Seconds left are rounded up: a 4000 ms pause after 1200 ms gives
                    // (2800+999)/1000 = 3. The max with 1 keeps "0 s" from showing.
                    const qint64 left = (pause.count() - deadline->elapsed() + 999) / 1000;
                    InitializationState next = state();
                    next.downloadDetail = DownloadFigures::retryText(std::max<qint64>(1, left), nextAttempt,
                                                                     ModelManager::downloadAttempts);
                    _publish(next);
                };
                show();
                // The previous attempt's handler is disconnected first, so one tick never updates
                // two countdowns.
                countdown->disconnect();
                QObject::connect(countdown.get(), &QTimer::timeout, countdown.get(), show);
                countdown->start(1000);
            });
            // The listener goes with this download, however it ends.
            const RetryListenerScope scope{m_models, countdown};
            QCoro::Task<QString> download = m_models->downloadModel(model, onProgress);
            path = co_await download;
            if (!mounted())
                co_return;
            AppLogger::info(QStringLiteral("Model downloaded successfully: ") + path);
        }

        _publish(
            state().copyWith(QStringLiteral("Verifying model integrity"), Status::verifyingModel, {}, 0.0));
        AppLogger::info(QStringLiteral("Verifying model: ") + model);
        const auto onVerification = [this, self](double progress) {
            _publish(state().copyWith(QStringLiteral("Verifying model integrity"), {}, {}, progress));
        };
        QCoro::Task<bool> fullCheck = m_models->isModelDownloaded(model, false, onVerification);
        const bool intact = co_await fullCheck;
        if (!mounted())
            co_return;
        // A failed verification is thrown so that it takes the same error path as any other
        // failure.
        if (!intact)
            throw AppException(QStringLiteral("Model verification failed - integrity check failed"));
        // Without a recogniser the sequence ends ready once the file is verified.
        if (!m_whisper) {
            AppLogger::info(QStringLiteral("Model ready for the recogniser: ") + model);
            _publish(state().copyWith(QStringLiteral("Ready"), Status::ready, {}, 1.0));
            co_return;
        }

        _publish(
            state().copyWith(QStringLiteral("Initializing voice detection"), Status::loadingModel, {}, 0.5));
        // Voice detection is initialized before the model load, with the loading phase's progress
        // at half.
        QCoro::Task<> voiceDetection = m_voiceDetection->initialize();
        co_await voiceDetection;
        if (!mounted())
            co_return;

        _publish(state().copyWith(QStringLiteral("Initializing Quillet"), Status::loadingModel, {}, 1.0));
        QCoro::Task<bool> loading = m_whisper->loadModel(path);
        const bool loaded = co_await loading;
        if (!mounted())
            co_return;
        // A load that reports failure without throwing is turned into an error too.
        if (!loaded)
            throw AppException(QStringLiteral("Failed to load model into WhisperService"));
        _publish(state().copyWith(QStringLiteral("Ready"), Status::ready, {}, 1.0));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !mounted()) // a replaced notifier's failure is nobody's business
        co_return;
    // Publishes the error state, then rethrows so the awaiting caller sees the failure as well.
    const QString text = describeError(failure);
    AppLogger::error(QStringLiteral("Initialization failed"), text);
    _publish(state().copyWith(QStringLiteral("Error"), Status::error,
                              QStringLiteral("Failed to initialize: ") + text));
    std::rethrow_exception(failure);
}

QCoro::Task<> InitializationNotifier::retry()
{
    AppLogger::info(QStringLiteral("Retrying initialization"));
    // Resets to idle first, so initialize() passes its already-running check; the fresh state also
    // clears the error message and any detail.
    _publish(InitializationState{});
    QCoro::Task<> running = initialize();
    co_await running;
}
