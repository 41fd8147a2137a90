#!/usr/bin/env bash
# bench/browse/run.sh [BIN_DIR [SQLITE_DATA [SQLITE_PAGE]]]: pages through
# the data benchmark's table (bench/data: 1 000 000 records, indexed on
# NAME) in BROWSE, headless, one PgDn at a time from the top to the end,
# against SQLite's C API walking the same index with keyset paging of 20
# rows a step (sqlite_page.cpp). Rounds alternate the two sides; each prints
# its time and the median of the per-round ratios is the result. Our time is
# the process's wall time less that of the same program without BROWSE, given
# the same key script (so that reading the script is not counted); opening
# BROWSE is the median of runs with a script of Esc alone less the median of
# those without BROWSE, five of each a round. BENCH_RECORDS (default
# 1000000) and BENCH_ROUNDS (default 3) change the size and the rounds.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build/bin}" && pwd)
data=${2:+$(realpath "$2")}
page=${3:+$(realpath "$3")}
records=${BENCH_RECORDS:-1000000}
rounds=${BENCH_ROUNDS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -z "$data" ]; then
    data=$work/bench_data_sqlite
    g++ -std=c++20 -O2 -o "$data" "$here/../data/sqlite_side.cpp" -lsqlite3 ||
        { echo "cannot build the SQLite side (apt-get install libsqlite3-dev)"; exit 1; }
fi
if [ -z "$page" ]; then
    page=$work/bench_browse_sqlite
    g++ -std=c++20 -O2 -o "$page" "$here/sqlite_page.cpp" -lsqlite3 || exit 1
fi

# The table and its index on both sides (not timed).
mkdir "$work/ours" "$work/sqlite"
cp "$build/s\$ext.dat" "$work/ours/struct.dbf"
for prg in make append index; do
    sed "s/^n = 1000000\$/n = $records/" "$here/../data/$prg.prg" >"$work/$prg.prg"
done
cp "$here/browse.prg" "$here/open.prg" "$work/"
for prg in make append index browse open; do
    "$build/velc" "$work/$prg.prg" -o "$work/ours/$prg.VLO" >/dev/null
done
for prg in make append index; do
    (cd "$work/ours" && "$build/velrun" --headless --dump /dev/null "$prg.VLO")
done
(cd "$work/sqlite" && "$data" recs.db "$records" append >/dev/null && "$data" recs.db "$records" index)

# The key scripts: PgDn to the last record (one more finds the end), and Esc alone.
awk -v n="$records" 'BEGIN { for (i = 0; i < n; ++i) print "{PgDn}"; print "{Esc}" }' >"$work/pages.keys"
echo "{Esc}" >"$work/esc.keys"

now() { date +%s.%N; }
# ours PROGRAM KEYS: the wall time of velrun on it, in seconds.
ours() {
    local t0 t1
    t0=$(now)
    (cd "$work/ours" && "$build/velrun" --headless --dump "$work/screen" ${2:+--input "$2"} "$1.VLO" \
        2>"$work/err") || { echo "velrun failed on $1:"; cat "$work/err"; exit 1; }
    t1=$(now)
    awk "BEGIN { print $t1 - $t0 }"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/ratios" ; : >"$work/opens" ; : >"$work/bases"
for r in $(seq "$rounds"); do
    base=$(ours open "$work/pages.keys")
    walk=$(ours browse "$work/pages.keys")
    for _ in 1 2 3 4 5; do
        ours open "$work/esc.keys" >>"$work/bases"
        ours browse "$work/esc.keys" >>"$work/opens"
    done
    set -- $("$page" "$work/sqlite/recs.db")
    rows=$1 sq=$2
    [ "$rows" = "$records" ] || { echo "SQLite saw $rows rows of $records"; exit 1; }
    ow=$(awk "BEGIN { print $walk - $base }")
    ratio=$(awk "BEGIN { print $ow / $sq }")
    printf 'round %d: BROWSE PgDn to the end %.2f s, SQLite keyset pages %.2f s, ratio %.2f\n' \
        "$r" "$ow" "$sq" "$ratio"
    echo "$ratio" >>"$work/ratios"
done
opening=$(awk "BEGIN { print ($(median <"$work/opens") - $(median <"$work/bases")) * 1000 }")
printf 'median ratio %.2f (target <= 2.0); opening BROWSE %.1f ms (target < 20 ms)\n' \
    "$(median <"$work/ratios")" "$opening"
