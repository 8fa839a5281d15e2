#!/usr/bin/env bash
# Checks every C++ file under src, tests, tools and native against the
# repository's .clang-format and lists the ones that differ.
#
#   tools/check_format.sh          check; fails when a file differs
#   tools/check_format.sh --fix    rewrite the same files in place (make format)
#
# The files are those git knows (tracked, or new and not ignored), so a file
# added but not yet committed is checked too; outside a git checkout every
# matching file is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

fix=false
case "${1:-}" in
    --fix) fix=true ;;
    "") ;;
    *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac

# The formatting differs between clang-format versions; the style is kept with 14.
clang_format=${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format || true)}
[ -n "$clang_format" ] || { echo "check_format: clang-format is not installed (make deps)" >&2; exit 2; }

folders=(src tests tools native)
list_files() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z --cached --others --exclude-standard -- "${folders[@]}"
    else
        find "${folders[@]}" -type f -print0
    fi | grep -zE '\.(cpp|cc|cxx|c|h|hpp)$' | sort -zu | while IFS= read -r -d '' f; do
        # A tracked file deleted in the working tree is not there to check.
        [ -f "$f" ] && printf '%s\0' "$f"
    done
}

if $fix; then
    list_files | xargs -0 -r "$clang_format" -i --style=file
    exit 0
fi

differing=$(list_files | xargs -0 -r -n 16 -P "$(nproc)" sh -c '
    for f; do "$0" --dry-run --Werror --style=file "$f" >/dev/null 2>&1 || echo "$f"; done
' "$clang_format" | sort)
checked=$(list_files | tr -cd '\0' | wc -c)

if [ -n "$differing" ]; then
    count=$(printf '%s\n' "$differing" | wc -l)
    echo "check_format: $count of $checked files differ from .clang-format (run 'make format'):"
    printf '%s\n' "$differing" | sed 's/^/  /'
    exit 1
fi
echo "check_format: all $checked files follow .clang-format"
