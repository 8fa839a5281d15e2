#!/usr/bin/env bash
# Runs every benchmark against the generated models and prints their figures.
set -euo pipefail
build=${1:-build}
echo "== whisper.cpp on a base-sized generated model"
"$build/tools/bench/bench_whisper_run" "$build/test-models/ggml-test-base-dims.bin" 3
