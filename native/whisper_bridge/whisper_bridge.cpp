/*
 * Turns the application's settings into whisper.cpp run parameters and runs whisper_full on a
 * context. The positional entry points build a whisper_bridge_run_options and forward to
 * whisper_bridge_transcribe_with_options, which checks its arguments, fills whisper_full_params
 * and wires an optional abort check into two whisper.cpp callbacks. Language detection runs a
 * cut-short whisper_full to set the context's window, then asks whisper_lang_auto_detect. Back-end
 * loading happens once per process through a static once_flag.
 */
#include "whisper_bridge.h"

#include <ggml-backend.h>
#include <whisper.h>

#include <dlfcn.h>

#include <cmath>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

int32_t whisper_bridge_transcribe_extended(struct whisper_context *ctx, const float *samples,
                                           int32_t n_samples, int32_t offset_ms, int32_t n_threads,
                                           const char *initial_prompt, const char *language,
                                           float temperature, float temperature_increment,
                                           float entropy_threshold, float no_speech_threshold,
                                           bool suppress_non_speech)
{
    return whisper_bridge_transcribe_abortable(
        ctx, samples, n_samples, offset_ms, n_threads, initial_prompt, language, temperature,
        temperature_increment, entropy_threshold, no_speech_threshold, suppress_non_speech, nullptr, nullptr);
}

namespace {

// whisper.cpp asks the encoder callback "go on?" and the abort callback "stop?".
bool goOnUnlessAborted(whisper_context *, whisper_state *, void *user_data)
{
    // user_data is the pair built in whisper_bridge_transcribe_with_options, which stays on that
    // function's stack for the whole whisper_full call.
    const auto *check = static_cast<const std::pair<whisper_bridge_should_abort, void *> *>(user_data);
    return !check->first(check->second);
}

} // namespace

int32_t whisper_bridge_transcribe_abortable(struct whisper_context *ctx, const float *samples,
                                            int32_t n_samples, int32_t offset_ms, int32_t n_threads,
                                            const char *initial_prompt, const char *language,
                                            float temperature, float temperature_increment,
                                            float entropy_threshold, float no_speech_threshold,
                                            bool suppress_non_speech,
                                            whisper_bridge_should_abort should_abort, void *user_data)
{
    // Value-initialised, so audio_ctx is 0 (the full window) and timestamps false for these
    // callers.
    whisper_bridge_run_options options{};
    options.offset_ms = offset_ms;
    options.n_threads = n_threads;
    options.initial_prompt = initial_prompt;
    options.language = language;
    options.temperature = temperature;
    options.temperature_increment = temperature_increment;
    options.entropy_threshold = entropy_threshold;
    options.no_speech_threshold = no_speech_threshold;
    options.suppress_non_speech = suppress_non_speech;
    options.should_abort = should_abort;
    options.user_data = user_data;
    return whisper_bridge_transcribe_with_options(ctx, samples, n_samples, &options);
}

int32_t whisper_bridge_transcribe_with_options(struct whisper_context *ctx, const float *samples,
                                               int32_t n_samples, const whisper_bridge_run_options *options)
{
    if (!ctx)
        return WHISPER_BRIDGE_NULL_CONTEXT;
    if (!samples || n_samples <= 0)
        return WHISPER_BRIDGE_NO_SAMPLES;
    // The context is checked first because whisper_model_n_audio_ctx reads it; an audio_ctx above
    // the model's window, a negative offset or a non-finite temperature is rejected before
    // whisper.cpp sees it.
    if (!options || options->offset_ms < 0 || !std::isfinite(options->temperature) ||
        !std::isfinite(options->temperature_increment) || options->audio_ctx < 0 ||
        options->audio_ctx > whisper_model_n_audio_ctx(ctx))
        return WHISPER_BRIDGE_BAD_ARGUMENT;

    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    // A thread count of zero or below becomes one.
    params.n_threads = options->n_threads > 0 ? options->n_threads : 1;
    params.offset_ms = options->offset_ms;
    params.translate = false;
    params.no_context = true; // each run stands alone: runs are separate dictations or chunks
    params.no_timestamps = !options->timestamps;
    params.print_special = false;
    params.print_progress = false;
    params.print_realtime = false;
    params.print_timestamps = false;
    const char *prompt = options->initial_prompt;
    // An empty prompt is passed as none.
    params.initial_prompt = prompt && *prompt ? prompt : nullptr;
    // Null and empty both become "auto", so the run detects the language itself.
    params.language = options->language && *options->language ? options->language : "auto";
    params.detect_language = false; // true would only detect, not transcribe
    params.temperature = options->temperature;
    params.temperature_inc = options->temperature_increment;
    params.entropy_thold = options->entropy_threshold;
    params.no_speech_thold = options->no_speech_threshold;
    params.suppress_nst = options->suppress_non_speech;
    params.audio_ctx = options->audio_ctx;
    // Checked before each encoder pass and inside every graph computation, so
    // that even a long encoder pass ends within a fraction of a second.
    std::pair<whisper_bridge_should_abort, void *> check{options->should_abort, options->user_data};
    // Without an abort function neither callback is set, so `check` goes unused.
    if (options->should_abort) {
        params.abort_callback = options->should_abort;
        params.abort_callback_user_data = options->user_data;
        params.encoder_begin_callback = goOnUnlessAborted;
        params.encoder_begin_callback_user_data = &check;
    }
    // whisper_full's own status is returned unchanged; the results stay in ctx for whisper.cpp's
    // accessors.
    return whisper_full(ctx, params, samples, n_samples);
}

