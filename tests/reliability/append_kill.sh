#!/usr/bin/env bash
# append_kill.sh VELC VELRUN WORKDIR: a run appending to an indexed table is
# killed (SIGKILL) half-way; the table must open with the count of the whole
# records in the file, read back as written and rebuild an index that finds
# each of them; one more append must leave a header that independent readers
# (where installed) take every record from.
set -uo pipefail
velc=$(realpath "$1") velrun=$(realpath "$2") work=$3
here=$(cd "$(dirname "$0")" && pwd)
tables=$here/../fixtures/tables
mkdir -p "$work"
work=$(cd "$work" && pwd)
rm -rf "${work:?}"/*
for p in append_kill append_check; do
    (cd "$here" && "$velc" $p.prg -o "$work/${p^^}.VLO") || { echo "velc failed on $p.prg"; exit 1; }
done
cp "$tables/KUNDEN.DBF" "$tables/KNAME.NDX" "$work/" || exit 1
header=225 length=42 fixture=6
dbf=$work/KUNDEN.DBF
size() { stat -c %s "$dbf"; }
count() { od -An -tu4 -j4 -N4 "$dbf" | tr -d ' '; }

# Killed once a fifth of the appends are in the file; a run that ends first
# (a very fast machine) still leaves a table to check.
(cd "$work" && exec "$velrun" --headless APPEND_KILL.VLO >/dev/null 2>"$work/kill.stderr") &
pid=$!
goal=$((header + (fixture + 20000) * length))
killed=0
for _ in $(seq 1 3000); do
    if ! kill -0 $pid 2>/dev/null; then break; fi
    if [ "$(size)" -ge $goal ]; then kill -KILL $pid && killed=1; break; fi
    sleep 0.01
done
[ $killed = 0 ] && kill -0 $pid 2>/dev/null && { kill -KILL $pid; echo "the run wrote too little"; exit 1; }
wait $pid 2>/dev/null
fail=0
before_size=$(size) before_count=$(count)
whole=$(((before_size - header) / length))
echo "killed=$killed size=$before_size header count=$before_count whole records=$whole"
if [ $killed = 1 ] && [ "$before_count" -ge "$whole" ]; then
    echo "the header already held every record: the kill came after the end"
fi

(cd "$work" && "$velrun" --headless --dump "$work/check.screen" APPEND_CHECK.VLO 2>"$work/check.stderr")
status=$?
[ $status = 0 ] || { echo "check run: exit status $status"; cat "$work/check.stderr"; fail=1; }
want=$(printf 'count %d\nkeys %d\nbad 0' $whole $whole)
got=$(grep -E '^(count|keys|bad) ' "$work/check.screen" | sed 's/ *$//')
if [ "$got" != "$want" ]; then
    echo "check run's screen:"; cat "$work/check.screen"; echo "expected:"; echo "$want"; fail=1
fi
# The record it appends lies behind all the others and the header counts them all.
after=$((whole + 1))
[ "$(size)" = $((header + after * length)) ] && [ "$(count)" = $after ] ||
    { echo "after the check run: size $(size), header count $(count), expected $after records"; fail=1; }

# Independent readers go by the header's count.
py=/usr/bin/python3
if [ -x $py ] && $py -c 'import dbf' 2>/dev/null; then
    n=$($py -c 'import dbf,sys; t=dbf.Table(sys.argv[1]); t.open(); print(len(t), repr(t[-1].name), repr(t[-2].name))' "$dbf" 2>&1)
    [ "$n" = "$after 'Z         ' 'N$(printf '%9d' $((whole - fixture)))'" ] || { echo "python3-dbf: $n"; fail=1; }
fi
if command -v dbf_dump >/dev/null; then
    # dbf_dump leaves out the deleted fourth record.
    n=$(dbf_dump "$dbf" 2>&1 | wc -l)
    [ "$n" = $((after - 1)) ] || { echo "dbf_dump: $n lines"; fail=1; }
fi
[ $fail = 0 ] && echo "ok"
exit $fail
