#!/usr/bin/env bash
# Installs what is missing, builds, compiles the demo with velc and runs it
# (in the terminal when there is one, headless otherwise).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/deps.sh"
bash "$here/scripts/build.sh" build
mkdir -p "$here/out"
"$here/build/bin/velc" "$here/examples/demo.prg" -o "$here/out/DEMO.VLO"
if [ -t 0 ] && [ -t 1 ]; then
    exec "$here/build/bin/velrun" "$here/out/DEMO.VLO"
else
    exec "$here/build/bin/velrun" --headless --dump - "$here/out/DEMO.VLO"
fi
