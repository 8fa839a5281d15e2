/*
 * Runs whisper.cpp recognition off the calling thread and reports results or WhisperException
 * failures back on it. loadModel checks the model file and opens the context on pool workers;
 * transcribeWithOptions turns PCM16 bytes into floats and queues runRecognition on a single-thread
 * pool behind m_runLock, so runs happen one at a time. The context, the abort flag and the
 * language memory are shared pointers copied into each run, and each worker returns only a plain
 * RunOutcome. unloadModel takes the same lock, so it waits for every earlier run before freeing
 * the model.
 */
#include "whisper_service_macos.h"

#include "core/whisper/ffi/whisper_ffi.h"
#include "core/whisper/language_memory.h"
#include "core/whisper/whisper_limits.h"
#include "features/settings/models/settings_state.h"
#include "shared/utils/log_text.h"

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QtConcurrent>
#include <QtEndian>

namespace {

// What a recognition worker hands back: plain values only.
struct RunOutcome {
    // When set, the run failed and the other fields keep their defaults.
    std::optional<QString> error;
    QString text;
    double confidence = 0.0;
    QString detectedLanguage;
    QList<TranscriptSegment> segments;
    // How the language of a run without one was chosen, for the log.
    QString languageChoice;
};

const QString abortedMessage = QStringLiteral("Transcription aborted");

// Detects the language on the first seconds and remembers it when likely.
std::optional<QString> detectLanguage(whisper_context *context, const std::vector<float> &samples,
                                      const RecognitionOptions &options, LanguageMemory &languages,
                                      QString &choice)
{
    const std::optional<WhisperFFI::DetectedLanguage> found =
        WhisperFFI::detectLanguage(context, samples, options.fitEncoderToAudio);
    // A failed detection clears the memory so the next run detects again, and none leaves the
    // language to the model.
    if (!found) {
        languages.forget();
        choice = QStringLiteral("left to the model");
        return std::nullopt;
    }
    languages.remember(found->code, found->probability);
    choice =
        QStringLiteral("detected %1 (p = %2)").arg(found->code, QString::number(found->probability, 'f', 2));
    return found->code;
}

// Runs on the recognition thread; every std::exception becomes outcome.error, so nothing is thrown
// across the QFuture. The copied context pointer keeps the model alive until the run ends.
RunOutcome runRecognition(std::shared_ptr<whisper_context> context, std::vector<float> samples,
                          std::optional<QString> prompt, std::optional<QString> language, float temperature,
                          std::shared_ptr<std::atomic<bool>> aborting, RecognitionOptions options,
                          std::shared_ptr<LanguageMemory> languages)
{
    RunOutcome outcome;
    try {
        std::optional<QString> runLanguage = language;
        std::optional<QString> remembered;
        // An explicit language is used as given; otherwise a remembered language is reused, and
        // only when there is none is the language detected.
        if (!language) {
            remembered = languages->reusable();
            if (remembered)
                outcome.languageChoice = QStringLiteral("reused ") + *remembered;
            else
                runLanguage =
                    detectLanguage(context.get(), samples, options, *languages, outcome.languageChoice);
            if (remembered)
                runLanguage = remembered;
        }
        int status = WhisperFFI::transcribeExtended(context.get(), samples, prompt, runLanguage, temperature,
                                                    aborting.get(), options);
        // Only a successful, unaborted run on a reused language is checked, against figures from
        // its own text, log probability and no-speech probability.
        if (remembered && status == 0 && !aborting->load()) {
            const QString text = WhisperFFI::getTranscribedText(context.get());
            const LanguageMemory::RunFigures figures{!text.isEmpty(),
                                                     WhisperFFI::meanTextLogProbability(context.get()),
                                                     WhisperFFI::noSpeechProbability(context.get())};
            if (LanguageMemory::doubts(figures)) {
                QString check;
                // This detection also updates the memory, remembering or forgetting as
                // detectLanguage does.
                const std::optional<QString> detected =
                    detectLanguage(context.get(), samples, options, *languages, check);
                outcome.languageChoice +=
                    QStringLiteral(", doubted (log p %1, no speech %2), %3")
                        .arg(QString::number(figures.meanLogProbability, 'f', 2),
                             QString::number(figures.noSpeechProbability, 'f', 2), check);
                // The run is repeated only when detection disagrees; a failed detection gives
                // none, which differs from the remembered language, so the repeat leaves the
                // language to the model.
                if (detected != remembered)
                    status = WhisperFFI::transcribeExtended(context.get(), samples, prompt, detected,
                                                            temperature, aborting.get(), options);
            }
        }
        // Checked before the status, so an aborted run reports the abort message whatever status
        // it returned.
        if (aborting->load()) {
            outcome.error = WhisperException(abortedMessage).toString();
            return outcome;
        }
        if (status != 0) {
            outcome.error =
                WhisperException(QStringLiteral("Transcription failed with error code: %1").arg(status))
                    .toString();
            return outcome;
        }
        outcome.text = WhisperFFI::getTranscribedText(context.get());
        // Empty text gets confidence 0 without asking the model. An untimed segment ends at
        // samples × 1000 / sampleRate in integer milliseconds, so a partial millisecond is
        // dropped.
        outcome.confidence = outcome.text.isEmpty() ? 0.0 : WhisperFFI::calculateConfidence(context.get());
        // Untimed runs leave whisper.cpp's segment times meaningless (even
        // negative): their text then spans the audio they came from.
        if (options.segmentTimes)
            outcome.segments = WhisperFFI::getSegments(context.get());
        else if (!outcome.text.isEmpty())
            outcome.segments = {TranscriptSegment{
                std::chrono::milliseconds(0),
                std::chrono::milliseconds(qint64(samples.size()) * 1000 / WhisperLimits::sampleRate),
                outcome.text}};
        // A negative id means no language is known; detectedLanguage stays empty and the caller
        // falls back.
        const int id = WhisperFFI::getLanguageId(context.get());
        if (id >= 0)
            outcome.detectedLanguage = WhisperFFI::getLanguageString(id);
    } catch (const std::exception &error) {
        outcome.error = *LoggedError(error).text();
    }
    return outcome;
}

} // namespace

