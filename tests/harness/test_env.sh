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

child=""
trap '[ -n "$child" ] && kill -TERM "$child" 2>/dev/null' INT TERM HUP
"$@" &
child=$!
wait "$child"
status=$?
# An interrupted wait returns early; collect the real status.
while kill -0 "$child" 2>/dev/null; do wait "$child"; status=$?; done
rm -rf "$root"
exit $status
