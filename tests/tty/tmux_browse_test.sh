#!/usr/bin/env bash
# tests/tty/tmux_browse_test.sh VELC VELRUN TABLES WORKDIR: BROWSE (browse.prg)
# in a tmux pane of 80x25: the grid and its lines, a click on a cell, the
# cell edited, the wheel moving on a record, Esc, and what the table holds
# then. Exit 77 (skipped) without tmux.
set -uo pipefail
velc=$1 velrun=$2 tables=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
rm -rf "$work" && mkdir -p "$work"
cp "$tables/KUNDEN.DBF" "$work/KUNDEN.DBF"
"$velc" "$here/browse.prg" -o "$work/BROWSE.VLO" >"$work/velc.out" 2>&1 || { cat "$work/velc.out"; exit 1; }

sock="velmar-browse-$$"
source "$here/tmux_lib.sh"
# SGR mouse reports, as a terminal sends them at a column and row (1-based).
click() {
    T send-keys -H $(printf '\e[<0;%d;%dM\e[<0;%d;%dm' "$1" "$2" "$1" "$2" | od -An -tx1)
}
wheel_down() {
    T send-keys -H $(printf '\e[<65;%d;%dM' "$1" "$2" | od -An -tx1)
}
# The pane cell (1-based row and column) of the first place that shows the text.
where() {
    row=$(T capture-pane -p | grep -nF -- "$1" | head -1 | cut -d: -f1)
    col=$(T capture-pane -p | sed -n "${row}p" | awk -v t="$1" '{ print index($0, t) }')
}

T new-session -d -x 80 -y 25 "cd '$work' && VELMAR_TTY_COLOURS=24bit '$velrun' BROWSE.VLO; echo \$? > status; sleep 600"
wait_for "BROWSE"
wait_for "Meier"
# The headings, the double line under them and the column separators.
wait_for "NAME"
T capture-pane -p | grep -qF "═" || fail "no double line under the headings"
T capture-pane -p | grep -F "Abel" | grep -qF "│" || fail "no line between the columns"
# A click on Abel's town makes that cell current; Ctrl+Y empties it.
where "Kiel"
click "$col" "$row"
T send-keys C-y R o m Enter
wait_for "Rom "
# The wheel: one record on (the next row), then Esc.
wheel_down "$col" "$row"
sleep 0.3
T send-keys Escape
wait_for "Satz: 3"
wait_for "Ort: Rom"
wait_for "Ende"
T send-keys x
for _ in $(seq 100); do [ -s "$work/status" ] && break; sleep 0.1; done
[ "$(cat "$work/status" 2>/dev/null)" = 0 ] || fail "exit status $(cat "$work/status" 2>/dev/null)"
echo ok
