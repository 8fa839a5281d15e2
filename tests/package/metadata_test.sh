#!/usr/bin/env bash
# What the package carries for software centres, menus and man: the AppStream
# metadata and the desktop entry pass their validators, the man page renders
# without warnings and names every command `quillet --help` lists.
#
#   tests/package/metadata_test.sh <quillet binary>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data=$(cd "$here/../../data" && pwd)
quillet=$1
status=0

appstreamcli validate --no-net "$data/io.github.quillet.Quillet.metainfo.xml" || status=1
desktop-file-validate "$data/quillet.desktop" || status=1
warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$data/quillet.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "the man page: $warnings"; status=1; }
page=$(MANWIDTH=200 man -E UTF-8 -l "$data/quillet.1" 2>/dev/null)
commands=$("$quillet" --help | awk '/^Commands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && /^$/ { on = 0 }')
[ -n "$commands" ] || { echo "quillet --help listed no commands"; status=1; }
for command in $commands --help --version; do
    grep -qE -- "(^|[^a-z-])$command([^a-z-]|$)" <<<"$page" || { echo "the man page does not mention $command"; status=1; }
done
[ $status = 0 ] && echo "PASS: metainfo, desktop entry and man page ($(echo $commands))"
exit $status
