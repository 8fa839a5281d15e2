/*
 * Binds to whisper.cpp at run time. The bridge library is opened with dlopen, and the functions
 * the program needs are resolved into one process-wide Library, filled once under a mutex. Every
 * call goes through lib(), which runs initialize first, so no explicit start-up call is needed and
 * a failed load is retried on the next call. The remaining functions wrap a context's life:
 * creating it, running transcription or language detection on 16 kHz samples, then reading the
 * last run's segments, tokens and probabilities back from the same context. A device query
 * additionally resolves ggml functions through the bridge handle.
 */
#include "whisper_ffi.h"

#include "shared/utils/app_exception.h"
#include "shared/utils/app_logger.h"

#include <ggml-backend.h>
#include <whisper.h>
#include <whisper_bridge.h>

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <dlfcn.h>
#include <mutex>

#include "core/whisper/cpu_topology.h"
#include "core/whisper/whisper_limits.h"

namespace {

// The functions the binding uses, resolved once for the whole process. The
// bridge is the one library opened by path; whisper.cpp and ggml are its
// dependencies, found through its run path, and their functions are looked up
// through its handle.
struct Library {
    // Kept after loading because recognitionDevice looks further functions up through it.
    void *bridge = nullptr;
    whisper_context *(*initFromFile)(const char *, whisper_context_params) = nullptr;
    whisper_context_params (*defaultContextParams)() = nullptr;
    void (*free)(whisper_context *) = nullptr;
    int (*nSegments)(whisper_context *) = nullptr;
    const char *(*segmentText)(whisper_context *, int) = nullptr;
    int (*nTokens)(whisper_context *, int) = nullptr;
    float (*tokenP)(whisper_context *, int, int) = nullptr;
    int (*langId)(whisper_context *) = nullptr;
    const char *(*langStr)(int) = nullptr;
    int64_t (*segmentT0)(whisper_context *, int) = nullptr;
    int64_t (*segmentT1)(whisper_context *, int) = nullptr;
    // Wraps a whole run, taking its settings in one options struct; the int result is handed
    // straight back to callers.
    int32_t (*transcribe)(whisper_context *, const float *, int32_t,
                          const whisper_bridge_run_options *) = nullptr;
    // Takes samples, sample count, thread count and encoder context, writes the winning
    // probability and returns a language id.
    int32_t (*detectLanguage)(whisper_context *, const float *, int32_t, int32_t, int32_t, float *) = nullptr;
    float (*noSpeechP)(whisper_context *, int) = nullptr;
    int (*tokenId)(whisper_context *, int, int) = nullptr;
    int (*tokenEot)(whisper_context *) = nullptr;
    // Returns 0 for a usable file; otherwise writes a message into the given buffer of the given
    // size.
    int32_t (*checkModelFile)(const char *, char *, size_t) = nullptr;
};

// The model's full encoder window (30 s) and the audio one position covers.
constexpr int fullEncoderContext = 1500;
constexpr int samplesPerEncoderPosition = 320; // two 10-ms mel frames at 16 kHz
// Positions added past the audio's end: the encoder sees a little of the
// silence it was trained to expect after speech, and the decoder's last
// timestamp has room.
constexpr int encoderContextMargin = 64;

// whisper.cpp's own chatter goes to the console at debug level, in our frame,
// instead of straight to standard error.
void forwardLibraryLog(ggml_log_level level, const char *text, void *)
{
    QString line = QString::fromUtf8(text).trimmed();
    // Blank fragments such as a lone newline produce no console line.
    if (line.isEmpty())
        return;
    // Only library errors are raised, and only to warnings. Every other level is logged as debug.
    AppLogger::logToConsole(level == GGML_LOG_LEVEL_ERROR ? LogLevel::warning : LogLevel::debug,
                            QStringLiteral("whisper.cpp: ") + line);
}

// Guards both library and loaded, and initialize holds it for the whole load.
std::mutex loadMutex;
Library library;
bool loaded = false;

// Throws before assigning, so target stays null when the symbol is missing.
template <typename Function>
void resolve(void *handle, const char *name, Function &target)
{
    void *symbol = dlsym(handle, name);
    if (!symbol)
        throw UnsupportedError(QStringLiteral("Missing native function %1").arg(QLatin1String(name)));
    target = reinterpret_cast<Function>(symbol);
}

// Each wrapper pays one mutex lock per call to guarantee the library is loaded.
const Library &lib()
{
    WhisperFFI::initialize();
    return library;
}

// Turns a null context into an ArgumentError instead of passing it to native code.
whisper_context *checked(whisper_context *context)
{
    if (!context)
        throw ArgumentError(QStringLiteral("Invalid whisper context: context is null"));
    return context;
}

QString executableFolder()
{
    // Without a QCoreApplication there is no executable folder, so only the bare file name is
    // tried.
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::applicationDirPath();
}

} // namespace

