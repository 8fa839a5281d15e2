// Times whisper.cpp on a generated model with the real "base" dimensions:
// model load, then full runs over 30 s of audio at several thread counts, and
// the process's peak memory. Prints one line per figure.
//
//   bench_whisper_run <model.bin> [runs]

#include <ggml-backend.h>
#include <whisper.h>
#include <whisper_bridge.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Swallows every whisper.cpp and ggml log message so that only the benchmark's own figure lines
// reach the output.
void silentLog(ggml_log_level, const char *, void *) {}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <model.bin> [runs]\n", argv[0]);
        return 2;
    }
    // Defaults to 3 runs; a non-numeric or zero argument makes atoi return 0, which is raised to
    // 1.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    whisper_log_set(silentLog, nullptr);
    whisper_bridge_load_backends();

    // The load time spans fetching the default context parameters and reading the model file into
    // a context.
    auto start = std::chrono::steady_clock::now();
    whisper_context_params contextParams = whisper_context_default_params();
    // Keeps all work on the CPU, so the thread counts below are what change the timings.
    contextParams.use_gpu = false;
    whisper_context *context = whisper_init_from_file_with_params(argv[1], contextParams);
    if (!context) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    std::printf("load_ms %.1f\n", millisecondsSince(start));

    // 30 s of a quiet tone: one full window of the recogniser.
    std::vector<float> samples(16000 * 30);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.1f * std::sin(2.0 * M_PI * 220.0 * static_cast<double>(i) / 16000.0);

    // hardware_concurrency may report 0, hence the floor of 1; with 12 cores the counts become {1,
    // 8}, and with 1 core only {1}.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<int> threadCounts{1};
    if (cores > 1)
        threadCounts.push_back(std::min(cores, 8));
    for (int threads : threadCounts) {
        whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
        params.n_threads = threads;
        params.print_progress = params.print_realtime = params.print_timestamps = params.print_special =
            false;
        params.language = "en";
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) {
            // Only whisper_full itself is timed; the parameters are built once per thread count,
            // outside the loop.
            start = std::chrono::steady_clock::now();
            if (whisper_full(context, params, samples.data(), static_cast<int>(samples.size())) != 0) {
                std::fprintf(stderr, "run failed\n");
                return 1;
            }
            times.push_back(millisecondsSince(start));
        }
        std::sort(times.begin(), times.end());
        // The median is the middle of the sorted times; with 4 runs index 2 takes the upper of the
        // two middle values.
        std::printf("run_30s_threads_%d_median_ms %.1f\n", threads, times[times.size() / 2]);
    }
    whisper_free(context);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // The ru_maxrss value divided by 1024 is what gets printed as peak_rss_mb.
    std::printf("peak_rss_mb %.1f\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
