#!/usr/bin/env bash
# The harness starts on a machine where a display number is held by an X
# server it cannot see: one whose lock and socket files lie in another /tmp
# (a container's or a chroot's private /tmp), while the number's abstract
# socket is taken. It must take another number, and leave that server alone.
#
#   tests/harness/private_tmp_test.sh <build dir>
set -euo pipefail
build=$(realpath "$1")
here=$(realpath "$(dirname "$0")")
if [ "$(id -u)" != 0 ] || ! unshare --mount true 2>/dev/null; then
    echo "SKIP: a private /tmp needs root (unshare --mount)"
    exit 77
fi

# Outside /tmp, which the harness will not see.
work=$build/test-artifacts/harness-private-tmp
rm -rf "$work"
mkdir -p "$work"
others=()
trap 'for pid in "${others[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT

# Servers on the numbers a harness tries first: the lowest free one, and 90.
taken=()
for number in "" 90; do
    if [ -n "$number" ] && [ -e "/tmp/.X$number-lock" ]; then continue; fi
    Xvfb ${number:+:$number} -displayfd 3 -nolisten tcp 3>"$work/other-display" >>"$work/other-xvfb.log" 2>&1 &
    others+=($!)
    for _ in $(seq 100); do grep -q . "$work/other-display" && break; sleep 0.1; done
    taken+=(":$(head -n 1 "$work/other-display")")
done

unshare --mount sh -c 'mount -t tmpfs quillet-private-tmp /tmp && exec "$@"' sh \
    "$here/run_with_servers.sh" "$build" sh -c 'echo "$DISPLAY" >"$1" && xdpyinfo >/dev/null' sh "$work/seen"

seen=$(cat "$work/seen")
echo "other servers hold ${taken[*]}; the harness ran on $seen"
for i in "${!taken[@]}"; do
    [ "$seen" != "${taken[i]}" ] || { echo "FAIL: the harness used a display another server holds"; exit 1; }
    kill -0 "${others[i]}" || { echo "FAIL: the server on ${taken[i]} is gone"; exit 1; }
    DISPLAY=${taken[i]} xdpyinfo >/dev/null || { echo "FAIL: the server on ${taken[i]} no longer answers"; exit 1; }
done
echo "PASS"
