#!/usr/bin/env bash
# bench/data/run.sh [BIN_DIR [SQLITE_SIDE]]: runs each work item of the data
# benchmark in velrun (the .prg programs of this folder) and in SQLite
# (sqlite_side.cpp, compiled here when SQLITE_SIDE is not given) on the same
# records, one process per item, and prints the times, the ratios (ours /
# SQLite's) against their targets and the peak memory of INDEX ON.
# BENCH_RECORDS (default 1000000) and BENCH_RUNS (best of, default 3) change
# the size and the repeats, for a quick try.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build/bin}" && pwd)
side=${2:+$(realpath "$2")}
records=${BENCH_RECORDS:-1000000}
runs=${BENCH_RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed (apt-get install time)"; exit 1; }
if [ -z "$side" ]; then
    side=$work/bench_data_sqlite
    g++ -std=c++20 -O2 -o "$side" "$here/sqlite_side.cpp" -lsqlite3 ||
        { echo "cannot build the SQLite side (apt-get install libsqlite3-dev)"; exit 1; }
fi

mkdir "$work/ours" "$work/sqlite"
for prg in "$here"/*.prg; do
    name=$(basename "$prg" .prg)
    sed "s/^n = 1000000\$/n = $records/" "$prg" >"$work/$name.prg"
    "$build/velc" "$work/$name.prg" -o "$work/ours/$name.VLO" >"$work/$name.velc" 2>&1 ||
        echo "$name.prg does not compile: $(grep -m 1 ': ' "$work/$name.velc" | cut -d: -f4-)"
done
cp "$build/s\$ext.dat" "$work/ours/struct.dbf"

# run DIR OUT cmd...: runs cmd in DIR, its screen or output to OUT (errors to
# OUT.err); sets
# rc, secs (wall time) and kib (peak resident memory).
run() {
    local dir=$1 out=$2; shift 2
    local t0 t1
    t0=$(date +%s.%N)
    (cd "$dir" && /usr/bin/time -f %M -o "$work/rss" "$@" >"$out" 2>"$out.err") && rc=0 || rc=$?
    t1=$(date +%s.%N)
    secs=$(awk "BEGIN { print $t1 - $t0 }")
    kib=$(tail -n 1 "$work/rss")
}
velrun() {  # velrun NAME: the program's screen to $work/NAME.out; fails when it did not end normally
    [ -f "$work/ours/$1.VLO" ] || return 1
    run "$work/ours" "$work/$1.out" "$build/velrun" --headless --dump - "$1.VLO"
    grep -q '^Normales Beenden' "$work/$1.out" && return
    echo "$1.prg did not end normally:"
    cat "$work/$1.out.err"
    grep -v '^ *$' "$work/$1.out" | tail -n 5
    return 1
}
sqlite() {  # sqlite WORK: the side's answer to $work/sqlite.out
    run "$work/sqlite" "$work/sqlite.out" "$side" recs.db "$records" "$1"
    [ "$rc" = 0 ] || { echo "the SQLite side failed at $1:"; cat "$work/sqlite.out.err"; exit 1; }
}
answer() { grep -v '^ *$' "$1" | head -n 1 | tr -d ' '; }

# best ITEM SETUP: best of $runs for both sides; SETUP runs untimed before each
# run (it puts the files back that the item changes). Sets tv, ts, mv, ms; tv
# stays empty when our side failed.
best() {
    local item=$1 setup=$2 ok=1
    tv= ts= mv=0 ms=0
    for _ in $(seq "$runs"); do
        $setup || ok=
        if [ -n "$ok" ] && velrun "$item"; then
            if [ -z "$tv" ] || awk "BEGIN { exit !($secs < $tv) }"; then tv=$secs; fi
            [ "$kib" -gt "$mv" ] && mv=$kib
        else
            ok=
        fi
        sqlite "$item"
        if [ -z "$ts" ] || awk "BEGIN { exit !($secs < $ts) }"; then ts=$secs; fi
        [ "$kib" -gt "$ms" ] && ms=$kib
    done
    [ -n "$ok" ] || tv=
}
fresh() {
    rm -f "$work/ours"/recs.* "$work/sqlite"/recs.db
    cp "$build/s\$ext.dat" "$work/ours/struct.dbf"
    velrun make
}
unindexed() { rm -f "$work/ours/names.ndx"; cp "$work/recs0.db" "$work/sqlite/recs.db"; }
none() { :; }

printf '%-32s %10s %10s %7s %7s\n' work velrun sqlite ratio target
line() {  # line WORK TARGET [ANSWER]: the item's row; ANSWER names the answers both sides must agree on
    if [ -z "$tv" ]; then
        printf '%-32s %10s %9.2fs %7s %7s\n' "$1" "not run" "$ts" - "$2"
        return
    fi
    if [ -n "${3:-}" ]; then
        local ours theirs
        ours=$(answer "$work/$item.out") theirs=$(answer "$work/sqlite.out")
        awk "BEGIN { d = $ours - $theirs; exit !(d < 0.005 && d > -0.005) }" ||
            echo "the $3 differ: velrun $ours, sqlite $theirs"
    fi
    printf '%-32s %9.2fs %9.2fs %7.2f %7s\n' "$1" "$tv" "$ts" "$(awk "BEGIN { print $tv / $ts }")" "$2"
}

item=append
best $item fresh
line "append $records records" "<= 1.0" "record counts"
cp "$work/sqlite/recs.db" "$work/recs0.db"

item=index
best $item unindexed
line "INDEX ON name" "<= 0.5"
index_kib=$mv index_ms=$ms indexed=$tv

item=seek
best $item none
line "100000 seeks" "<= 1.0" "hits"

item=sum
best $item none
line "SUM amount FOR date > d" "<= 2.0" "sums"

if [ -n "$indexed" ]; then
    printf '%-32s %8.1f MiB (SQLite %.1f MiB; target <= 64 MiB)\n' "peak memory of INDEX ON" \
        "$(awk "BEGIN { print $index_kib / 1024 }")" "$(awk "BEGIN { print $index_ms / 1024 }")"
fi
