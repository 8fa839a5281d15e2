#!/usr/bin/env bash
# Starts Quillet with no internet: a local model repository on 127.0.0.1 serves
# the generated test model under the name of the default model, and the
# application's catalog is told its size and checksum. The demo keeps its own
# data, settings and recordings under <build>/demo, away from the user's.
set -euo pipefail
build=${1:-build}
build=$(cd "$build" && pwd)
models=$build/test-models
demo=$build/demo

mkdir -p "$demo/repository" "$demo/home" "$demo/data" "$demo/config"
# Serve each catalog row's generated file under the file name the catalog gives it.
python3 - "$models/demo-catalog.json" "$models" "$demo/repository" <<'PY'
import json, os, sys
catalog, models, repository = sys.argv[1:]
for row in json.load(open(catalog))["models"]:
    target = os.path.join(repository, row["fileName"])
    if os.path.lexists(target):
        os.remove(target)
    os.symlink(os.path.join(models, row["source"]), target)
PY

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$demo/repository" >"$demo/repository.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT

# Keep the desktop session's credentials reachable after HOME moves.
export XAUTHORITY=${XAUTHORITY:-$HOME/.Xauthority}
[ -z "${PULSE_COOKIE:-}" ] && [ -f "$HOME/.config/pulse/cookie" ] && export PULSE_COOKIE=$HOME/.config/pulse/cookie
export HOME=$demo/home XDG_DATA_HOME=$demo/data XDG_CONFIG_HOME=$demo/config
export QUILLET_MODEL_REPOSITORY=http://127.0.0.1:$port
export QUILLET_MODEL_CATALOG=$models/demo-catalog.json
echo "demo: model repository at $QUILLET_MODEL_REPOSITORY, data under $demo"
"$build/src/quillet"
