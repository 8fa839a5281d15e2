#!/usr/bin/env bash
# Runs every benchmark against the generated models and prints their figures.
set -euo pipefail
build=${1:-build}
model=$build/test-models/ggml-test-base-dims.bin
echo "== whisper.cpp alone on a base-sized generated model"
"$build/bench/bench_whisper_run" "$model" 3
echo "== transcription path against bare whisper_full (ratio target <= 1.05)"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_transcription_overhead" "$model" 3
echo "== full verification of a model file (streamed hash: peak memory stays flat)"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_model_check" "$model"
echo "== start to ready with a cached base-sized model (target <= 1.5 s)"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_startup" "$model"
