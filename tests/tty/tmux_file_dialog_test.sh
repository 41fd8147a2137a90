#!/usr/bin/env bash
# tests/tty/tmux_file_dialog_test.sh VELC VELRUN WORKDIR: velrun without an
# overlay in a tmux pane of 80x25 shows the file dialog; a double click on a
# directory, a click on a file and on "Auswählen" start it; typed keys do the
# same. Exit 77 (skipped) without tmux.
set -uo pipefail
velc=$1 velrun=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
rm -rf "$work" && mkdir -p "$work/SUB"
for n in A SUB/B; do
    printf '? "running %s"\nWAIT\n' "$n" >"$work/P.PRG"
    (cd "$work" && "$velc" P.PRG -o "$n.VLO" >velc.out 2>&1) || { cat "$work/velc.out"; exit 1; }
done

# The work directory is a drive of its own: a deep path would refuse subdirectories.
printf 'DRIVE W=%s\n' "$work" >"$work/config.dat"

sock="velmar-filedlg-$$"
source "$here/tmux_lib.sh"
# SGR mouse reports at the first cell of a text of the pane (1-based).
at() {
    local row col
    row=$(T capture-pane -p | grep -nF -- "$1" | head -1 | cut -d: -f1)
    col=$(T capture-pane -p | sed -n "${row}p" | awk -v t="$1" '{ print index($0, t) }')
    echo "$col;$row"
}
click() { T send-keys -H $(printf '\e[<0;%sM\e[<0;%sm' "$1" "$1" | od -An -tx1); }
ended() {
    for _ in $(seq 100); do [ -s "$work/status" ] && return 0; sleep 0.1; done
    fail "velrun did not end"
}

T new-session -d -x 80 -y 25 "cd '$work' && '$velrun'; echo \$? > status; sleep 600"
wait_for "Dateiauswahl"
wait_for "[SUB]"
sub=$(at "[SUB]")
click "$sub"
click "$sub"
wait_for "W:\\SUB\\*.VLO"
wait_for "B.VLO"
click "$(at "B.VLO")"
click "$(at "[ Ausw")"
wait_for "running SUB/B"
T send-keys Enter
ended
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status")"

rm -f "$work/status"
T kill-server
T new-session -d -x 80 -y 25 "cd '$work' && '$velrun'; echo \$? > status; sleep 600"
wait_for "Dateiauswahl"
T send-keys A . V L O Enter
wait_for "running A"
T send-keys Enter
ended
echo ok
