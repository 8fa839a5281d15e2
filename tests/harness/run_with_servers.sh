#!/usr/bin/env bash
# Runs a command under private headless servers: an X server (Xvfb) with a
# window manager and a tray host, a PulseAudio server whose default source
# is a virtual microphone fed by whatever is played into its null sink, and,
# where sway is installed, a headless Wayland compositor.
#
#   tests/harness/run_with_servers.sh <build dir> <command...>
#
# Every server has its own socket and runtime folder under one temporary
# folder. Exactly the processes started here are stopped at the end, also when
# the command fails or the run is interrupted.
set -euo pipefail

build_dir=$1
shift
root=$(mktemp -d "${TMPDIR:-/tmp}/quillet-harness.XXXXXX")
pids=()
child=""
wayland=""

say() { echo "harness: $*" >&2; }

is_running() {
    kill -0 "$1" 2>/dev/null && ! grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null
}

stop_servers() {
    local status=$?
    trap - EXIT INT TERM HUP
    if [ -n "$child" ] && is_running "$child"; then kill -TERM "$child" 2>/dev/null || true; fi
    local i pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        is_running "$pid" && kill -TERM "$pid" 2>/dev/null || true
        for _ in $(seq 30); do is_running "$pid" || break; sleep 0.1; done
        is_running "$pid" && kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if [ $status -ne 0 ] && [ -d "$root" ]; then
        mkdir -p "$build_dir/test-artifacts/harness-logs"
        cp "$root"/*.log "$build_dir/test-artifacts/harness-logs/" 2>/dev/null || true
    fi
    rm -rf "$root"
    [ -z "$wayland" ] || rm -rf "$wayland"
    exit $status
}
trap stop_servers EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

wait_for() { # <seconds> <description> <command...>
    local seconds=$1 what=$2
    shift 2
    for _ in $(seq $((seconds * 10))); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    say "$what did not come up"
    return 1
}

server_home=$root/home
mkdir -p "$server_home"

# --- X server -------------------------------------------------------------
# Xvfb picks a free display number itself and writes it once it accepts
# connections. A number held by a server this run cannot see (one behind
# another private /tmp) is skipped, not raced for.
export XAUTHORITY=$root/Xauthority
touch "$XAUTHORITY"
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
# The server accepts every cookie in its file, whichever display it names;
# the clients' entry for the real number follows once it is known.
xauth -q -f "$XAUTHORITY" add ":0" . "$cookie"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -auth "$XAUTHORITY" \
    3>"$root/display" >"$root/xvfb.log" 2>&1 &
pids+=($!)
wait_for 10 "Xvfb" grep -q . "$root/display" || exit 1
display=$(head -n 1 "$root/display")
xauth -q -f "$XAUTHORITY" add ":$display" . "$cookie"
export DISPLAY=":$display"

HOME=$server_home openbox --sm-disable >"$root/openbox.log" 2>&1 &
pids+=($!)
HOME=$server_home trayer --edge top --align right --widthtype request --height 24 \
    --SetDockType true --transparent false >"$root/trayer.log" 2>&1 &
pids+=($!)

# --- Sound server with a virtual microphone --------------------------------
pulse=$root/pulse
mkdir -p "$pulse/runtime" "$pulse/state"
chmod 700 "$pulse/runtime"
cat >"$pulse/server.pa" <<PA
load-module module-native-protocol-unix socket=$pulse/native auth-anonymous=1
load-module module-null-sink sink_name=quillet_sink rate=16000 channels=1 format=s16le sink_properties=device.description=Quillet_test_sink
load-module module-remap-source source_name=quillet_mic master=quillet_sink.monitor source_properties=device.description=Quillet_virtual_microphone
set-default-sink quillet_sink
set-default-source quillet_mic
PA
HOME=$server_home XDG_RUNTIME_DIR=$pulse/runtime PULSE_RUNTIME_PATH=$pulse/runtime PULSE_STATE_PATH=$pulse/state \
    pulseaudio -n -F "$pulse/server.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --log-target="file:$root/pulseaudio.log" >/dev/null 2>&1 &
pids+=($!)
export PULSE_SERVER=unix:$pulse/native
wait_for 10 "PulseAudio" pactl info
# An idle null sink delivers late, in large blocks; a steady silent stream
# with a short latency keeps it running in small blocks, and a capture kept
# open on the microphone keeps the source running, so that a new capture gets
# its first samples at once and loses no words.
pacat --playback --raw --format=s16le --rate=16000 --channels=1 --latency-msec=20 --device=quillet_sink /dev/zero \
    >"$root/keepalive.log" 2>&1 &
pids+=($!)
pacat --record --raw --format=s16le --rate=16000 --channels=1 --latency-msec=20 --device=quillet_mic /dev/null \
    >"$root/keepalive-capture.log" 2>&1 &
pids+=($!)

# Both keep-alive streams connected before any test records.
wait_for 10 "the keep-alive streams" bash -c \
    '[ "$(pactl list short sink-inputs | wc -l)" -ge 1 ] && [ "$(pactl list short source-outputs | wc -l)" -ge 2 ]'
# In its first two seconds the null sink's monitor drops what a new capture
# should hear before the first sound played (a capture started then begins
# with the sound); later captures keep their lead-in. Measured, not guessed:
# a warm-up capture does not help, waiting does.
sleep 2

# --- Session bus -------------------------------------------------------------
# Our own, so that a Quillet started here never finds (and defers to) one
# running in the desktop session; each test gets another of its own (test_env.sh).
dbus-daemon --session --nofork --nopidfile --address="unix:path=$root/session-bus" >"$root/dbus.log" 2>&1 &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS="unix:path=$root/session-bus"
wait_for 10 "the session bus" test -S "$root/session-bus"

# --- Headless Wayland compositor ---------------------------------------------
# sway refuses to run as root: as root it runs as "nobody", whose socket
# root's clients can still reach.
wayland_socket=""
if command -v sway >/dev/null 2>&1; then
    # Its own folder: the compositor's user cannot enter ours.
    wayland=$(mktemp -d "${TMPDIR:-/tmp}/quillet-wayland.XXXXXX")
    mkdir -p "$wayland/runtime"
    printf 'output HEADLESS-1 resolution 1280x800\nfocus_on_window_activation focus\n' >"$wayland/config"
    as_user=()
    if [ "$(id -u)" = 0 ]; then
        chown -R nobody "$wayland"
        as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    fi
    chmod 700 "$wayland/runtime"
    "${as_user[@]}" env -i PATH="$PATH" HOME="$wayland" XDG_RUNTIME_DIR="$wayland/runtime" \
        WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        sway -c "$wayland/config" >"$root/sway.log" 2>&1 &
    sway_pid=$!
    if wait_for 10 "sway" sh -c "test -S '$wayland/runtime/wayland-1' && ls '$wayland'/runtime/sway-ipc.*.sock"; then
        pids+=("$sway_pid")
        wayland_socket=$wayland/runtime/wayland-1
        export QUILLET_TEST_WAYLAND_DISPLAY=$wayland_socket
        QUILLET_TEST_SWAYSOCK=$(ls "$wayland"/runtime/sway-ipc.*.sock | head -n1)
        export QUILLET_TEST_SWAYSOCK
    else
        # The Wayland tests then skip; everything else runs on.
        kill -TERM "$sway_pid" 2>/dev/null || true
        wait "$sway_pid" 2>/dev/null || true
    fi
fi

for pid in "${pids[@]}"; do
    is_running "$pid" || { say "a server exited at start (logs in $build_dir/test-artifacts/harness-logs)"; exit 1; }
done
say "X on $DISPLAY, PulseAudio at $PULSE_SERVER (microphone quillet_mic, sink quillet_sink)${wayland_socket:+, Wayland at $wayland_socket}"

export QUILLET_HARNESS=1
export QUILLET_TEST_SINK=quillet_sink
export QUILLET_TEST_MICROPHONE=quillet_mic
"$@" &
child=$!
wait "$child"
