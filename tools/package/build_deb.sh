#!/usr/bin/env bash
# Builds quillet_<version>_<arch>.deb the way Debian builds packages: inside a
# clean Debian 12 build root, never on this machine, whose libraries may be
# newer than Debian 12's (a binary built against them would not start there).
#
#   tools/package/build_deb.sh <folder>
#
# The root lives in <folder>/build-root and is kept: a later run refreshes the
# source in it and rebuilds what changed, whisper.cpp included only when its
# inputs changed. It is made again when the list of build packages changes.
# The .deb lands in <folder>. QUILLET_WHISPER_SOURCE, when set, is copied in as
# the whisper.cpp source (else a download kept in .cache/deps; else the root
# downloads it).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
[ $# = 1 ] || { echo "usage: $0 <folder>" >&2; exit 2; }
mkdir -p "$1"
out=$(cd "$1" && pwd)
# shellcheck source=debian_root.sh
. "$here/debian_root.sh"

root=$out/build-root
log=$out/build.log
: >"$log"
fail() { say "$1; the last lines of $log:"; tail -n 30 "$log" >&2; exit 1; }

# --- the build root ------------------------------------------------------------
# Laid out as a checkout built with make: the source at /quillet, the build in
# /quillet/build, whisper.cpp in /quillet/.cache/deps.
packages="$("$top/tools/setup/deps.sh" --print build) dpkg-dev file"
stamp=$(echo "root layout 2, $DEBIAN_SUITE: $packages" | sha256sum | cut -c1-16)
if [ "$(cat "$root/.quillet-build-root" 2>/dev/null)" != "$stamp" ]; then
    say "making a clean Debian $DEBIAN_SUITE build root in $root"
    new_root "$out" "$root" >>"$log" 2>&1 || fail "the build root could not be made"
    # shellcheck disable=SC2086 # one word a package
    in_root "$root" apt-get install -y -q --no-install-recommends $packages >>"$log" 2>&1 ||
        fail "the build packages could not be installed in the root"
    echo "$stamp" | $ROOT_SUDO tee "$root/.quillet-build-root" >/dev/null
fi

# --- the source, as it is now --------------------------------------------------
# What git sees (committed or not; ignored files left out), with its times, so
# that only what changed is compiled again. Without git, the whole folder but
# its build folders.
src=$root/quillet
$ROOT_SUDO mkdir -p "$src"
$ROOT_SUDO find "$src" -mindepth 1 -maxdepth 1 ! -name build ! -name .cache -exec rm -rf --one-file-system {} +
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$top" && git ls-files -z --cached --others --exclude-standard --deduplicate |
        tar --null --files-from=- --ignore-failed-read -cf - 2>/dev/null) | $ROOT_SUDO tar -C "$src" -xf -
else
    tar -C "$top" --exclude='./build*' --exclude=./.cache -cf - . | $ROOT_SUDO tar -C "$src" -xf -
fi
# The commit the build reports, found here where the history is.
info=$(mktemp)
cmake -DVERSION=0 -DSOURCE_DIR="$top" -DOUTPUT="$info" -P "$top/src/host/linux/build_info.cmake"
commit=$(sed -n 's/^#define QUILLET_BUILD_COMMIT "\(.*\)"$/\1/p' "$info")
rm -f "$info"

# whisper.cpp's source: the one given, or the one this checkout's build
# downloaded already; the root downloads it otherwise. The root's build
# checks it either way.
whisper_version=$(sed -n 's/^set(QUILLET_WHISPER_VERSION \(.*\))$/\1/p' "$top/cmake/whisper_version.cmake")
whisper_archive=${QUILLET_WHISPER_SOURCE:-$top/.cache/deps/whisper.cpp-$whisper_version.tar.gz}
whisper_source=""
if [ -f "$whisper_archive" ]; then
    $ROOT_SUDO mkdir -p "$src/.cache"
    $ROOT_SUDO cp "$whisper_archive" "$src/.cache/whisper.cpp-source.tar.gz"
    whisper_source=/quillet/.cache/whisper.cpp-source.tar.gz
fi
# --- build and pack --------------------------------------------------------------
say "building in the root (log: $log)"
in_root "$root" sh -c '
    set -e
    # Debian'"'"'s optimisation level, and no debug information: the package
    # would strip it.
    cmake -S /quillet -B /quillet/build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
        -DCMAKE_INSTALL_PREFIX=/usr -DQUILLET_BUILD_TESTS=OFF -DQUILLET_DEPS_DIR=/quillet/.cache/deps \
        -DQUILLET_COMMIT="$1" -DQUILLET_WHISPER_SOURCE="$2"
    cmake --build /quillet/build
    rm -f /quillet/build/*.deb
    cd /quillet/build && cpack -G DEB
' sh "$commit" "$whisper_source" >>"$log" 2>&1 || fail "the package did not build"

rm -f "$out"/quillet_*.deb
cp "$root"/quillet/build/quillet_*.deb "$out/"
deb=$(ls "$out"/quillet_*.deb)
say "built $deb"
echo "$deb"
