#!/usr/bin/env bash
# tests/tty/tmux_run_test.sh VELC VELRUN WORKDIR: velrun runs run.prg in a tmux
# pane; while its RUN command runs, the pane is the main screen with the
# terminal settings of before the run, and afterwards the console is back on
# the alternate screen, drawn whole. Exit 77 (skipped) without tmux.
set -uo pipefail
velc=$1 velrun=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
rm -rf "$work" && mkdir -p "$work"
"$velc" "$here/run.prg" -o "$work/RUN.VLO" >"$work/velc.out" 2>&1 || { cat "$work/velc.out"; exit 1; }

sock="velmar-run-test-$$"
source "$here/tmux_lib.sh"
screen_is() {  # screen_is 0|1: the main or the alternate screen, within 5 s
    for _ in $(seq 50); do
        [ "$(T display -p '#{alternate_on}')" = "$1" ] && return 0
        sleep 0.1
    done
    fail "alternate_on is not $1"
}

T new-session -d -x 80 -y 25 "cd '$work' && stty -g > before && '$velrun' RUN.VLO; echo \$? > status; stty -g > after; sleep 600"
wait_for "Vor dem Befehl"
screen_is 1
T send-keys x
wait_for "im Befehl"
screen_is 0
cmp -s "$work/before" "$work/during" || fail "the command does not get the terminal as it was"
T send-keys Enter
wait_for "nach dem Befehl"
screen_is 1
wait_for "Vor dem Befehl"
T send-keys x
for _ in $(seq 100); do
    [ -s "$work/status" ] && break
    sleep 0.1
done
[ "$(cat "$work/status" 2>/dev/null)" = 0 ] || fail "exit status $(cat "$work/status" 2>/dev/null)"
screen_is 0
cmp -s "$work/before" "$work/after" || fail "the terminal settings are not restored"
echo ok
