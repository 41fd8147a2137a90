#!/usr/bin/env bash
# file_dialog_test.sh VELC VELRUN WORKDIR: the file dialog driven by scripts:
# at start-up without an overlay, for DBFMENU() and for binding; files,
# directories, drives, patterns, the mouse and the dialog's own answers to
# bad input.
set -uo pipefail
velc=$1 velrun=$2 work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
work=$(cd "$work" && pwd)
fail() { echo "FAIL: $*"; exit 1; }

# C: and D: are directories of the test; the programs say who they are.
c=$work/c d=$work/d
mkdir -p "$c/APP/SUB" "$c/DATEN" "$d" "$c/APP/aaaaaaaaaa/bbbbbbbbbb/cccccccccc/dddddddddd/eeee"
printf 'DRIVE C=%s\nDRIVE D=%s\n' "$c" "$d" >"$c/APP/config.dat"
for p in APP/A APP/B APP/SUB/S; do
    printf '? "running %s"\n? CURDIR()\n' "$(basename $p)" >"$work/$(basename $p).PRG"
    (cd "$work" && "$velc" "$(basename $p).PRG" -o "$c/$p.VLO") || fail "velc $p"
done
cp "$c/APP/A.VLO" "$d/OTHER.VLO"
cp "$c/APP/config.dat" "$d/"
touch "$c/DATEN/X.TXT" "$c/DATEN/Y.TXT" "$c/DATEN/KUNDEN.DBF" "$c/DATEN/.hidden.TXT"
cp "$(dirname "$velrun")/ERR.DAT" "$c/APP/" 2>/dev/null

# run NAME DIR SCRIPT [velrun arguments]: velrun in DIR with the script; its
# screen is NAME.screen, its stderr NAME.err, its exit status in $status.
run() {
    local name=$1 dir=$2 script=$3
    shift 3
    printf '%s' "$script" >"$work/$name.keys"
    (cd "$dir" && "$velrun" --headless --input "$work/$name.keys" --dump "$work/$name.screen" "$@" \
        2>"$work/$name.err")
    status=$?
}
has() { grep -q -F -- "$2" "$work/$1.err" || { cat "$work/$1.err"; fail "$1: no '$2' on stderr"; }; }
shows() { grep -q -F -- "$2" "$work/$1.screen" || { cat "$work/$1.screen"; fail "$1: no '$2' on screen"; }; }

# Start-up without an overlay: the dialog lists the overlays, directories and
# drives; a typed name, a file chosen in the list, a subdirectory and another
# drive each start their overlay.
run typed "$c/APP" 'B.VLO{Enter}'
[ $status = 0 ] || fail "typed: status $status"
has typed '--- DIALOG:  *  Dateiauswahl  *  ---'
has typed 'Wählen Sie für die Ausführung eine Overlay-Datei'
has typed 'directory C:\APP\'
has typed 'files A.VLO B.VLO'
has typed 'dirs [-C-] [-D-] [..] [aaaaaaaaaa] [SUB]'
has typed '--> Auswählen B.VLO'
shows typed 'running B'

run listed "$c/APP" '{Tab}{Down}{Down}{Enter}'
shows listed 'running B'

run subdir "$c/APP" '{Tab}{Tab}{End}{Enter}{Shift+Tab}{Down}{Enter}'
has subdir 'directory C:\APP\SUB\'
has subdir '--> Auswählen S.VLO'
shows subdir 'running S'
shows subdir "$c/APP/SUB/"

run drive "$c/APP" '{Tab}{Tab}{Down}{Down}{Enter}{Shift+Tab}{Down}{Enter}'
has drive 'directory D:\'
shows drive 'running A'
shows drive "$d/"

# The mouse: a double click on [SUB], a click on its file and on "Auswählen".
run mouse "$c/APP" '{DblClick 14,31}{Click 10,11}{Click 10,50}'
has mouse 'directory C:\APP\SUB\'
shows mouse 'running S'

