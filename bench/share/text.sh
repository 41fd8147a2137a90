#!/usr/bin/env bash
# bench/share/text.sh [BIN_DIR [SQLITE_SIDE]]: text export and import of the
# data benchmark's records (bench/data: NAME C 20, AMOUNT N 10,2, DAY D, the
# same Park-Miller rows on both sides): COPY TO ... DELIMITED and APPEND FROM
# ... DELIMITED in velrun against the sqlite3 shell's `.mode csv` export and
# `.import --csv` of the same rows, each a process of its own timed from
# outside (best of BENCH_RUNS, default 3). Prints the times and the ratios
# (ours / SQLite's). BENCH_RECORDS (default 1000000) changes the size.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data=$here/../data
build=$(cd "${1:-$here/../../build/bin}" && pwd)
side=${2:+$(realpath "$2")}
records=${BENCH_RECORDS:-1000000}
runs=${BENCH_RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v sqlite3 >/dev/null || { echo "the sqlite3 shell is not installed (apt-get install sqlite3)"; exit 1; }
if [ -z "$side" ]; then
    side=$work/bench_data_sqlite
    g++ -std=c++20 -O2 -o "$side" "$data/sqlite_side.cpp" -lsqlite3 ||
        { echo "cannot build the SQLite side (apt-get install libsqlite3-dev)"; exit 1; }
fi

mkdir "$work/ours" "$work/sqlite"
compile() {  # compile NAME SOURCE: our program NAME.VLO from the source text
    printf '%s\n' "$2" >"$work/$1.prg"
    "$build/velc" "$work/$1.prg" -o "$work/ours/$1.VLO" >/dev/null
}
for prg in make append; do
    sed "s/^n = 1000000\$/n = $records/" "$data/$prg.prg" >"$work/$prg.prg"
    "$build/velc" "$work/$prg.prg" -o "$work/ours/$prg.VLO" >/dev/null
done
compile export $'USE recs\nCOPY TO recs DELIMITED\n? RECCOUNT()'
compile import $'USE empty\nAPPEND FROM recs DELIMITED\n? RECCOUNT()'
compile empty $'USE recs\nCOPY STRUCTURE TO empty'

velrun() {  # velrun NAME: runs NAME.VLO in ours/, its screen to $work/NAME.out
    (cd "$work/ours" && "$build/velrun" --headless --dump "$work/$1.out" "$1.VLO" 2>"$work/$1.err")
    grep -q '^Normales Beenden' "$work/$1.out" || { echo "$1 did not end normally:"; cat "$work/$1.err"; exit 1; }
}
answer() { grep -v '^ *$' "$1" | head -n 1 | tr -d ' '; }
# timed VAR cmd...: the wall time of the command, in VAR.
timed() {
    local var=$1 t0 t1; shift
    t0=$(date +%s.%N)
    "$@"
    t1=$(date +%s.%N)
    printf -v "$var" '%s' "$(awk "BEGIN { print $t1 - $t0 }")"
}
better() { [ -z "$1" ] || awk "BEGIN { exit !($2 < $1) }"; }

# The records, made once on both sides (not timed).
cp "$build/s\$ext.dat" "$work/ours/struct.dbf"
velrun make
velrun append
velrun empty
(cd "$work/sqlite" && "$side" recs.db "$records" append >/dev/null)

sqlite_export() {
    (cd "$work/sqlite" && sqlite3 recs.db -cmd '.mode csv' -cmd '.output recs.csv' 'SELECT * FROM recs;')
}
sqlite_import() {
    (cd "$work/sqlite" && rm -f new.db &&
        sqlite3 new.db 'CREATE TABLE recs(name TEXT, amount REAL, day TEXT);' &&
        sqlite3 new.db '.import --csv recs.csv recs')
}
ours_import() {
    rm -f "$work/ours/empty.dbf" "$work/ours/EMPTY.DBF"
    velrun empty
    timed t velrun import
}

te= ts= ti= tj=
for _ in $(seq "$runs"); do
    timed t velrun export; better "$te" "$t" && te=$t
    timed t sqlite_export; better "$ts" "$t" && ts=$t
    ours_import; better "$ti" "$t" && ti=$t
    timed t sqlite_import; better "$tj" "$t" && tj=$t
done
ours=$(answer "$work/import.out")
theirs=$(sqlite3 "$work/sqlite/new.db" 'SELECT COUNT(*) FROM recs;')
[ "$ours" = "$records" ] && [ "$theirs" = "$records" ] ||
    echo "the record counts differ: velrun $ours, sqlite $theirs, made $records"

printf '%-40s %10s %10s %7s %7s\n' work velrun sqlite ratio target
row() { printf '%-40s %9.2fs %9.2fs %7.2f %7s\n' "$1" "$2" "$3" "$(awk "BEGIN { print $2 / $3 }")" "<= 1.0"; }
row "COPY TO DELIMITED / .mode csv export" "$te" "$ts"
row "APPEND FROM DELIMITED / .import --csv" "$ti" "$tj"
printf '%-40s %9.1f MiB %8.1f MiB\n' "text file size" \
    "$(awk "BEGIN { print $(stat -c %s "$work/ours/RECS.TXT") / 1048576 }")" \
    "$(awk "BEGIN { print $(stat -c %s "$work/sqlite/recs.csv") / 1048576 }")"
