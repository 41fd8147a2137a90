#!/usr/bin/env bash
# Installs what is missing, builds, compiles the demo with velc and runs it
# (in the terminal when there is one, headless otherwise) in out/, where it
# keeps its customer table and prints the customer list to KUNDEN.PDF.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/deps.sh"
bash "$here/scripts/build.sh" build
mkdir -p "$here/out"
"$here/build/bin/velc" "$here/examples/demo.prg" -o "$here/out/DEMO.VLO"
# Installed as an application is: the structure table of the runtime beside
# it, and its config.dat (the page printer's PDF goes to KUNDEN.PDF).
cp "$here/build/bin/s\$ext.dat" "$here/out/"
cp "$here/examples/demo.config" "$here/out/config.dat"
cd "$here/out"
status=0
if [ -t 0 ] && [ -t 1 ]; then
    "$here/build/bin/velrun" DEMO.VLO || status=$?
else
    "$here/build/bin/velrun" --headless --dump - DEMO.VLO || status=$?
fi
[ -f KUNDEN.PDF ] && echo "Die Kundenliste: $here/out/KUNDEN.PDF"
exit $status