std::vector<float> WhisperServiceMacOS::toSamples(const QByteArray &pcm)
{
    // A trailing odd byte is ignored.
    const qsizetype count = pcm.size() / 2;
    std::vector<float> samples(static_cast<size_t>(count));
    const auto *bytes = reinterpret_cast<const uchar *>(pcm.constData());
    for (qsizetype i = 0; i < count; ++i)
        samples[size_t(i)] = float(qFromLittleEndian<qint16>(bytes + 2 * i)) / 32767.0f;
    return samples;
}

WhisperServiceMacOS::WhisperServiceMacOS()
    : m_languages(std::make_shared<LanguageMemory>())
{
    // One recognition thread, and an expiry of -1 keeps it alive when idle instead of retiring it.
    m_recognitionThread.setMaxThreadCount(1);
    m_recognitionThread.setExpiryTimeout(-1);
}

QCoro::Task<bool> WhisperServiceMacOS::loadModel(QString path)
{
    // Holds the service alive across suspensions; the object must be owned by a shared_ptr.
    const auto self = shared_from_this();
    // Thrown before any suspension, so two overlapping loads cannot both proceed.
    if (m_loading)
        throw WhisperException(QStringLiteral("Model is already being loaded"));
    // The same path returns true without reloading and leaves the abort flag as it is.
    if (m_context && m_modelPath == path) {
        m_log.info(QStringLiteral("Model already loaded: ") + path);
        co_return true;
    }
    // The old model is unloaded first, which waits for queued runs; if the new load fails, no
    // model remains.
    if (m_context)
        co_await unloadModel();

    m_loading = true;
    m_log.info(QStringLiteral("Loading Whisper model: ") + path);
    QElapsedTimer clock;
    clock.start();
    // Failures are collected and thrown after the handler: g++ 12 loses an
    // exception thrown from inside a catch block of a coroutine.
    std::optional<QString> failure;
    // Kept apart from failure so that an incomplete file gets its own message.
    std::optional<QString> incomplete;
    try {
        WhisperFFI::initialize(); // a missing library fails here, not on a worker
        // whisper.cpp aborts on some cut-off files and runs others as if whole:
        // the file is checked first. The future is made in a statement of its
        // own: g++ 12 destroys the coroutine's parameters when a lambda inside
        // a co_await captures them.
        QFuture<std::optional<QString>> checking = QtConcurrent::run(&WhisperFFI::modelFileProblem, path);
        incomplete = co_await checking;
        if (incomplete) {
            failure = *incomplete;
        } else {
            QFuture<whisper_context *> opening = QtConcurrent::run(&WhisperFFI::initFromFile, path);
            whisper_context *opened = co_await opening;
            // A null context from initFromFile means the load failed.
            if (opened) {
                m_context = Context(opened, [](whisper_context *context) { WhisperFFI::free(context); });
                m_modelPath = path;
                // Clearing the abort flag here lets runs on the new model proceed.
                m_aborting->store(false);
                m_languages->forget(); // what one model detected says nothing of another
            } else {
                failure = WhisperException(QStringLiteral("Failed to load model: ") + path).toString();
            }
        }
    } catch (const std::exception &error) {
        failure = *LoggedError(error).text();
    }
    if (failure) {
        m_log.error(QStringLiteral("Model loading failed"), *failure);
        m_context.reset();
        m_modelPath.reset();
        m_loading = false;
        if (incomplete)
            throw WhisperException(QStringLiteral("Not a complete whisper model: ") + path, *incomplete);
        throw WhisperException(QStringLiteral("Model loading failed"), *failure);
    }
    m_log.info(QStringLiteral("Model loaded successfully in %1ms: %2").arg(clock.elapsed()).arg(path));
    m_loading = false;
    co_return true;
}

