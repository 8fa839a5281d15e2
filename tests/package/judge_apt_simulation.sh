#!/usr/bin/env bash
# Judges what `apt-get -s install ...` printed (on standard input): fails when
# apt would upgrade or remove an installed package, or take any package from
# a release other than the running one. A local .deb is the package itself.
#
#   judge_apt_simulation.sh <release version, e.g. 12> < simulation
set -euo pipefail
version=$1
simulation=$(cat)
verdicts=$(awk -v version="$version" '
    /^Remv / { print "would remove: " $0; next }
    /^Inst / {
        if ($3 ~ /^\[/) { print "would upgrade: " $0; next }
        # "Inst name (version Origin:Release/Suite[, ...] [arch])"
        releases = $0
        sub(/^Inst [^ ]+ \([^ ]+ /, "", releases)
        sub(/ \[[^]]*\]\)$/, "", releases)
        n = split(releases, each, ", ")
        for (i = 1; i <= n; i++) {
            if (each[i] == "local-deb") continue
            if (each[i] !~ ("^[^:]+:" version "([./-]|$)")) { print "another release: " $0; break }
        }
    }' <<<"$simulation")
installs=$(grep -c '^Inst ' <<<"$simulation" || true)
if [ -n "$verdicts" ]; then
    echo "$verdicts"
    exit 1
fi
echo "apt would install $installs packages, all of Debian $version, and upgrade or remove none"
