#!/usr/bin/env bash
# bench/interp/run.sh [BIN_DIR]: times each loop of this folder in velrun and in
# Lua 5.4 on the same machine in one run and prints the times and the ratios.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build/bin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lua=$(command -v lua5.4 || true)
[ -n "$lua" ] || { echo "lua5.4 is not installed (apt-get install lua5.4)"; exit 1; }

best_of() {  # best_of N cmd...: the shortest wall time of N runs, in seconds
    local n=$1; shift
    local best=
    for _ in $(seq "$n"); do
        local t0 t1
        t0=$(date +%s.%N); "$@" >/dev/null; t1=$(date +%s.%N)
        local t; t=$(awk "BEGIN { print $t1 - $t0 }")
        if [ -z "$best" ] || awk "BEGIN { exit !($t < $best) }"; then best=$t; fi
    done
    printf '%.3f' "$best"
}

printf '%-14s %10s %10s %8s %12s %8s\n' loop velrun lua ratio lua-local ratio
for prg in "$here"/*.prg; do
    name=$(basename "$prg" .prg)
    "$build/velc" "$prg" -o "$work/$name.VLO"
    tv=$(best_of 3 "$build/velrun" --headless "$work/$name.VLO")
    tl=$(best_of 3 "$lua" "$here/$name.lua")
    tll=$tl
    [ -f "$here/${name}_local.lua" ] && tll=$(best_of 3 "$lua" "$here/${name}_local.lua")
    printf '%-14s %9ss %9ss %8.2f %11ss %8.2f\n' "$name" "$tv" "$tl" \
        "$(awk "BEGIN { print $tv / $tl }")" "$tll" "$(awk "BEGIN { print $tv / $tll }")"
done
