#pragma once

// whisper.cpp on its own, as the benchmarks' yardstick: the same run the
// bridge makes, straight on whisper_full.

#include <ggml-backend.h>
#include <whisper.h>
#include <whisper_bridge.h>

#include "core/whisper/cpu_topology.h"

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace BareWhisper {

inline void silentLog(ggml_log_level, const char *, void *) {}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds of one run; aborts when whisper.cpp fails. An `audioContext`
// of 0 pads the audio to the model's full 30-second window, as whisper.cpp does
// by default.
inline double run(whisper_context *context, const std::vector<float> &samples, int audioContext = 0)
{
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = CpuTopology::recognitionThreads(); // as the application's runs
    params.no_context = true;
    params.no_timestamps = true;
    params.print_progress = params.print_realtime = params.print_timestamps = params.print_special = false;
    params.language = "en";
    params.temperature_inc = 0.0f;
    params.entropy_thold = 2.4f;
    params.no_speech_thold = 0.5f;
    params.suppress_nst = true;
    params.audio_ctx = audioContext;
    QElapsedTimer clock;
    clock.start();
    if (whisper_full(context, params, samples.data(), static_cast<int>(samples.size())) != 0)
        qFatal("bare run failed");
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace BareWhisper
