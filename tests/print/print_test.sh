#!/usr/bin/env bash
# tests/print/print_test.sh VELC VELRUN WORKDIR SCENARIO: runs a program that
# prints, and checks what reached the printer.
#   lp    the default port and a queue go to lp (a stand-in on PATH that
#         records its arguments and input); a failing lp keeps the text
#   pdf   the page printer's PDF: page count, each page's text, a rendered
#         page that is not blank, and the PDF handed to lp
#   full  a full disk (a file size limit) while writing a PDF or a text file:
#         error 26, and nothing under the final name
#   cancel  "Druck abbrechen" (Esc) in the page printer's dialog while a page
#         is sent: no further pages; other keys typed meanwhile stay for the
#         program
set -uo pipefail
velc=$1 velrun=$2 work=$3 scenario=$4
here=$(cd "$(dirname "$0")" && pwd)
command -v pdftotext >/dev/null && command -v pdftoppm >/dev/null ||
    { echo "poppler-utils is not installed: skipped"; exit 77; }
rm -rf "$work" && mkdir -p "$work/bin" && cd "$work" || exit 1
fail() { echo "FAIL ($scenario): $*"; exit 1; }
# The stand-in lp: arguments to lp.args, input appended to lp.data; exit
# status from LP_STATUS.
cat >bin/lp <<'LP'
#!/bin/sh
echo "$*" >>"$LP_DIR/lp.args"
cat >>"$LP_DIR/lp.data"
[ "${LP_STATUS:-0}" = 0 ] || echo "lp: The printer or class does not exist." >&2
exit "${LP_STATUS:-0}"
LP
chmod +x bin/lp
export LP_DIR=$work
# compile NAME: NAME.PRG (from stdin) into NAME.VLO.
compile() { cat >"$1.PRG" && "$velc" "$1.PRG" -o "$1.VLO" || fail "velc $1.PRG"; }
# run NAME [env...]: velrun headless with the stand-in first on PATH.
run() {
    local name=$1; shift
    env PATH="$work/bin:$PATH" "$@" "$velrun" --headless --dump "$name.screen" "$name.VLO" \
        2>"$name.stderr"
    echo $? >"$name.status"
}

case $scenario in
lp)
    compile PORT <<'PRG'
SET PRINT ON
? "an lp"
SET PRINT OFF
SET PRINTER TO \\SERVER\BUERO
SET DEVICE TO PRINTER
@ 1, 3 SAY "in die Warteschlange"
SET DEVICE TO SCREEN
PRG
    run PORT
    [ "$(cat PORT.status)" = 0 ] || fail "exit status $(cat PORT.status): $(cat PORT.stderr)"
    printf '%s\n' "" "-d BUERO" >want.args
    diff -u want.args lp.args || fail "lp's arguments"
    printf '\r\nan lp\r\n   in die Warteschlange' >want.data
    cmp want.data lp.data || fail "lp's input: $(od -c lp.data)"
    ls LPT1*.PRN QUEUE*.PRN 2>/dev/null && fail "a spool file was left"
    # A queue that is missing: the printer error, the text kept in the file.
    rm -f lp.args lp.data
    run PORT LP_STATUS=1
    grep -qF "Dieser Drucker gibt keine" PORT.stderr || fail "no printer error: $(cat PORT.stderr)"
    grep -qF "does not exist" PORT.stderr || fail "lp's message is not shown"
    grep -q "an lp" LPT1.PRN || fail "the port's text is lost"
    grep -q "in die Warteschlange" QUEUE.PRN || fail "the queue's text is lost"
    ;;
pdf)
    printf 'PRINTPDF = LISTE.PDF\n' >config.dat
    # 120 lines on the page printer, one document.
    lines='SET PRINTER TO GRAP
SET PRINT ON
FOR i = 1 TO 120
   ? "Zeile " + LTRIM(STR(i)) + " Gr" + CHR(246) + CHR(223) + "e"
NEXT
SET PRINT OFF'
    compile PAGES <<PRG
$lines
SET DEVICE TO PRINTER
@ 10, 20 SAY "Seite vier"
@ 70, 0 SAY "nach dem Umbruch"
SET DEVICE TO SCREEN
PRG
    run PAGES
    [ "$(cat PAGES.status)" = 0 ] || fail "exit status $(cat PAGES.status): $(cat PAGES.stderr)"
    [ -f LISTE.PDF ] || fail "no LISTE.PDF"
    pages=$(pdfinfo LISTE.PDF 2>/dev/null | awk '/^Pages:/ {print $2}')
    [ -z "$pages" ] && pages=$(pdftotext LISTE.PDF - | grep -c $'\f')
    # Lines 4 to 59 of a page (a top margin of 4, page length 60): 120 lines on 3
    # pages; the positioned output is a document of its own on 2 pages.
    [ "$pages" = 2 ] || fail "the second document has $pages pages, not 2"
    pdftotext -f 1 -l 1 -layout LISTE.PDF p1.txt
    grep -q "Seite vier" p1.txt || fail "page 1: $(cat p1.txt)"
    pdftotext -f 2 -l 2 -layout LISTE.PDF p2.txt
    grep -q "nach dem Umbruch" p2.txt || fail "page 2: $(cat p2.txt)"
    # The first document, to lp this time.
    rm -f LISTE.PDF
    rm -f config.dat
    echo "$lines" | compile ONE
    run ONE
    [ "$(cat ONE.status)" = 0 ] || fail "exit status $(cat ONE.status): $(cat ONE.stderr)"
    head -c 5 lp.data | grep -q '%PDF-' || fail "lp was not sent a PDF"
    ls ONE*.PDF 2>/dev/null && fail "the document sent was left behind"
    cp lp.data sent.pdf
    [ "$(pdftotext sent.pdf - | grep -c $'\f')" = 3 ] || fail "not 3 pages"
    for p in 1 2 3; do pdftotext -f $p -l $p -layout sent.pdf page$p.txt; done
    first=(1 56 112) last=(55 111 120)
    for p in 1 2 3; do
        [ "$(grep Zeile page$p.txt | head -1 | sed 's/^ *//')" = "Zeile ${first[p-1]} Größe" ] ||
            fail "page $p does not begin with ${first[p-1]}"
        [ "$(grep Zeile page$p.txt | tail -1 | sed 's/^ *//')" = "Zeile ${last[p-1]} Größe" ] ||
            fail "page $p does not end with ${last[p-1]}"
        [ "$(grep -c Zeile page$p.txt)" = $((last[p-1] - first[p-1] + 1)) ] || fail "lines of page $p"
    done
    # 6 x 12 point cells; the first line printed is the fifth (a top margin of
    # 4 lines on a page of more than 60), four columns in (a left margin of 4
    # on a page wider than 80 columns).
    pdftotext -f 1 -l 1 -bbox sent.pdf boxes.html
    grep -m1 '<word' boxes.html | grep -q 'xMin="24.0.*yMin="60\.' ||
        fail "the first word is not in cell (4, 4)"
    pdftoppm -f 1 -l 1 -r 30 -gray sent.pdf shot || fail "pdftoppm"
    # A page with text has dark pixels (below 128) in its picture.
    python3 - shot-1.pgm <<'PY' || fail "the rendered page is blank"