# A wildcard name with a directory changes there and lists what matches;
# hidden files stay out. Then Esc cancels the start-up.
run pattern "$c/APP" 'C:\DATEN\*.TXT{Enter}{Dump}{Esc}'
[ $status = 1 ] || fail "pattern: cancel ended with $status"
has pattern 'directory C:\DATEN\'
has pattern 'files X.TXT Y.TXT'
has pattern '--> Abbrechen'
shows pattern 'Abbruch durch Benutzer'
grep -q -F '.hidden' "$work/pattern.err" && fail "a hidden file is listed"

# Bad input is answered inside the dialog: a missing directory and a pattern
# that matches nothing list no files and stay where they are; an empty name
# says so in a box; a name that does not exist gets the loader's file error.
run bad "$c/APP" 'NOSUCH\*.VLO{Enter}*.XYZ{Enter}{Enter}{Esc}'
[ "$(grep -c -x 'files' "$work/bad.err")" = 2 ] || { cat "$work/bad.err"; fail "bad: not two empty lists"; }
[ "$(grep -c -F 'directory C:\APP\' "$work/bad.err")" = 3 ] || fail "bad: the directory changed"
has bad 'Kein Dateiname angegeben.'
has bad '--> Abbrechen'

run missing "$c/APP" 'NOPE.VLO{Enter}'
[ $status != 0 ] || fail "a missing overlay ran"
has missing 'Datei NOPE.VLO'

# Deeper than the list allows: a subdirectory is refused with a box, the parent is not.
deep="$c/APP/aaaaaaaaaa/bbbbbbbbbb/cccccccccc/dddddddddd"
cp "$c/APP/config.dat" "$deep/"
run deep "$deep" '{Tab}{Tab}{End}{Enter}{Home}{Down}{Down}{Enter}{Esc}'
has deep 'Pfad zu lang'
has deep 'directory C:\APP\aaaaaaaaaa\bbbbbbbbbb\cccccccccc\'
grep -q -F 'eeee\' "$work/deep.err" && fail "deep: went below the limit"

# DBFMENU: cancelled, then "Neu" with the box ticked, then a long mask.
cat >"$work/MENU.PRG" <<'EOF'
x = DBFMENU()
? "[" + x + "]", EVENT(), LASTKEY()
y = DBFMENU("*.DBF", "Tabelle wählen", 7)
? y, EVENT()
z = DBFMENU("*.LONGMASK1")
? z, EVENT()
EOF
(cd "$work" && "$velc" MENU.PRG -o "$c/DATEN/MENU.VLO") || fail "velc MENU"
cp "$c/APP/config.dat" "$c/DATEN/"
run menu "$c/DATEN" '{Esc}NEU.DBF{Tab}{Tab}{Tab}{Tab}{Tab}{Space}{Shift+Tab}{Enter}{Tab}{Down}{Enter}' MENU.VLO
[ $status = 0 ] || { cat "$work/menu.err"; fail "menu: status $status"; }
shows menu '[]                 0                27'
shows menu 'C:\DATEN\NEU.DBF                 6'
shows menu 'C:\DATEN\KUNDEN.DBF                 1'
has menu 'Tabelle wählen'
has menu '--> Neu [X] NEU.DBF'
has menu 'files KUNDEN.DBF'

# Binding without a name asks in the dialog; the copy starts its overlay.
run bind "$c/APP" 'A.VLO{Enter}' --bind
[ $status = 0 ] || { cat "$work/bind.err"; fail "bind: status $status"; }
has bind 'Wählen Sie eine Overlay-Datei für Bindevorgang (Link)'
[ -x "$c/APP/A" ] || fail "no bound copy"
(cd "$c/APP" && ./A --headless --dump "$work/bound.screen" 2>"$work/bound.err") || fail "bound copy"
shows bound 'running A'
run unbound "$c/APP" '{Esc}' --bind
[ $status = 1 ] || fail "a cancelled bind ended with $status"
echo ok
