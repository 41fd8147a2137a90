#!/usr/bin/env bash
# bench/share/run.sh [BIN_DIR]: the costs of sharing a table between stations.
# - stations: 8 velrun processes, each its own station, append 10 000
#   records each to one shared table with two indexes while 2 more replace
#   random records under RLOCK() (tests/reliability/share.sh at full size,
#   which also checks that nothing is lost), against one process appending
#   the same 80 000 records to the table unshared; target <= 4x.
# - lock and write: 100 000 REPLACEs on a shared table under automatic
#   locking against the same on the table opened exclusively; target <= 3x.
# BENCH_STATIONS and BENCH_PER change the sizes for a quick try.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build/bin}" && pwd)
stations=${BENCH_STATIONS:-8} per=${BENCH_PER:-10000}
total=$((stations * per))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
share=$here/../../tests/reliability
secs() { awk "BEGIN { printf \"%.2f\", $2 - $1 }"; }

# The shared run, checked.
out=$(bash "$share/share.sh" "$build/velc" "$build/velrun" "$work/shared" "$stations" "$per" 2 2000)
echo "$out" | grep -q '^ok$' || { echo "the shared run lost something:"; echo "$out"; exit 1; }
shared=$(echo "$out" | sed -n 's/^stations \([0-9.]*\) s$/\1/p')

# One process, no station: the same records, unshared.
mkdir "$work/single"
cd "$work/single"
for p in share_make share_append; do
    sed "s/@PER@/$total/" "$share/$p.prg" >$p.prg
    "$build/velc" $p.prg -o "${p^^}.VLO" >/dev/null
done
cp "$build/s\$ext.dat" struct.dbf
"$build/velrun" --headless SHARE_MAKE.VLO
t0=$(date +%s.%N)
"$build/velrun" --headless SHARE_APPEND.VLO
t1=$(date +%s.%N)
single=$(secs "$t0" "$t1")

# Lock and write: the table of 1000 records, shared by station 1 or exclusive.
mkdir "$work/replace"
cd "$work/replace"
sed "s/@PER@/1000/" "$share/share_make.prg" >make.prg
sed "s/@PER@/1000/" "$share/share_append.prg" >fill.prg
cp "$build/s\$ext.dat" struct.dbf
for p in make fill; do "$build/velc" $p.prg -o "${p^^}.VLO" >/dev/null; done
"$build/velrun" --headless MAKE.VLO
"$build/velrun" --headless FILL.VLO
rm -f kseq.NDX kval.NDX
best() {  # best EXCLUSIVE: the best of 3 runs of replace.prg, station 1
    sed "s/@EXCLUSIVE@/$1/" "$here/replace.prg" >replace_$1.prg
    "$build/velc" replace_$1.prg -o R_$1.VLO >/dev/null
    local b=999999 t0 t1 s
    for _ in 1 2 3; do
        t0=$(date +%s.%N)
        VELMAR_STATION=1 "$build/velrun" --headless R_$1.VLO
        t1=$(date +%s.%N)
        s=$(secs "$t0" "$t1")
        b=$(awk "BEGIN { print ($s < $b) ? $s : $b }")
    done
    echo "$b"
}
locked=$(best OFF)
exclusive=$(best ON)

ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }
printf '%-34s %8s %8s %7s %s\n' work ours base ratio target
printf '%-34s %8s %8s %7s %s\n' "append: $stations stations + 2 readers" "$shared" "$single" \
    "$(ratio "$shared" "$single")" "<= 4.0 (base: one process, $total records)"
printf '%-34s %8s %8s %7s %s\n' "100000 REPLACEs: shared, autolock" "$locked" "$exclusive" \
    "$(ratio "$locked" "$exclusive")" "<= 3.0 (base: exclusive)"
