#!/usr/bin/env bash
# bench/report/run.sh [BIN_DIR]: reports against the sqlite3 shell.
# - REPORT FORM of 100 000 records (make.prg: 10 regions of 20 towns) with
#   both group levels, their subtotals and the grand totals, every record a
#   detail line, to a text file, against the sqlite3 shell computing the same
#   sums (GROUP BY region and town, GROUP BY region, the grand total) from the
#   same rows and writing them with .output FILE; the same report SUMMARY too.
#   Each run is a process timed from outside, the sides alternating round by
#   round (BENCH_RUNS, default 7); the median time of each and the median of
#   the per-round ratios (ours / sqlite's); target <= 1.0.
# - A 1 000-page PDF report on the page printer: time and file size; target
#   under 2 s and under 5 MB.
# The grand totals of both sides are compared. BENCH_RECORDS changes the size.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build/bin}" && pwd)
records=${BENCH_RECORDS:-100000}
runs=${BENCH_RUNS:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v sqlite3 >/dev/null || { echo "the sqlite3 shell is not installed (apt-get install sqlite3)"; exit 1; }
cd "$work"

compile() {  # compile NAME SOURCE: NAME.VLO from the source text
    printf '%s\n' "$2" >"$1.prg"
    "$build/velc" "$1.prg" -o "$1.VLO" >/dev/null
}
velrun() {  # velrun NAME: runs NAME.VLO, its screen to NAME.out
    "$build/velrun" --headless --dump "$1.out" "$1.VLO" 2>"$1.err"
    grep -q '^Normales Beenden' "$1.out" || { echo "$1 did not end normally:"; cat "$1.err"; exit 1; }
}
# timed VAR cmd...: the wall time of the command, in VAR.
timed() {
    local var=$1 t0 t1; shift
    t0=$(date +%s.%N)
    "$@"
    t1=$(date +%s.%N)
    printf -v "$var" '%s' "$(awk "BEGIN { print $t1 - $t0 }")"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The rows, made once on both sides (not timed).
cp "$build/s\$ext.dat" struct.dbf
cp "$here/SALES.FRM" .
sed "s/^n = 100000\$/n = $records/" "$here/make.prg" >make.prg
"$build/velc" make.prg -o make.VLO >/dev/null
velrun make
sqlite3 sales.db 'CREATE TABLE sales(region TEXT, town TEXT, name TEXT, amount REAL, qty INTEGER);' \
    '.import --csv ROWS.TXT sales'

compile report $'USE sales\nSET CONSOLE OFF\nREPORT FORM sales TO FILE umsatz'
compile summary $'USE sales\nSET CONSOLE OFF\nREPORT FORM sales SUMMARY TO FILE summe'
sums='SELECT region, town, SUM(amount), SUM(qty) FROM sales GROUP BY region, town;
SELECT region, SUM(amount), SUM(qty) FROM sales GROUP BY region;
SELECT SUM(amount), SUM(qty) FROM sales;'
sqlite_sums() { sqlite3 sales.db -cmd '.output sums.txt' "$sums"; }

: >tr; : >ts; : >tq; : >rr; : >rs
for _ in $(seq "$runs"); do
    timed a velrun report
    timed b velrun summary
    timed q sqlite_sums
    echo "$a" >>tr; echo "$b" >>ts; echo "$q" >>tq
    awk "BEGIN { print $a / $q }" >>rr
    awk "BEGIN { print $b / $q }" >>rs
done
# The grand totals: the line after "*** Gesamt ***", against sqlite's last line.
ours=$(grep -a -A1 -F '*** Gesamt ***' "$(find . -maxdepth 1 -iname umsatz.txt)" | tail -n 1 | awk '{ printf "%.2f %d", $1, $2 }')
theirs=$(tail -n 1 sums.txt | awk -F'|' '{ printf "%.2f %d", $1, $2 }')
[ "$ours" = "$theirs" ] || echo "the grand totals differ: velrun $ours, sqlite $theirs"

# 1 000 pages on the page printer: the form's pages made to fit its page.
sed 's/^LINES = .*/LINES = 50/' SALES.FRM >SEITEN.FRM
printf 'PRINTPDF = SEITEN.PDF\n' >config.dat
per=$(( records * 407 / 1000 ))
compile pdf "USE sales
SET PRINTER TO GRAP
REPORT FORM seiten NEXT $per TO PRINT"
timed tp velrun pdf
pages=$(pdfinfo SEITEN.PDF 2>/dev/null | awk '/^Pages:/ { print $2 }')
[ -n "$pages" ] || pages=$(grep -ac '/Type */Page[^s]' SEITEN.PDF)

printf '%-46s %9s %9s %7s %s\n' work velrun sqlite3 ratio target
printf '%-46s %8.3fs %8.3fs %7.2f %s\n' "REPORT FORM, $records records, 2 groups, to file" \
    "$(median <tr)" "$(median <tq)" "$(median <rr)" "<= 1.0"
printf '%-46s %8.3fs %8.3fs %7.2f %s\n' "the same SUMMARY" "$(median <ts)" "$(median <tq)" \
    "$(median <rs)" "<= 1.0"
printf '%-46s %8.3fs %9s %7s %s\n' "PDF report, $pages pages ($per records)" "$tp" "" "" "< 2 s"
printf '%-46s %7.2f MB %9s %7s %s\n' "PDF file size" \
    "$(awk "BEGIN { print $(stat -c %s SEITEN.PDF) / 1000000 }")" "" "" "< 5 MB"