QCoro::Task<> WhisperServiceMacOS::unloadModel()
{
    // Returns at once without taking the lock when no model is loaded.
    if (!m_context)
        co_return;
    const auto self = shared_from_this();
    m_log.info(QStringLiteral("Unloading Whisper model: ") + m_modelPath.value_or(QString()));
    // Behind the running and the queued recognitions: none of them may find
    // its model freed under it.
    AsyncMutex::Guard turn = co_await m_runLock.lock();
    // Cleared before the free, so runs still waiting on the lock see no model and throw at their
    // re-check.
    Context context = std::exchange(m_context, nullptr);
    m_modelPath.reset();
    try {
        QFuture<void> freeing =
            QtConcurrent::run([context = std::move(context)]() mutable { context.reset(); });
        // A failed free is only logged; the model counts as unloaded either way.
        co_await freeing;
    } catch (const std::exception &error) {
        m_log.error(QStringLiteral("Failed to free the model"), error);
    }
}

void WhisperServiceMacOS::abortRecognitions()
{
    m_log.info(QStringLiteral("Aborting recognitions"));
    // The flag stays set: the running recognition sees it through its shared pointer, queued and
    // later runs throw on it, and only a loadModel that opens a new context clears it.
    m_aborting->store(true);
}

QCoro::Task<> WhisperServiceMacOS::dispose()
{
    co_await unloadModel();
}

QCoro::Task<TranscriptionResult> WhisperServiceMacOS::transcribe(QByteArray audioData,
                                                                 std::optional<QString> initialPrompt,
                                                                 std::optional<QString> language,
                                                                 double temperature)
{
    // Default RecognitionOptions.
    return transcribeWithOptions(std::move(audioData), std::move(initialPrompt), std::move(language),
                                 temperature, RecognitionOptions{});
}

QCoro::Task<TranscriptionResult>
WhisperServiceMacOS::transcribeWithOptions(QByteArray audioData, std::optional<QString> initialPrompt,
                                           std::optional<QString> language, double temperature,
                                           RecognitionOptions options)
{
    // Both checks run before the lock, so a call without a model fails without queueing.
    if (audioData.isEmpty())
        throw WhisperException(QStringLiteral("Audio buffer is empty"));
    if (!m_context)
        throw WhisperException(QStringLiteral("No model loaded. Call loadModel() first."));
    const auto self = shared_from_this();

    AsyncMutex::Guard turn = co_await m_runLock.lock();
    if (!m_context) // unloaded while this run waited
        throw WhisperException(QStringLiteral("No model loaded. Call loadModel() first."));
    if (m_aborting->load())
        throw WhisperException(QStringLiteral("Transcription failed"),
                               WhisperException(abortedMessage).toString());

    // "auto" means no language: "auto" gives none, "de" stays "de".
    const std::optional<QString> runLanguage =
        language && *language != QLatin1String("auto") ? language : std::nullopt;
    m_log.debug(QStringLiteral("Starting transcription (%1 bytes, language: %2, prompt: %3, temp: %4)")
                    .arg(audioData.size())
                    .arg(runLanguage.value_or(QStringLiteral("auto-detect")),
                         initialPrompt ? QStringLiteral("%1 chars").arg(initialPrompt->size())
                                       : QStringLiteral("none"),
                         formatReal(temperature)));
    QElapsedTimer clock;
    // Timing starts after the lock, so time spent waiting behind earlier runs is not counted in
    // the result's duration.
    clock.start();
    std::optional<QString> failure;
    std::optional<TranscriptionResult> result;
    try {
        std::vector<float> samples = toSamples(audioData);
        const auto sampleCount = static_cast<qint64>(samples.size());
        // Arguments are copied into the task, which runs only on m_recognitionThread.
        QFuture<RunOutcome> running = QtConcurrent::run(
            &m_recognitionThread, runRecognition, m_context, std::move(samples), initialPrompt, runLanguage,
            static_cast<float>(temperature), m_aborting, options, m_languages);
        const RunOutcome outcome = co_await running;
        if (!outcome.languageChoice.isEmpty())
            m_log.info(QStringLiteral("Language: ") + outcome.languageChoice);
        if (outcome.error) {
            failure = *outcome.error;
        } else {
            // Detected language first, then the requested one, then "en".
            const QString resultLanguage = !outcome.detectedLanguage.isEmpty()
                                               ? outcome.detectedLanguage
                                               : runLanguage.value_or(QStringLiteral("en"));
            result = TranscriptionResult{outcome.text, outcome.confidence, clock.elapsed(), resultLanguage,
                                         outcome.segments};
            if (result->text.isEmpty()) {
                m_log.warning(
                    QStringLiteral("Transcription returned empty text. Audio samples: %1, Duration: %2s")
                        .arg(sampleCount)
                        .arg(QString::number(double(sampleCount) / WhisperLimits::sampleRate, 'f', 2)));
            }
            m_log.info(QStringLiteral("Transcription completed in %1ms: %2")
                           .arg(result->duration)
                           .arg(LogText::quoted(result->text)));
        }
    } catch (const std::exception &error) {
        failure = *LoggedError(error).text();
    }
    if (failure) {
        m_log.error(QStringLiteral("Transcription failed"), *failure);
        throw WhisperException(QStringLiteral("Transcription failed"), *failure);
    }
    // Reached only without a failure, and then result was set.
    co_return *result;
}
