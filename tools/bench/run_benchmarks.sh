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
echo "== a 10-minute speech file: file path and quillet transcribe against bare whisper_full (ratio target <= 1.30);"
echo "   peak memory on a 60-minute file (target: 16 kHz samples + model + at most 100 MB)"
if [ ! -f "$audio/sixty-minutes-speech.wav" ]; then
    sentences=(
        "Quillet turns speech into text on this computer, and nothing leaves the machine."
        "The meeting moved to Thursday afternoon because the projector in room four is broken."
        "Please send the quarterly figures to the finance team before the end of the week."
        "A long recording is cut into overlapping pieces, and their texts are merged again."
        "The weather stayed cold and grey for most of the month, with rain on the weekends."
    )
    parts=()
    for i in "${!sentences[@]}"; do
        espeak-ng -w "$audio/sentence-$i.wav" "${sentences[$i]}"
        sox "$audio/sentence-$i.wav" -r 16000 -c 1 -b 16 "$audio/part-$i.wav" pad 0 0.8
        parts+=("$audio/part-$i.wav")
    done
    sox "${parts[@]}" "$audio/round.wav"
    sox "$audio/round.wav" "$audio/ten-minutes-speech.wav" repeat 30 trim 0 600
    sox "$audio/ten-minutes-speech.wav" "$audio/sixty-minutes-speech.wav" repeat 5
    rm -f "$audio"/sentence-*.wav "$audio"/part-*.wav "$audio/round.wav"
fi
"$build/bench/bench_file_transcription" "$build/src/quillet" "$model" \
    "$audio/ten-minutes-speech.wav" "$audio/sixty-minutes-speech.wav" 1
echo "== stop press to text in another application, per dictation length and language setting, against bare"
echo "   whisper_full padded to 30 s (targets: fixed <= 1.05, 5 s with the sized encoder <= 0.5, auto <= 1.15 x fixed)"
# Sleeping rather than spinning OpenMP threads, for the application and the bare runs alike: on a machine
# shared with other builds, spinning threads make every run several times slower (quiet machine: 9 % slower).
OMP_WAIT_POLICY=PASSIVE ./tests/harness/run_with_servers.sh "$build" "$build/bench/bench_dictation_latency" \
    "$build/src/quillet" "$build/tests/paste_target" "$model" 3 3,5,10,25
echo "== the file browser: listing 2,000 recordings against 2,000 transcripts, and scrolling 2,000 rows"
./tests/harness/run_with_servers.sh "$build" "$build/bench/bench_file_browser"