import sys
data = open(sys.argv[1], 'rb').read()
parts = data.split(maxsplit=4)
pixels = parts[4]
sys.exit(0 if sum(1 for b in pixels if b < 128) > 50 else 1)
PY
    ;;
full)
    compile BIG <<'PRG'
PARAMETERS dest
SET PRINTER TO &dest
SET PRINT ON
FOR i = 1 TO 4000
   ? "Zeile", i, REPLICATE("x", 60)
NEXT
SET PRINT OFF
PRG
    compile BIGPDF <<'PRG'
DO BIG WITH "GRAP"
PRG
    compile BIGTXT <<'PRG'
DO BIG WITH "LISTE.TXT"
PRG
    printf 'PRINTPDF = LISTE.PDF\n' >config.dat
    # A file size limit of 16 KiB stands for a full disk.
    limited() { (trap '' XFSZ; ulimit -f 16; run "$@"); }
    limited BIGPDF
    grep -qF "Schreibfehler in der Ausgabedatei" BIGPDF.stderr || fail "PDF: no error 26: $(cat BIGPDF.stderr)"
    ls -a | grep -qi 'LISTE\|\.part$' && fail "PDF: a file was left: $(ls -a)"
    limited BIGTXT
    grep -qF "Schreibfehler in der Ausgabedatei" BIGTXT.stderr || fail "text: no error 26: $(cat BIGTXT.stderr)"
    ls -a | grep -qi 'LISTE\|\.part$' && fail "text: a file was left: $(ls -a)"
    # Added to an existing file: the file gets back its old contents.
    printf 'schon da\r\n' >LISTE.TXT
    limited BIGTXT
    grep -qF "Schreibfehler" BIGTXT.stderr || fail "append: no error 26"
    [ "$(cat LISTE.TXT)" = $'schon da\r' ] || fail "append: LISTE.TXT was changed"
    ;;
report)
    cp "$here/report/ORTE.FRM" "$here/report/REPORT.PRG" . &&
        cp "$here/../fixtures/tables/KUNDEN.DBF" . || fail "fixtures"
    "$velc" REPORT.PRG -o REPORT.VLO || fail "velc REPORT.PRG"
    run REPORT
    [ "$(cat REPORT.status)" = 0 ] || fail "exit status $(cat REPORT.status): $(cat REPORT.stderr)"
    today=$(date +%m/%d/%Y)
    sed "s#@DATE@#$today#" "$here/report/seiten.want" >seiten.want
    sed "s#@DATE@#$today#" "$here/report/lp.want" >lp.want
    cmp seiten.want seiten.TXT || fail "the report's file: $(diff seiten.want seiten.TXT | cat -A)"
    cmp lp.want lp.data || fail "what lp got: $(diff lp.want lp.data | cat -A)"
    grep -q "Seite Nr" REPORT.screen && fail "the printed report reached the console"
    ;;
cancel)
    printf 'PRINTPDF = LISTE.PDF\n' >config.dat
    compile DREI <<'PRG'
SET PRINTER TO GRAP
SET PRINT ON
FOR i = 1 TO 150
   ? "Zeile", i
NEXT
SET PRINT OFF
ACCEPT "Eingabe: " TO x
? "[" + x + "]"
PRG
    # keys PAGES: the script's keys, then the pages LISTE.PDF must have.
    for case in 'abc{Enter}:3' '{Esc}abc{Enter}:1'; do
        printf '%s\n' "${case%%:*}" >keys
        rm -f LISTE.PDF
        env PATH="$work/bin:$PATH" "$velrun" --headless --input keys --dump DREI.screen DREI.VLO \
            2>DREI.stderr
        pages=$(pdftotext LISTE.PDF - 2>/dev/null | grep -c $'\f')
        [ "$pages" = "${case##*:}" ] || fail "keys ${case%%:*}: $pages pages, not ${case##*:}"
        grep -q '^\[abc\]' DREI.screen || fail "keys ${case%%:*}: the typed keys were lost: $(cat DREI.screen)"
        grep -q "Drucken einer Seite" DREI.screen && fail "the page dialog stayed on the screen"
    done
    ;;
*) fail "unknown scenario" ;;
esac
echo ok
