#!/usr/bin/env bash
# Installs what is missing, builds (warnings are errors), runs every test.
# With --sanitize: the ASan + UBSan build.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/deps.sh"
if [ "${1:-}" = "--sanitize" ]; then
    bash "$here/scripts/build.sh" build-san -DVEL_SANITIZE=ON -DVEL_WERROR=ON
    cd "$here/build-san"
else
    bash "$here/scripts/build.sh" build -DVEL_WERROR=ON
    cd "$here/build"
fi
ctest --output-on-failure -j2
