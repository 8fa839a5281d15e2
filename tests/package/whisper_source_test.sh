#!/usr/bin/env bash
# The check the build makes of whisper.cpp's source archive, on the archive
# the build used: the same files packed another way pass; a changed byte, an
# added file or a changed executable bit fail, naming the tree found.
#
#   tests/package/whisper_source_test.sh <archive>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
script=$(cd "$here/../../cmake" && pwd)/whisper_source.cmake
archive=${1:-}
if [ ! -f "$archive" ]; then
    echo "SKIP: no whisper.cpp source archive at '$archive'"
    exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/quillet-whisper-source.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

checks() { cmake -DARCHIVE="$1" -DDESTINATION="$work/checked" -P "$script" >"$work/out" 2>&1; }
expect() { # <pass|fail> <what> <archive>
    local verdict=fail
    checks "$3" && verdict=pass
    if [ "$verdict" = "$1" ]; then
        echo "ok: $2 ($verdict)"
    else
        echo "FAIL: $2: expected $1, got $verdict"; cat "$work/out"; failures=$((failures + 1))
    fi
    if [ "$1" = fail ] && ! grep -q "its files add up to git tree" "$work/out"; then
        echo "FAIL: $2: the refusal does not name the tree found"; cat "$work/out"; failures=$((failures + 1))
    fi
}
# <name> <change...>: the archive's files, changed by the command (run in
# their folder), packed again as an uncompressed <name>.tar, in reverse order, with other
# times and owners.
repack() {
    local name=$1
    shift
    rm -rf "$work/tree" && mkdir -p "$work/tree"
    tar -C "$work/tree" -xzf "$archive"
    local folder
    folder=$(ls "$work/tree")
    (cd "$work/tree/$folder" && "$@")
    (cd "$work/tree" && find "$folder" ! -type d | sort -r | tar --mtime=2001-01-01 --owner=0 --group=0 --no-recursion -T - -cf "$work/$name.tar")
}

expect pass "the archive as given" "$archive"
repack same true
expect pass "the same files, packed another way" "$work/same.tar"
repack byte sh -c 'printf x >>src/whisper.cpp'
expect fail "one byte more in src/whisper.cpp" "$work/byte.tar"
repack added sh -c 'echo "int planted;" >ggml/src/extra.c'
expect fail "a file added" "$work/added.tar"
repack mode chmod +x CMakeLists.txt
expect fail "CMakeLists.txt made executable" "$work/mode.tar"

[ "$failures" = 0 ] || exit 1
echo "PASS"