int32_t whisper_bridge_detect_language(struct whisper_context *ctx, const float *samples, int32_t n_samples,
                                       int32_t n_threads, int32_t audio_ctx, float *probability)
{
    if (!ctx)
        return WHISPER_BRIDGE_NULL_CONTEXT;
    // whisper_full ignores less than 0.1 s (ten mel frames) before it sets the window.
    constexpr int32_t shortest = WHISPER_SAMPLE_RATE / 10;
    // At 16 kHz the shortest accepted input is 1600 samples.
    if (!samples || n_samples < shortest)
        return WHISPER_BRIDGE_NO_SAMPLES;
    if (audio_ctx < 0 || audio_ctx > whisper_model_n_audio_ctx(ctx))
        return WHISPER_BRIDGE_BAD_ARGUMENT;
    const int threads = n_threads > 0 ? n_threads : 1;

    // whisper_lang_auto_detect encodes with the window of the context's last
    // run, and only whisper_full sets that window. This run computes the
    // samples' mel spectrogram and sets the window, then stops before its
    // first encoder pass: with a fixed language it detects nothing, and a
    // duration of ten frames leaves its loop no audio to encode.
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = threads;
    // A fixed language keeps this run from detecting the language itself before it stops.
    params.language = "en";
    params.detect_language = false;
    params.no_context = true;
    params.no_timestamps = true;
    params.print_special = params.print_progress = params.print_realtime = params.print_timestamps = false;
    params.duration_ms = 100;
    params.audio_ctx = audio_ctx;
    // A non-zero status from the preparing run is returned as it is, before any detection.
    if (const int status = whisper_full(ctx, params, samples, n_samples); status != 0)
        return status;

    // One slot for each language id from 0 to the largest, so any id the detection returns indexes
    // into it.
    std::vector<float> probabilities(size_t(whisper_lang_max_id()) + 1, 0.0f);
    // Offset 0 encodes from the start of the mel spectrogram the preparing run computed.
    const int id = whisper_lang_auto_detect(ctx, 0, threads, probabilities.data());
    if (id < 0)
        return id;
    if (probability)
        *probability = probabilities[size_t(id)];
    return id;
}

void whisper_bridge_load_backends(void)
{
    // call_once makes repeated and concurrent calls load the back-ends a single time.
    static std::once_flag once;
    std::call_once(once, [] {
        Dl_info info{};
        // dladdr names the shared object that defines ggml_backend_load_all_from_path; its folder
        // is that path up to the last slash, so /opt/q/lib/libggml.so gives /opt/q/lib.
        if (dladdr(reinterpret_cast<void *>(&ggml_backend_load_all_from_path), &info) != 0 &&
            info.dli_fname) {
            const std::string library = info.dli_fname;
            const size_t slash = library.find_last_of('/');
            if (slash != std::string::npos)
                ggml_backend_load_all_from_path(library.substr(0, slash).c_str());
        }
        // ggml's own search runs only when the folder beside the library gave no device.
        if (ggml_backend_dev_count() == 0)
            ggml_backend_load_all();
    });
}
