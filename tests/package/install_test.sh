#!/usr/bin/env bash
# The package as a user meets it. In a clean Debian 12 (debootstrap
# --variant=minbase, brought up to date):
#   1. the setup's dependency resolution takes every package from Debian 12
#      and upgrades nothing, after removing the unstable source files that
#      earlier setups added;
#   2. `apt-get install ./quillet_*.deb` takes only Debian 12 packages;
#   3. `quillet --version` and `quillet transcribe` on a spoken WAV with the
#      generated chain model (it says " hello world") work, and no library
#      of the program's is missing.
#
#   tests/package/install_test.sh <folder with the .deb> <test models folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
[ $# = 2 ] || { echo "usage: $0 <folder with the .deb> <test models folder>" >&2; exit 2; }
folder=$(cd "$1" && pwd)
models=$(cd "$2" && pwd)
# shellcheck source=../../tools/package/debian_root.sh
. "$top/tools/package/debian_root.sh"

failures=0
check() { # <description> <command...>
    local what=$1
    shift
    if "$@"; then echo "ok: $what" >&2; else echo "FAIL: $what" >&2; failures=$((failures + 1)); fi
}

judge() { # <what>: judges $simulation
    local verdict status=0
    verdict=$("$here/judge_apt_simulation.sh" "$release" <<<"$simulation") || status=$?
    check "$1: $verdict" test "$status" = 0
}

deb=$(ls "$folder"/quillet_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAIL: no quillet_*.deb in $folder" >&2; exit 1; }
root=$folder/install-root
say "a clean Debian $DEBIAN_SUITE in $root"
new_root "$folder" "$root"
release=$(. "$root/etc/os-release" && echo "$VERSION_ID")

# --- 1. the setup's resolution ----------------------------------------------------
stale=(/etc/apt/sources.list.d/quillet-sid.sources /etc/apt/preferences.d/quillet-sid /etc/apt/apt.conf.d/99quillet-sid)
for f in "${stale[@]}"; do echo "# left by an earlier setup" | $ROOT_SUDO tee "$root$f" >/dev/null; done
$ROOT_SUDO cp "$top/tools/setup/deps.sh" "$root/tmp/deps.sh"
simulation=$(in_root "$root" bash /tmp/deps.sh --simulate 2>&1)
for f in "${stale[@]}"; do
    check "the setup removed $f" test ! -e "$root$f"
    check "the setup said it removed $f" grep -qF "removed $f" <<<"$simulation"
done
check "the setup's resolution installs packages in a clean system" grep -q '^Inst ' <<<"$simulation"
judge "the setup's resolution"

# --- 2. the package's own resolution, then its installation -------------------------
name=$(basename "$deb")
$ROOT_SUDO cp "$deb" "$root/tmp/$name"
simulation=$(in_root "$root" apt-get -s install -y "/tmp/$name" 2>&1)
judge "the package's resolution"
in_root "$root" apt-get install -y -q "/tmp/$name" >"$folder/install.log" 2>&1 ||
    { echo "FAIL: apt-get install ./$name (log: $folder/install.log)" >&2; tail -n 20 "$folder/install.log" >&2; exit 1; }
echo "ok: apt-get install ./$name" >&2

# --- 3. the program ---------------------------------------------------------------
version=$(in_root "$root" quillet --version 2>&1) || true
check "quillet --version: $version" grep -Eqx 'quillet [0-9]+\.[0-9]+\.[0-9]+ \(commit [0-9a-f]{12}(-dirty)?\)' <<<"$version"

missing=$(in_root "$root" sh -c 'for f in /usr/bin/quillet /usr/lib/*/quillet/*.so*; do ldd "$f" | sed "s|^|$f: |"; done' |
    grep 'not found' || true)
check "every library of the program's is found${missing:+: $missing}" test -z "$missing"

# A spoken WAV, 16 kHz mono as a user would record it; the chain model
# answers " hello world" whatever it hears.
espeak-ng -w "$folder/spoken.wav" "Hello world, this is a short dictation."
sox "$folder/spoken.wav" -r 16000 -c 1 -b 16 "$folder/hello.wav"
$ROOT_SUDO cp "$folder/hello.wav" "$models/ggml-test-chain.bin" "$root/tmp/"
set +e
text=$(in_root "$root" env OMP_WAIT_POLICY=PASSIVE quillet transcribe --model /tmp/ggml-test-chain.bin /tmp/hello.wav \
    2>"$folder/transcribe.err")
status=$?
set -e
check "quillet transcribe exits 0 (status $status; its errors: $(head -c 300 "$folder/transcribe.err"))" test "$status" = 0
check "quillet transcribe prints the model's text: '$text'" grep -qi 'hello world' <<<"$text"

# The window, offscreen: a QML module the package lacks ends the program with
# "The main window could not be built". Past the window it tries the hotkey,
# which offscreen refuses ("... not registered").
log=$root/root/.local/share/Quillet/logs/quillet.log
$ROOT_SUDO rm -f "$log" "$root/tmp/window.pid"
in_root "$root" sh -c 'mkdir -p -m 700 /tmp/runtime
    QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/runtime quillet & echo $! >/tmp/window.pid; wait' \
    >"$folder/window.out" 2>&1 &
window=$!
for _ in $(seq 1200); do
    grep -qE "not registered|could not be built" "$log" 2>/dev/null && break
    kill -0 "$window" 2>/dev/null || break
    sleep 0.1
done
[ ! -s "$root/tmp/window.pid" ] || $ROOT_SUDO kill "$(cat "$root/tmp/window.pid")" 2>/dev/null || true
wait "$window" 2>/dev/null || true
check "the window is built with the QML modules the package brings" grep -q "not registered" "$log"
check "no QML module is missing ($(grep -o 'module "[^"]*"[^│]*' "$log" 2>/dev/null | head -n 1))" \
    sh -c '! grep -q "could not be built" "$1"' sh "$log"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "PASS: the package installs into a clean Debian $release and transcribes" >&2
