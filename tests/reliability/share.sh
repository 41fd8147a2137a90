#!/usr/bin/env bash
# share.sh VELC VELRUN WORKDIR [STATIONS PER READERS ROUNDS]: STATIONS velrun
# processes, each its own station, append PER records each to one shared
# table with two open indexes under automatic locking, while READERS more
# stations seek ROUNDS random records and replace them under RLOCK(). Then
# the table must hold STATIONS x PER whole records, each index one key per
# record in order (our reader and, where installed, index_dump), and no lock
# may be left. Prints the time the stations took ("stations N.NN s").
# With SHARE_KILL=1 a station holding RLOCK() and an appending station are
# killed (SIGKILL) half-way; the others must still finish. With
# SHARE_DEFAULTS=1 the appending stations keep the default retry count and
# pause, so their automatic locks must wait for each other by themselves.
set -uo pipefail
velc=$(realpath "$1") velrun=$(realpath "$2") work=$3
stations=${4:-4} per=${5:-500} readers=${6:-2} rounds=${7:-300}
kill=${SHARE_KILL:-0}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
work=$(cd "$work" && pwd)
rm -rf "${work:?}"/*
# The counts go into the programs' @PER@, @STATIONS@ and @ROUNDS@.
for p in share_make share_append share_reader share_check share_hold; do
    sed "s/@PER@/$per/; s/@STATIONS@/$stations/; s/@ROUNDS@/$rounds/" "$here/$p.prg" >"$work/$p.prg"
    [ "${SHARE_DEFAULTS:-0}" = 1 ] && [ $p = share_append ] &&
        sed -i '/^x = RETRYCNT(/d; /^x = TIMEOUT(/d' "$work/$p.prg"
    (cd "$work" && "$velc" $p.prg -o "${p^^}.VLO") || { echo "velc failed on $p.prg"; exit 1; }
done
cp "$(dirname "$velrun")/s\$ext.dat" "$work/struct.dbf" || exit 1
run() {  # run STATION NAME: becomes velrun NAME.VLO as that station, its screen to NAME.STATION.out
    cd "$work" && VELMAR_STATION=$1 exec "$velrun" --headless --dump "$work/$2.$1.out" "$2.VLO" \
        2>"$work/$2.$1.err"
}
(run 0 SHARE_MAKE) || { echo "the table cannot be made"; exit 1; }
fail=0
pids=()
holder=
t0=$(date +%s.%N)
for s in $(seq 1 "$stations"); do run "$s" SHARE_APPEND & pids+=($!); done

if [ "$kill" = 1 ]; then
    # A station holds the record the readers want first until it is killed.
    run 250 SHARE_HOLD &
    holder=$!
    for _ in $(seq 1 1000); do [ -f "$work/held.DBF" ] && break; sleep 0.01; done
fi
for r in $(seq 1 "$readers"); do run $((stations + r)) SHARE_READER & pids+=($!); done
killed=0
if [ "$kill" = 1 ]; then
    # Station 1 dies inside its appends once the table has grown a little.
    for _ in $(seq 1 3000); do
        n=$(od -An -tu4 -j4 -N4 "$work/recs.DBF" | tr -d ' ')
        [ "${n:-0}" -ge $((per / 2)) ] && break
        sleep 0.005
    done
    kill -KILL "$holder" || { echo "the station holding RLOCK() ended early"; fail=1; }
    kill -KILL "${pids[0]}" && killed=1
    wait "$holder" "${pids[0]}" 2>/dev/null
    echo "killed: the station holding RLOCK(), station 1 at $n records"
fi
for i in "${!pids[@]}"; do
    wait "${pids[$i]}"
    rc=$?
    [ "$killed" = 1 ] && [ "$i" = 0 ] && continue
    [ $rc = 0 ] || { echo "station $((i + 1)): exit status $rc"; cat "$work"/*.$((i + 1)).err; fail=1; }
done
t1=$(date +%s.%N)
echo "stations $(awk "BEGIN { printf \"%.2f\", $t1 - $t0 }") s"
(run 253 SHARE_CHECK) || { echo "check run failed"; cat "$work/SHARE_CHECK.253.err"; fail=1; }
screen=$work/SHARE_CHECK.253.out
got() { grep -E "^$1 " "$screen" | sed 's/ *$//'; }
[ "$(got flock)" = "flock yes" ] || { echo "a lock was left: $(got flock)"; fail=1; }
[ "$(got bad)" = "bad 0" ] || { echo "$(got bad) (torn, misplaced or repeated records)"; fail=1; }
count=$(got count | cut -d' ' -f2)
if [ "$killed" = 1 ]; then
    # The killed station's records are whole; those of the others all there.
    others=$(( (stations - 1) * per ))
    [ "$count" -ge "$others" ] && [ "$count" -le $((stations * per)) ] ||
        { echo "count $count, expected $others to $((stations * per))"; fail=1; }
else
    [ "$count" = $((stations * per)) ] || { echo "count $count, expected $((stations * per))"; fail=1; }
fi
[ "$(got keys)" = "keys $count $count" ] || { echo "$(got keys), expected $count in each index"; fail=1; }
# The other program's reader lists every record once and in order too.
if command -v index_dump >/dev/null; then
    for x in kseq kval; do
        lines=$(index_dump "$work/$x.NDX" x 2>&1 | grep -c .)
        [ "$lines" = "$count" ] || { echo "index_dump $x: $lines entries, expected $count"; fail=1; }
    done
    index_dump "$work/kseq.NDX" x | awk '{ print $1 * 1000000 + $2 }' | sort -c -n 2>/dev/null ||
        { echo "index_dump kseq: keys out of order"; fail=1; }
fi
grep -h replaced "$work"/SHARE_READER.*.out | sed 's/ *$//' | tr '\n' ' '; echo
[ $fail = 0 ] && echo "ok"
exit $fail
