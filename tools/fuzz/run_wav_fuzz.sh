#!/usr/bin/env bash
# Builds the WAV reader with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs it.
#
#   tools/fuzz/run_wav_fuzz.sh [seconds]    (default 600)
#
# Crashing inputs land in tools/fuzz/crashes/; keep each one as a regression
# row in tests/core/audio/tst_audio_file_service.cpp.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-600}
out=$root/build/fuzz
mkdir -p "$out/corpus" "$root/tools/fuzz/crashes"
flags=$(pkg-config --cflags Qt6Core soxr)
libs=$(pkg-config --libs Qt6Core soxr)
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/src" -I/usr/include/qcoro6 -I/usr/include/qcoro6/qcoro $flags \
    "$root/tools/fuzz/wav_decoder_fuzz.cpp" "$root/src/core/audio/wav_decoder.cpp" \
    -o "$out/wav_decoder_fuzz" $libs
# Seeds: a few real WAV headers of each sample format.
python3 - "$out/corpus" <<'PY'
import struct, sys
folder = sys.argv[1]
for i, (fmt, bits, channels, rate) in enumerate([(1, 8, 1, 8000), (1, 16, 2, 44100), (1, 24, 1, 48000),
                                                 (1, 32, 2, 16000), (3, 32, 1, 22050), (3, 64, 2, 96000)]):
    frame = bits // 8 * channels
    data = bytes((j * 37) & 0xFF for j in range(frame * 64))
    fmt_chunk = struct.pack('<HHIIHH', fmt, channels, rate, rate * frame, frame, bits)
    body = b'WAVE' + b'fmt ' + struct.pack('<I', 16) + fmt_chunk + b'data' + struct.pack('<I', len(data)) + data
    open(f'{folder}/seed{i}.wav', 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
PY
cd "$root/tools/fuzz/crashes"
"$out/wav_decoder_fuzz" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "$out/corpus"
