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
echo "== loading 10-minute audio files into 16 kHz mono (target well under 2 s each)"
audio=$build/bench/audio
mkdir -p "$audio"
if [ ! -f "$audio/ten-minutes-44k-stereo.mp3" ]; then
    sox -n -r 44100 -c 2 -b 16 "$audio/ten-minutes-44k-stereo.wav" synth 600 sine 220 sine 330 vol 0.5
    lame --quiet -b 128 "$audio/ten-minutes-44k-stereo.wav" "$audio/ten-minutes-44k-stereo.mp3"
    rm "$audio/ten-minutes-44k-stereo.wav"
fi
[ -f "$audio/ten-minutes-48k.wav" ] ||
    sox -n -r 48000 -c 1 -b 16 "$audio/ten-minutes-48k.wav" synth 600 sine 440 vol 0.5
QT_QPA_PLATFORM=offscreen "$build/bench/bench_audio_decode" "$audio/ten-minutes-44k-stereo.mp3"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_audio_decode" "$audio/ten-minutes-48k.wav"
echo "== stop press to text in another application, 10 s dictation, against bare whisper_full (ratio target <= 1.10)"
./tests/harness/run_with_servers.sh "$build" "$build/bench/bench_dictation_latency" \
    "$build/src/quillet" "$build/tests/paste_target" "$model" 5
echo "== the file browser: listing 2,000 recordings against 2,000 transcripts, and scrolling 2,000 rows"
./tests/harness/run_with_servers.sh "$build" "$build/bench/bench_file_browser"
