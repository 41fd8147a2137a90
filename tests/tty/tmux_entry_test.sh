#!/usr/bin/env bash
# tests/tty/tmux_entry_test.sh VELC VELRUN WORKDIR: an entry screen (entry.prg)
# in a tmux pane of 80x25: keys typed into two GETs, a RANGE refusal, the
# fields' colours while one is edited, and what READ stored. Exit 77
# (skipped) without tmux.
set -uo pipefail
velc=$1 velrun=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
rm -rf "$work" && mkdir -p "$work"
"$velc" "$here/entry.prg" -o "$work/ENTRY.VLO" >"$work/velc.out" 2>&1 || { cat "$work/velc.out"; exit 1; }

sock="velmar-entry-$$"
source "$here/tmux_lib.sh"

T new-session -d -x 80 -y 25 "cd '$work' && VELMAR_TTY_COLOURS=24bit '$velrun' ENTRY.VLO; echo \$? > status; sleep 600"
wait_for "Name:  MEIER"
wait_for "Betrag:   12.50"
# The field being edited and the other GET show in the inverse of the standard colours.
T capture-pane -p -e | grep -F "MEIER" | grep -qF $'\e[48;2;' || fail "the GET has no colour of its own"
T send-keys C-y s c h u l z Enter
wait_for "Name:  SCHULZ"
# 9999 is above the RANGE: the field stays, Ctrl+Y blanks it in decimal entry.
T send-keys 9 9 9 9 Enter
wait_for "Betrag:9,999.00"
T send-keys C-y 1 2 3 . 4 Enter
wait_for "Gespeichert: SCHULZ /  123.40"
wait_for "Ende"
T send-keys x
for _ in $(seq 100); do [ -s "$work/status" ] && break; sleep 0.1; done
[ "$(cat "$work/status" 2>/dev/null)" = 0 ] || fail "exit status $(cat "$work/status" 2>/dev/null)"
echo ok
