#pragma once

#include "core/whisper/recognition_options.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <vector>

struct whisper_context;

// The binding to whisper.cpp through our bridge library, loaded at run time
// by path. Library loading is process-wide and thread-safe; every other
// operation is called on the worker that runs the recognition.
class WhisperFFI {
public:
    using FreeFunction = void (*)(whisper_context *);

    // Loads the bridge, whisper.cpp with it, and ggml's compute back-ends.
    // Throws UnsupportedError listing every path tried when it cannot be loaded.
    static void initialize();

    // What keeps the file at `path` from being a whole whisper model (cut
    // off, too few tensors, not a model at all); none when it is one.
    static std::optional<QString> modelFileProblem(const QString &path);
    // Null when the library could not open the model.
    static whisper_context *initFromFile(const QString &path);

    // Runs a recognition; returns the bridge's status (0: success). An empty
    // prompt or language is passed as none; no language means detection. When
    // `abort` is given and becomes true the run ends early with a non-zero status.
    static int transcribeExtended(whisper_context *context, const std::vector<float> &samples,
                                  const std::optional<QString> &initialPrompt,
                                  const std::optional<QString> &language, float temperature,
                                  const std::atomic<bool> *abort = nullptr, RecognitionOptions options = {});

    // A language detected from audio, and the model's probability for it.
    struct DetectedLanguage {
        QString code; // "en", "de", ...
        float probability = 0;
    };
    // Detects the language as whisper.cpp does, from the first 30 seconds with
    // the model's full encoder window; with `fitEncoder`, from the first
    // `detectionSeconds` with the encoder sized to them (a fraction of a full
    // pass, of unmeasured accuracy). None when the model cannot tell (too
    // little audio, a failed run).
    static std::optional<DetectedLanguage> detectLanguage(whisper_context *context,
                                                          const std::vector<float> &samples, bool fitEncoder);
    static constexpr int detectionSeconds = 3;

    // The last run's mean log-probability over its text tokens (0 without
    // any) and the highest no-speech probability among its segments.
    static double meanTextLogProbability(whisper_context *context);
    static double noSpeechProbability(whisper_context *context);

    // Encoder positions that cover `sampleCount` samples with a small margin,
    // at most the model's full window (1500). Each position is 20 ms of audio.
    static int encoderContextFor(qint64 sampleCount);

    // The last run's segments, times in milliseconds from the start of its
    // audio, texts trimmed (empty ones kept out). The times mean something
    // only for a run that decoded timestamps.
    static QList<TranscriptSegment> getSegments(whisper_context *context);

    static int getSegmentCount(whisper_context *context);
    static QString getSegmentText(whisper_context *context, int index);
    static QString getTranscribedText(whisper_context *context);
    static double calculateConfidence(whisper_context *context);
    static int getLanguageId(whisper_context *context);
    static QString getLanguageString(int id);
    static void free(whisper_context *context);
    static FreeFunction getFreeFunctionPointer();

    // The compute device ggml offers for recognitions: the first GPU when
    // there is one (whisper.cpp takes it), else the CPU. Loads the libraries
    // first; none when ggml lists no device.
    struct ComputeDevice {
        QString name;        // the backend's device name: "CPU", "Vulkan0", ...
        QString description; // e.g. the processor's model name
        bool onCpu = true;
    };
    static std::optional<ComputeDevice> recognitionDevice();

    // Where the bridge is looked for, in order: the installed program's
    // private library folder, <exe>/../lib (the build tree), then the
    // loader's own search by name. Never relative to the working folder,
    // which would let the current directory choose native code. whisper.cpp
    // comes with the bridge, through the bridge's run path.
    static QStringList bridgeLibraryPaths();

    // Opens the first path that loads; throws UnsupportedError "Failed to load
    // <name> from any known path.\nTried paths: <paths>\nLast error: <error>".
    static void *loadFirst(const QString &name, const QStringList &paths);
};
