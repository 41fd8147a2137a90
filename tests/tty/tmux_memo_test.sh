#!/usr/bin/env bash
# tests/tty/tmux_memo_test.sh VELC VELRUN WORKDIR: MEMOEDIT() (memo.prg) in a
# tmux pane of 80x25: its window with caption and menu bar, keys typed, a
# click that places the caret, F10 and Enter choosing "Speichern und
# Beenden", and the text that comes back. Exit 77 (skipped) without tmux.
set -uo pipefail
velc=$1 velrun=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
rm -rf "$work" && mkdir -p "$work"
"$velc" "$here/memo.prg" -o "$work/MEMO.VLO" >"$work/velc.out" 2>&1 || { cat "$work/velc.out"; exit 1; }

sock="velmar-memo-$$"
source "$here/tmux_lib.sh"

T new-session -d -x 80 -y 25 "cd '$work' && '$velrun' MEMO.VLO; echo \$? > status; sleep 600"
wait_for "Memo Edit"
wait_for "Memo  Bearbeiten"
wait_for "Zweite Zeile"
T send-keys A
wait_for "AErste Zeile"
# A click (SGR press and release) on the "Z" of "Zweite", then a key there.
# The frame's "│" before it is one cell of several bytes: count characters.
row=$(T capture-pane -p | grep -nF "Zweite Zeile" | head -1 | cut -d: -f1)
line=$(T capture-pane -p | sed -n "${row}p")
prefix=$(LC_ALL=C.UTF-8 bash -c 'p=${1%%Zweite*}; echo ${#p}' _ "$line")
col=$((prefix + 1))
T send-keys -H $(printf '\e[<0;%d;%dM\e[<0;%d;%dm' "$col" "$row" "$col" "$row" | od -An -tx1)
T send-keys B
wait_for "BZweite Zeile"
T send-keys F10 Enter
wait_for "Speichern und Beenden"
T send-keys Enter
wait_for "Ergebnis: AErste Zeile|BZweite Zeile"
T capture-pane -p | grep -qF "Memo Edit" && fail "the editor window is still there"
wait_for "Ende"
T send-keys x
for _ in $(seq 100); do [ -s "$work/status" ] && break; sleep 0.1; done
[ "$(cat "$work/status" 2>/dev/null)" = 0 ] || fail "exit status $(cat "$work/status" 2>/dev/null)"
echo ok
