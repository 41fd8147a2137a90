#!/usr/bin/env bash
# Installs what is missing, builds, runs every test. With --sanitize: ASan + UBSan build.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/deps.sh"
if [ "${1:-}" = "--sanitize" ]; then
    bash "$here/scripts/build.sh" build-san -DVEL_SANITIZE=ON
    cd "$here/build-san"
else
    bash "$here/scripts/build.sh" build
    cd "$here/build"
fi
ctest --output-on-failure -j2
