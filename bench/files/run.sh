#!/usr/bin/env bash
# bench/files/run.sh [BIN_DIR]: the program's own files. FGETS over a 100 MiB
# text of CR LF lines against `wc -l` and Lua 5.4's io.lines, and FWRITE of
# 100 MiB in 4 KiB pieces against dd with the same block size, in one run on
# the same machine (best of 3 wall times; the files are in the page cache).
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

cd "$work"
# 100 MiB of lines of 20 to 79 characters, each ended by CR LF.
awk 'BEGIN { srand(7); s = sprintf("%080d", 0); gsub(/0/, "abcdefgh", s)
             while (size < 104857600) { n = 20 + int(rand() * 60)
                 line = sprintf("%07d ", NR++) substr(s, 1, n - 8); printf "%s\r\n", line
                 size += n + 2 } }' >big.txt
for p in fgets fwrite; do "$build/velc" "$here/$p.prg" -o "$work/$p.VLO"; done

lines=$(wc -l <big.txt)
tv=$(best_of 3 "$build/velrun" --headless fgets.VLO)
[ "$(cat count.txt)" = "$lines" ] || { echo "FGETS counted $(cat count.txt) lines, wc -l $lines"; exit 1; }
tl=$(best_of 3 "$lua" "$here/fgets.lua")
[ "$(cat count.txt)" = "$lines" ] || { echo "Lua counted $(cat count.txt) lines, wc -l $lines"; exit 1; }
tw=$(best_of 3 wc -l big.txt)
printf '%-28s %9s %9s %9s %10s\n' work velrun lua "wc -l" "ratio/lua"
printf '%-28s %8ss %8ss %8ss %10.2f\n' "FGETS, $lines lines" "$tv" "$tl" "$tw" \
    "$(awk "BEGIN { print $tv / $tl }")"

tv=$(best_of 3 "$build/velrun" --headless fwrite.VLO)
[ "$(stat -c %s out.bin)" = 104857600 ] || { echo "FWRITE wrote $(stat -c %s out.bin) bytes"; exit 1; }
td=$(best_of 3 dd if=/dev/zero of=dd.bin bs=4096 count=25600 status=none)
printf '%-28s %9s %9s %9s %10s\n' work velrun "" dd "ratio/dd"
printf '%-28s %8ss %9s %8ss %10.2f\n' "FWRITE 100 MiB, 4 KiB" "$tv" "" "$td" \
    "$(awk "BEGIN { print $tv / $td }")"
