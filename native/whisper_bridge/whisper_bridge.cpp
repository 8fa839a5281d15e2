#include "whisper_bridge.h"

#include <whisper.h>

#include <cmath>

int32_t whisper_bridge_transcribe_extended(struct whisper_context *ctx, const float *samples,
                                           int32_t n_samples, int32_t offset_ms, int32_t n_threads,
                                           const char *initial_prompt, const char *language,
                                           float temperature, float temperature_increment,
                                           float entropy_threshold, float no_speech_threshold,
                                           bool suppress_non_speech)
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
    return whisper_full(ctx, params, samples, n_samples);
}
