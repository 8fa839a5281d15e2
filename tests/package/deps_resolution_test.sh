#!/usr/bin/env bash
# The setup's dependency resolution on this machine, as a simulation: apt
# must take every package it would install from the running release, and
# upgrade or remove nothing. (The package's install test runs the same
# resolution in a clean Debian 12, where everything is still to install.)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
release=$(. /etc/os-release && echo "$VERSION_ID")

# The judge itself, on what the old setup did and on what is fine.
if "$here/judge_apt_simulation.sh" "$release" >/dev/null <<'SIMULATION'
Inst libc6 [2.36-9+deb12u14] (2.43-1 Debian:unstable/unstable [amd64])
Inst libwhisper1 (1.9.5-1 Debian:unstable/unstable [amd64])
SIMULATION
then
    echo "FAIL: the judge let an upgrade from unstable pass"
    exit 1
fi
"$here/judge_apt_simulation.sh" 12 >/dev/null <<'SIMULATION'
Inst libqt6core6 (6.4.2+dfsg-10 Debian:12.15/oldstable [amd64])
Inst tzdata (2026f-0+deb12u1 Debian-Security:12/oldstable-security [all])
Inst quillet (0.1.0 local-deb [amd64])
SIMULATION

simulation=$("$top/tools/setup/deps.sh" --simulate 2>&1)
echo "$simulation" | grep -E '^deps:' || true
"$here/judge_apt_simulation.sh" "$release" <<<"$simulation"
