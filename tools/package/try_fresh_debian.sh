#!/usr/bin/env bash
# What a new contributor on a fresh Debian 12 gets: a minimal Debian 12
# (debootstrap --variant=minbase) with only git, make and sudo added, a clone
# of this checkout's HEAD, and `make test` in it. Then the system must still
# be Debian 12 with its own C library: nothing of another release came in.
# Not part of `make test` (it is `make test`, and takes as long); run it
# after changing the setup.
#
#   tools/package/try_fresh_debian.sh <folder>
#
# QUILLET_WHISPER_SOURCE, when set, is copied in for the clone's build.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
[ $# = 1 ] || { echo "usage: $0 <folder>" >&2; exit 2; }
mkdir -p "$1"
folder=$(cd "$1" && pwd)
# shellcheck source=debian_root.sh
. "$here/debian_root.sh"

root=$folder/fresh-root
new_root "$folder" "$root"
in_root "$root" apt-get install -y -q --no-install-recommends git make sudo ca-certificates >/dev/null
before=$(in_root "$root" dpkg-query -W -f='${Version}' libc6)

$ROOT_SUDO git clone -q "$top" "$root/root/quillet"
source_arg=""
if [ -n "${QUILLET_WHISPER_SOURCE:-}" ]; then
    $ROOT_SUDO cp "$QUILLET_WHISPER_SOURCE" "$root/root/whisper.cpp-source.tar.gz"
    source_arg=QUILLET_WHISPER_SOURCE=/root/whisper.cpp-source.tar.gz
fi
say "make test in a fresh Debian $DEBIAN_SUITE (log: $folder/make-test.log)"
status=0
in_root "$root" sh -c "cd /root/quillet && env $source_arg make test" >"$folder/make-test.log" 2>&1 || status=$?
tail -n 25 "$folder/make-test.log"

debian_version=$(cat "$root/etc/debian_version")
after=$(in_root "$root" dpkg-query -W -f='${Version}' libc6)
echo "make test: status $status; /etc/debian_version: $debian_version; libc6: $before before, $after after"
case "$debian_version" in 12.*) ;; *) echo "FAIL: the system is no longer Debian 12"; exit 1 ;; esac
[ "$before" = "$after" ] || { echo "FAIL: libc6 changed"; exit 1; }
exit "$status"
