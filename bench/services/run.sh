#!/usr/bin/env bash
# bench/services/run.sh [BIN_DIR] [DDE_PEER]: 10 000 DDE requests of a field
# by one velrun program from another over the session bus, against 10 000
# calls of a trivial method between a minimal sd-bus client and server
# (dde_peer.cpp), on a private bus; rounds alternate, the median ratio per
# round trip is printed; target <= 2.0x. The server waits for keys in a
# terminal (tmux), as an application does. BENCH_N and BENCH_ROUNDS change the sizes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build/bin}" && pwd)
peer=${2:-}
n=${BENCH_N:-10000} rounds=${BENCH_ROUNDS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -z "$peer" ]; then
    peer=$work/dde_peer
    g++ -O2 -std=c++20 "$here/dde_peer.cpp" -o "$peer" $(pkg-config --cflags --libs libsystemd)
fi
cd "$work"
cp "$here/../../tests/fixtures/tables/KUNDEN.DBF" .
"$build/velc" "$here/server.prg" -o SERVER.VLO >/dev/null
sed "s/@N@/$n/" "$here/client.prg" >client.prg
"$build/velc" client.prg -o CLIENT.VLO >/dev/null
dbus-run-session -- bash "$here/rounds.sh" "$build/velrun" "$peer" "$n" "$rounds" >times.txt 2>/dev/null
awk -v n="$n" '
    { dde[NR] = $1; raw[NR] = $2; ratio[NR] = $1 / $2
      printf "round %d: DDE requests %.3f s (%.1f us each), sd-bus calls %.3f s (%.1f us each), %.2fx\n",
             NR, $1, $1 / n * 1e6, $2, $2 / n * 1e6, $1 / $2 }
    END {
        for (i = 1; i <= NR; ++i) for (j = i + 1; j <= NR; ++j)
            if (ratio[j] < ratio[i]) { t = ratio[i]; ratio[i] = ratio[j]; ratio[j] = t }
        m = ratio[int((NR + 1) / 2)]
        printf "median ratio per round trip: %.2fx (target <= 2.0x)\n", m
    }' times.txt
