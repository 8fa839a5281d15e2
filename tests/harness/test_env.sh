#!/usr/bin/env bash
# Runs one test with its own HOME and XDG folders, removed afterwards, so that
# no test sees another's files or the developer's own.
#
#   test_env.sh [--needs-servers] <test executable> [arguments...]
set -u

if [ "${1:-}" = --needs-servers ]; then
    shift
    if [ -z "${QUILLET_HARNESS:-}" ]; then
        echo "$(basename "$1") needs the headless X and sound servers: run it through 'make test'" \
             "or tests/harness/run_with_servers.sh" >&2
        exit 1
    fi
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/quillet-test.XXXXXX")
mkdir -p "$root/home" "$root/config" "$root/data" "$root/cache" "$root/state" "$root/runtime"
chmod 700 "$root/runtime"
export HOME=$root/home XDG_CONFIG_HOME=$root/config XDG_DATA_HOME=$root/data \
       XDG_CACHE_HOME=$root/cache XDG_STATE_HOME=$root/state XDG_RUNTIME_DIR=$root/runtime

# A session bus of its own, at the usual place in the runtime folder: the
# running instance's control service and single-instance check are per session.
bus=""
if command -v dbus-daemon >/dev/null; then
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" >/dev/null 2>&1 &
    bus=$!
    for _ in $(seq 50); do [ -S "$XDG_RUNTIME_DIR/bus" ] && break; sleep 0.1; done
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
fi

child=""
trap '[ -n "$child" ] && kill -TERM "$child" 2>/dev/null; [ -n "$bus" ] && kill -TERM "$bus" 2>/dev/null' INT TERM HUP
"$@" &
child=$!
wait "$child"
status=$?
# An interrupted wait returns early; collect the real status.
while kill -0 "$child" 2>/dev/null; do wait "$child"; status=$?; done
if [ -n "$bus" ]; then kill -TERM "$bus" 2>/dev/null; wait "$bus" 2>/dev/null; fi
rm -rf "$root"
exit $status