QStringList WhisperFFI::bridgeLibraryPaths()
{
    const QString fileName = QStringLiteral("libwhisper_bridge.so");
    QStringList paths;
    const QString folder = executableFolder();
    if (!folder.isEmpty()) {
        // Installed, the bridge and its whisper.cpp live in a folder of their own.
        paths.append(folder + QStringLiteral("/" QUILLET_PRIVATE_LIBDIR_FROM_BINDIR "/") + fileName);
        paths.append(folder + QStringLiteral("/../lib/") + fileName);
    }
    // A bare name leaves the search to dlopen's normal rules, such as the library path and the
    // system cache.
    paths.append(fileName);
    return paths;
}

void *WhisperFFI::loadFirst(const QString &name, const QStringList &paths)
{
    QString lastError = QStringLiteral("no path to try");
    for (const QString &path : paths) {
        // RTLD_NOW resolves every symbol at load time, so an incomplete library fails here rather
        // than on a later call. RTLD_LOCAL keeps its symbols out of the global namespace.
        if (void *handle = dlopen(path.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL))
            return handle;
        lastError = QString::fromLocal8Bit(dlerror());
    }
    // An empty list reaches here with the message "no path to try".
    throw UnsupportedError(
        QStringLiteral("Failed to load %1 from any known path.\nTried paths: %2\nLast error: %3")
            .arg(name, paths.join(QStringLiteral(", ")), lastError));
}

void WhisperFFI::initialize()
{
    std::lock_guard lock(loadMutex);
    if (loaded)
        return;
    // Everything is resolved into a local copy first. If any resolve throws, library stays
    // untouched and loaded stays false.
    Library candidate;
    candidate.bridge = loadFirst(QStringLiteral("libwhisper_bridge.so"), bridgeLibraryPaths());
    resolve(candidate.bridge, "whisper_init_from_file_with_params", candidate.initFromFile);
    resolve(candidate.bridge, "whisper_context_default_params", candidate.defaultContextParams);
    resolve(candidate.bridge, "whisper_free", candidate.free);
    resolve(candidate.bridge, "whisper_full_n_segments", candidate.nSegments);
    resolve(candidate.bridge, "whisper_full_get_segment_text", candidate.segmentText);
    resolve(candidate.bridge, "whisper_full_n_tokens", candidate.nTokens);
    resolve(candidate.bridge, "whisper_full_get_token_p", candidate.tokenP);
    resolve(candidate.bridge, "whisper_full_lang_id", candidate.langId);
    resolve(candidate.bridge, "whisper_lang_str", candidate.langStr);
    resolve(candidate.bridge, "whisper_full_get_segment_t0", candidate.segmentT0);
    resolve(candidate.bridge, "whisper_full_get_segment_t1", candidate.segmentT1);
    resolve(candidate.bridge, "whisper_full_get_segment_no_speech_prob", candidate.noSpeechP);
    resolve(candidate.bridge, "whisper_full_get_token_id", candidate.tokenId);
    resolve(candidate.bridge, "whisper_token_eot", candidate.tokenEot);
    resolve(candidate.bridge, "whisper_bridge_transcribe_with_options", candidate.transcribe);
    resolve(candidate.bridge, "whisper_bridge_detect_language", candidate.detectLanguage);
    resolve(candidate.bridge, "whisper_bridge_check_model_file", candidate.checkModelFile);
    void (*loadBackends)() = nullptr;
    resolve(candidate.bridge, "whisper_bridge_load_backends", loadBackends);
    void (*setLog)(ggml_log_callback, void *) = nullptr;
    resolve(candidate.bridge, "whisper_log_set", setLog);
    // The log hook is installed before the back-ends load, so messages emitted while loading
    // already take this route.
    setLog(forwardLibraryLog, nullptr);
    loadBackends();
    library = candidate;
    loaded = true;
}

