#include "whisper_bridge.h"

#include <whisper.h>

#include <cmath>
#include <utility>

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
    if (!ctx)
        return WHISPER_BRIDGE_NULL_CONTEXT;
    if (!samples || n_samples <= 0)
        return WHISPER_BRIDGE_NO_SAMPLES;
    if (offset_ms < 0 || !std::isfinite(temperature) || !std::isfinite(temperature_increment))
        return WHISPER_BRIDGE_BAD_ARGUMENT;

    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = n_threads > 0 ? n_threads : 1;
    params.offset_ms = offset_ms;
    params.translate = false;
    params.no_context = true; // each run stands alone: runs are separate dictations or chunks
    params.no_timestamps = true;
    params.print_special = false;
    params.print_progress = false;
    params.print_realtime = false;
    params.print_timestamps = false;
    params.initial_prompt = initial_prompt && *initial_prompt ? initial_prompt : nullptr;
    params.language = language && *language ? language : "auto";
    params.detect_language = false; // true would only detect, not transcribe
    params.temperature = temperature;
    params.temperature_inc = temperature_increment;
    params.entropy_thold = entropy_threshold;
    params.no_speech_thold = no_speech_threshold;
    params.suppress_nst = suppress_non_speech;
    // Checked before each encoder pass and inside every graph computation, so
    // that even a long encoder pass ends within a fraction of a second.
    std::pair<whisper_bridge_should_abort, void *> check{should_abort, user_data};
    if (should_abort) {
        params.abort_callback = should_abort;
        params.abort_callback_user_data = user_data;
        params.encoder_begin_callback = goOnUnlessAborted;
        params.encoder_begin_callback_user_data = &check;
    }
    return whisper_full(ctx, params, samples, n_samples);
}
