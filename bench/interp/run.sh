#!/usr/bin/env bash
# bench/interp/run.sh [BIN_DIR]: runs each loop of this folder in velrun and in
# Lua 5.4 (with globals, NAME.lua, and with locals, NAME_local.lua) in one run,
# alternating the three for BENCH_ROUNDS rounds (default 5), and prints the
# median time of each and the median of the per-round ratios (ours / Lua's).
# macro.prg is also compared with expr.prg, the same expression compiled, and
# walk.prg runs over a table that make_walk.prg makes first (not timed); its
# Lua side subtracts the time of building its records.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build/bin}" && pwd)
rounds=${BENCH_ROUNDS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lua=$(command -v lua5.4 || true)
[ -n "$lua" ] || { echo "lua5.4 is not installed (apt-get install lua5.4)"; exit 1; }

for prg in "$here"/*.prg; do
    "$build/velc" "$prg" -o "$work/$(basename "$prg" .prg).VLO" >/dev/null
done
cp "$build/s\$ext.dat" "$work/struct.dbf"
(cd "$work" && "$build/velrun" --headless make_walk.VLO >/dev/null)

secs() {  # secs cmd...: wall time of one run in seconds, output dropped
    local t0 t1
    t0=$(date +%s%N)
    (cd "$work" && "$@" >/dev/null)
    t1=$(date +%s%N)
    awk "BEGIN { print ($t1 - $t0) / 1e9 }"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk "BEGIN { printf \"%.2f\", ($2 > 0) ? $1 / $2 : 0 }"; }

printf '%-10s %9s %9s %7s %10s %7s\n' loop velrun lua ratio lua-local ratio
for prg in "$here"/*.prg; do
    name=$(basename "$prg" .prg)
    lg=$here/$name.lua
    ll=$here/${name}_local.lua
    [ -f "$lg" ] || continue
    [ -f "$ll" ] || ll=$lg  # no locals to gain
    : >"$work/tv" >"$work/tl" >"$work/tll" >"$work/rg" >"$work/rl"
    for _ in $(seq "$rounds"); do
        tv=$(secs "$build/velrun" --headless "$name.VLO")
        tl=$(secs "$lua" "$lg")
        tll=$(secs "$lua" "$ll")
        if [ "$name" = walk ]; then  # only the walk counts on Lua's side
            tl=$(awk "BEGIN { print $tl - $(secs "$lua" "$lg" build) }")
            tll=$(awk "BEGIN { print $tll - $(secs "$lua" "$ll" build) }")
        fi
        echo "$tv" >>"$work/tv"; echo "$tl" >>"$work/tl"; echo "$tll" >>"$work/tll"
        ratio "$tv" "$tl" >>"$work/rg"; echo >>"$work/rg"
        ratio "$tv" "$tll" >>"$work/rl"; echo >>"$work/rl"
    done
    printf '%-10s %8.3fs %8.3fs %7.2f %9.3fs %7.2f\n' "$name" "$(median <"$work/tv")" \
        "$(median <"$work/tl")" "$(median <"$work/rg")" "$(median <"$work/tll")" "$(median <"$work/rl")"
done

# The macro of an unchanged text against the same expression compiled.
: >"$work/rm"
for _ in $(seq "$rounds"); do
    tm=$(secs "$build/velrun" --headless macro.VLO)
    te=$(secs "$build/velrun" --headless expr.VLO)
    ratio "$tm" "$te" >>"$work/rm"; echo >>"$work/rm"
done
printf 'macro / compiled expression: %.2f\n' "$(median <"$work/rm")"

# Start-up to the first output: a program that prints one line and quits.
printf '? "x"\nQUIT\n' >"$work/hello.prg"
"$build/velc" "$work/hello.prg" -o "$work/hello.VLO" >/dev/null
: >"$work/ts"
for _ in $(seq "$rounds"); do secs "$build/velrun" --headless hello.VLO >>"$work/ts"; done
printf 'start-up to first output: %.1f ms\n' "$(awk "BEGIN { print $(median <"$work/ts") * 1000 }")"