std::optional<QString> WhisperFFI::modelFileProblem(const QString &path)
{
    // Zero-initialised, so the message is terminated even if the checker writes nothing.
    char problem[256] = {};
    // encodeName gives the path in the local file-system encoding the C call expects.
    const QByteArray local = QFile::encodeName(path);
    if (lib().checkModelFile(local.constData(), problem, sizeof problem) == 0)
        return std::nullopt;
    return QString::fromUtf8(problem);
}

// Returns whatever whisper.cpp returns, including null on failure. A context it returns is
// released through free().
whisper_context *WhisperFFI::initFromFile(const QString &path)
{
    const Library &l = lib();
    whisper_context_params params = l.defaultContextParams();
    params.use_gpu = true; // whisper.cpp falls back to the CPU when no GPU back-end is there
    // Flash attention stays on (whisper.cpp's default): on the CPU back-ends
    // a run without it takes about 40 % longer.
    params.flash_attn = true;
    // Device 0 is the first GPU that whisper.cpp sees.
    params.gpu_device = 0;
    // Token-level DTW timing is off, and the alignment-heads preset matches that.
    params.dtw_token_timestamps = false;
    params.dtw_aheads_preset = WHISPER_AHEADS_NONE;
    const QByteArray utf8 = path.toUtf8();
    return l.initFromFile(utf8.constData(), params);
}

// Preconditions: between 1 and WhisperLimits::maxSamplesPerRun samples and a non-null context,
// otherwise ArgumentError. Prompt and language are passed only when non-empty, and the abort flag
// is polled only when given.
int WhisperFFI::transcribeExtended(whisper_context *context, const std::vector<float> &samples,
                                   const std::optional<QString> &initialPrompt,
                                   const std::optional<QString> &language, float temperature,
                                   const std::atomic<bool> *abort, RecognitionOptions options)
{
    const auto count = static_cast<qint64>(samples.size());
    if (count == 0)
        throw ArgumentError(QStringLiteral("Audio buffer cannot be empty"));
    if (count > WhisperLimits::maxSamplesPerRun) {
        throw ArgumentError(
            QStringLiteral("Audio buffer too large: %1 samples (%2s) exceeds maximum of %3 samples "
                           "(%4s at 16kHz). For longer audio, split into clips or use streaming "
                           "transcription.")
                .arg(count)
                .arg(QString::number(double(count) / WhisperLimits::sampleRate, 'f', 1))
                .arg(WhisperLimits::maxSamplesPerRun)
                .arg(WhisperLimits::maxSamplesPerRun / WhisperLimits::sampleRate));
    }
    checked(context);
    // The byte arrays must outlive the native call, because run keeps raw pointers into them.
    const QByteArray prompt =
        initialPrompt && !initialPrompt->isEmpty() ? initialPrompt->toUtf8() : QByteArray();
    const QByteArray code = language && !language->isEmpty() ? language->toUtf8() : QByteArray();
    // A captureless lambda, so the unary + below converts it to the plain function pointer the C
    // struct needs.
    const auto aborted = [](void *flag) { return static_cast<const std::atomic<bool> *>(flag)->load(); };
    whisper_bridge_run_options run{};
    run.offset_ms = 0;
    run.n_threads = CpuTopology::recognitionThreads();
    run.initial_prompt = prompt.isEmpty() ? nullptr : prompt.constData();
    run.language = code.isEmpty() ? nullptr : code.constData();
    run.temperature = temperature;
    // A zero increment keeps the run at the single temperature given.
    run.temperature_increment = 0.0f;
    run.entropy_threshold = 2.4f;
    run.no_speech_threshold = 0.5f;
    run.suppress_non_speech = true;
    run.should_abort = abort ? +aborted : nullptr;
    run.user_data = const_cast<std::atomic<bool> *>(abort);
    // Zero leaves the encoder at its full window. Otherwise, 5 s of audio (80000 samples) gives
    // 250 positions plus 64, so 314.
    run.audio_ctx = options.fitEncoderToAudio ? encoderContextFor(count) : 0;
    run.timestamps = options.segmentTimes;
    return lib().transcribe(context, samples.data(), static_cast<int32_t>(count), &run);
}

