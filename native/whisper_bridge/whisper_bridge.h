#pragma once

// Quillet's bridge over whisper.cpp: one complete recognition on a context,
// with the parameters the application chooses. The results stay in the
// context, where whisper.cpp's own accessors (segments, tokens, language) read
// them.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct whisper_context;

// Status codes besides whisper_full's own (0 is success).
enum {
    WHISPER_BRIDGE_NULL_CONTEXT = -100,
    WHISPER_BRIDGE_NO_SAMPLES = -101,
    WHISPER_BRIDGE_BAD_ARGUMENT = -102,
};

// Runs a recognition of `n_samples` 32-bit samples (16 kHz mono, -1..1).
//
//   offset_ms              where in the samples to start, in milliseconds
//                          (the application passes 0)
//   n_threads              worker threads for the run (<= 0: one)
//   initial_prompt         text that primes the decoder, or NULL for none
//   language               language code ("en", "de", ...), or NULL to
//                          detect the language (whisper.cpp itself would
//                          assume English)
//   temperature            sampling temperature of this run (0: greedy)
//   temperature_increment  whisper.cpp's own fallback step to higher
//                          temperatures; 0 turns it off, because the
//                          application retries with rising temperatures itself
//   entropy_threshold      a decode whose token entropy is below this counts
//                          as a repetition loop (2.4)
//   no_speech_threshold    above this no-speech probability a window whose
//                          decode is also unlikely is taken as silence (0.5)
//   suppress_non_speech    suppress non-speech tokens (music notes, bracketed
//                          sound descriptions) while decoding
//
// Timestamps are not produced: dictation needs the text only. Returns 0 on
// success, whisper_full's error code, or one of the codes above.
int32_t whisper_bridge_transcribe_extended(struct whisper_context *ctx, const float *samples,
                                           int32_t n_samples, int32_t offset_ms, int32_t n_threads,
                                           const char *initial_prompt, const char *language,
                                           float temperature, float temperature_increment,
                                           float entropy_threshold, float no_speech_threshold,
                                           bool suppress_non_speech);

// Asked between steps of a run; returning true ends the run early, and the
// run then returns a non-zero status. Called on the recognition's threads.
typedef bool (*whisper_bridge_should_abort)(void *user_data);

// The same run, ended early when `should_abort` (may be NULL) returns true:
// used when the application quits or is asked to stop during a recognition.
int32_t whisper_bridge_transcribe_abortable(struct whisper_context *ctx, const float *samples,
                                            int32_t n_samples, int32_t offset_ms, int32_t n_threads,
                                            const char *initial_prompt, const char *language,
                                            float temperature, float temperature_increment,
                                            float entropy_threshold, float no_speech_threshold,
                                            bool suppress_non_speech,
                                            whisper_bridge_should_abort should_abort, void *user_data);

// Everything a run can be given; whisper_bridge_transcribe_with_options takes
// it whole, so that new settings do not lengthen the argument list again.
struct whisper_bridge_run_options {
    int32_t offset_ms; // as above
    int32_t n_threads;
    const char *initial_prompt;
    const char *language;
    float temperature;
    float temperature_increment;
    float entropy_threshold;
    float no_speech_threshold;
    bool suppress_non_speech;
    whisper_bridge_should_abort should_abort; // may be NULL
    void *user_data;
    // Encoder positions to run (each covers 20 ms of audio); 0 runs the
    // model's full 30-second window. A short window saves encoder work on
    // short audio; audio past it is not heard, so callers size it to cover
    // all of theirs.
    int32_t audio_ctx;
    // Decode timestamps, so that the segments carry their own start and end;
    // without them a window is one segment spanning the whole window.
    bool timestamps;
};

// The run with every option; the two functions above are this with
// audio_ctx 0 and no timestamps.
int32_t whisper_bridge_transcribe_with_options(struct whisper_context *ctx, const float *samples,
                                               int32_t n_samples,
                                               const struct whisper_bridge_run_options *options);

// Detects the spoken language from `n_samples` samples (at least 0.1 s; the
// caller passes the first few seconds of its audio), running the encoder over
// `audio_ctx` positions only (0: the model's full window), so that detection
// costs a fraction of a full encoder pass. Returns the language's id
// (whisper_lang_str names it) and writes its probability to `probability`
// (may be NULL); a negative value when detection failed or the arguments are
// unusable. The model's own detection inside a run would encode the full
// window whatever the run's audio_ctx.
int32_t whisper_bridge_detect_language(struct whisper_context *ctx, const float *samples, int32_t n_samples,
                                       int32_t n_threads, int32_t audio_ctx, float *probability);

// Loads ggml's compute back-ends (its CPU variants are plug-ins), once per
// process, before any model is opened: without them opening one aborts the
// process. They are looked for beside the ggml library this bridge runs on,
// where a private build keeps them; ggml's own search (the folder it was built
// for, the executable's) is the fallback when none is there.
void whisper_bridge_load_backends(void);

// Whether the file at `path` is a whole ggml whisper model, checked before
// whisper.cpp reads it: whisper.cpp aborts the process on some truncated
// files, and loads one cut at a tensor boundary, or holding no tensors, as if
// it were whole. The header's values must be plausible, every section and
// tensor must lie inside the file, with a type and shape ggml knows, and the
// tensors must be as many as the header's layers call for. Returns 0 for a
// whole model; otherwise a positive value, with a line saying what is wrong
// written to `problem` (up to `problem_size` bytes, may be NULL).
int32_t whisper_bridge_check_model_file(const char *path, char *problem, size_t problem_size);

#ifdef __cplusplus
}
#endif