std::optional<WhisperFFI::DetectedLanguage>
WhisperFFI::detectLanguage(whisper_context *context, const std::vector<float> &samples, bool fitEncoder)
{
    const Library &l = lib();
    // Only the first detectionSeconds of audio are used when fitting, otherwise the first 30 s.
    const qint64 seconds = fitEncoder ? detectionSeconds : 30;
    const auto count =
        static_cast<int32_t>(std::min<qint64>(qint64(samples.size()), seconds * WhisperLimits::sampleRate));
    float probability = 0.0f;
    const int id =
        l.detectLanguage(checked(context), samples.data(), count, CpuTopology::recognitionThreads(),
                         fitEncoder ? encoderContextFor(count) : 0, &probability);
    // A negative id or a null code from the library makes the result empty.
    const QString code = getLanguageString(id);
    if (code.isEmpty())
        return std::nullopt;
    return DetectedLanguage{code, probability};
}

double WhisperFFI::meanTextLogProbability(whisper_context *context)
{
    const Library &l = lib();
    const int endOfText = l.tokenEot(checked(context));
    double sum = 0.0;
    qint64 tokens = 0;
    for (int segment = 0, segments = l.nSegments(context); segment < segments; ++segment) {
        for (int token = 0, count = l.nTokens(context, segment); token < count; ++token) {
            // Ids at or above end-of-text are the model's special tokens, such as timestamps.
            if (l.tokenId(context, segment, token) >= endOfText) // special tokens say nothing of the text
                continue;
            // The floor at 1e-10 bounds each term at about -23.03. For tokens with p = 0.5 and
            // 0.25 the mean is (-0.693 - 1.386) / 2, about -1.04.
            sum += std::log(std::max(1e-10, double(l.tokenP(context, segment, token))));
            ++tokens;
        }
    }
    // With no text tokens the result is 0.0, the same value a perfectly certain run would give.
    return tokens == 0 ? 0.0 : sum / double(tokens);
}

double WhisperFFI::noSpeechProbability(whisper_context *context)
{
    const Library &l = lib();
    double highest = 0.0;
    // Takes the highest value over all segments; no segments gives 0.0.
    for (int segment = 0, segments = l.nSegments(checked(context)); segment < segments; ++segment)
        highest = std::max(highest, double(l.noSpeechP(context, segment)));
    return highest;
}

int WhisperFFI::encoderContextFor(qint64 sampleCount)
{
    // Rounds up: 16000 samples (1 s) gives 50 positions, then 114 with the margin. Zero samples
    // still gives 64, and 480000 samples gives 1564, clamped to 1500.
    const qint64 covering = (sampleCount + samplesPerEncoderPosition - 1) / samplesPerEncoderPosition;
    return int(std::clamp<qint64>(covering + encoderContextMargin, 1, fullEncoderContext));
}

QList<TranscriptSegment> WhisperFFI::getSegments(whisper_context *context)
{
    const Library &l = lib();
    const int count = l.nSegments(checked(context));
    QList<TranscriptSegment> segments;
    segments.reserve(count);
    // Segments that trim to nothing are dropped, so indices in the result can differ from the
    // context's own segment indices.
    for (int i = 0; i < count; ++i) {
        const QString text = getSegmentText(context, i).trimmed();
        if (text.isEmpty())
            continue;
        // whisper.cpp counts in hundredths of a second.
        segments.append(TranscriptSegment{std::chrono::milliseconds(l.segmentT0(context, i) * 10),
                                          std::chrono::milliseconds(l.segmentT1(context, i) * 10), text});
    }
    return segments;
}

int WhisperFFI::getSegmentCount(whisper_context *context)
{
    return lib().nSegments(checked(context));
}

QString WhisperFFI::getSegmentText(whisper_context *context, int index)
{
    const char *text = lib().segmentText(checked(context), index);
    return text ? QString::fromUtf8(text) : QString();
}

QString WhisperFFI::getTranscribedText(whisper_context *context)
{
    const int count = getSegmentCount(context);
    if (count == 0) {
        AppLogger::logToConsole(LogLevel::warning, QStringLiteral("The recognition produced no segments"));
        return {};
    }
    QString text;
    // Segment texts are joined exactly as whisper.cpp returns them, with no separator, and only
    // the whole is trimmed.
    for (int i = 0; i < count; ++i)
        text += getSegmentText(context, i);
    return text.trimmed();
}

// The plain mean of raw token probabilities over every token, special tokens included, unlike
// meanTextLogProbability. No tokens gives 0.0.
double WhisperFFI::calculateConfidence(whisper_context *context)
{
    const Library &l = lib();
    double sum = 0.0;
    qint64 tokens = 0;
    const int segments = l.nSegments(checked(context));
    for (int segment = 0; segment < segments; ++segment) {
        const int count = l.nTokens(context, segment);
        for (int token = 0; token < count; ++token) {
            sum += static_cast<double>(l.tokenP(context, segment, token));
            ++tokens;
        }
    }
    return tokens == 0 ? 0.0 : sum / static_cast<double>(tokens);
}

int WhisperFFI::getLanguageId(whisper_context *context)
{
    return lib().langId(checked(context));
}

QString WhisperFFI::getLanguageString(int id)
{
    // A negative id returns empty without calling into the library.
    if (id < 0)
        return {};
    const char *code = lib().langStr(id);
    return code ? QString::fromUtf8(code) : QString();
}

void WhisperFFI::free(whisper_context *context)
{
    if (context)
        lib().free(context);
}

// Hands out the library's own function, which skips the null check that free() performs.
WhisperFFI::FreeFunction WhisperFFI::getFreeFunctionPointer()
{
    return lib().free;
}

std::optional<WhisperFFI::ComputeDevice> WhisperFFI::recognitionDevice()
{
    const Library &l = lib();
    // These ggml functions are resolved again on every call rather than kept in Library.
    size_t (*count)() = nullptr;
    ggml_backend_dev_t (*device)(size_t) = nullptr;
    const char *(*name)(ggml_backend_dev_t) = nullptr;
    const char *(*description)(ggml_backend_dev_t) = nullptr;
    // The enum shares its name with the function that reports it.
    enum ggml_backend_dev_type (*type)(ggml_backend_dev_t) = nullptr;
    resolve(l.bridge, "ggml_backend_dev_count", count);
    resolve(l.bridge, "ggml_backend_dev_get", device);
    resolve(l.bridge, "ggml_backend_dev_name", name);
    resolve(l.bridge, "ggml_backend_dev_description", description);
    resolve(l.bridge, "ggml_backend_dev_type", type);
    std::optional<ComputeDevice> cpu;
    // Devices are checked in enumeration order. The first GPU or integrated GPU wins at once, and
    // the first CPU device is kept as the fallback.
    for (size_t i = 0; i < count(); ++i) {
        ggml_backend_dev_t candidate = device(i);
        const enum ggml_backend_dev_type kind = type(candidate);
        ComputeDevice found{QString::fromUtf8(name(candidate)),
                            QString::fromUtf8(description(candidate)).trimmed(),
                            kind == GGML_BACKEND_DEVICE_TYPE_CPU};
        if (kind == GGML_BACKEND_DEVICE_TYPE_GPU || kind == GGML_BACKEND_DEVICE_TYPE_IGPU)
            return found;
        if (found.onCpu && !cpu)
            cpu = found;
    }
    // Empty only when no device is a GPU, an integrated GPU or a CPU.
    return cpu;
}
