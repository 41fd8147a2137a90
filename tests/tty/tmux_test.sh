#!/usr/bin/env bash
# tests/tty/tmux_test.sh VELC VELRUN WORKDIR SCENARIO: runs velrun on show.prg
# (menu.prg for the menu scenario) in a tmux pane of 80x25, sends keys and signals, and checks what the pane
# shows (text and colours from capture-pane -e) and that the terminal is
# given back as it was (settings, main screen). Exit 77 (skipped) without tmux.
set -uo pipefail
velc=$1 velrun=$2 work=$3 scenario=$4
here=$(cd "$(dirname "$0")" && pwd)
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
rm -rf "$work" && mkdir -p "$work"
# The menu and inkey scenarios run programs of their own; every other one runs show.prg.
prg=show first="Division durch Null"
[ "$scenario" = menu ] && prg=menu first="Menütest"
[ "$scenario" = inkey ] && prg=queries first="Fenster bereit"
"$velc" "$here/$prg.prg" -o "$work/SHOW.VLO" >"$work/velc.out" 2>&1 || { cat "$work/velc.out"; exit 1; }

sock="velmar-test-$$-$scenario"
fail_context=$scenario
source "$here/tmux_lib.sh"
wait_status() {
    for _ in $(seq 100); do
        [ -s "$work/status" ] && return 0
        sleep 0.1
    done
    fail "velrun did not end"
}
# The line of the pane that holds the text must hold the escape sequence too.
expect_colour() {
    T capture-pane -p -e | grep -F -- "$1" | grep -qF -- "$2" || fail "\"$1\" is not drawn with $(printf %q "$2")"
}
restored() {
    [ "$(T display -p '#{alternate_on}')" = 0 ] || fail "the main screen is not back"
    cmp -s "$work/before" "$work/after" || fail "the terminal settings are not restored"
}

T new-session -d -x 80 -y 25 "cd '$work' && stty -g > before && VELMAR_TTY_COLOURS=24bit '$velrun' SHOW.VLO; echo \$? > status; stty -g > after; sleep 600"
wait_for "$first"
[ "$(T display -p '#{alternate_on}')" = 1 ] || fail "the alternate screen is not used"
velrun_pid=$(pgrep -P "$(T display -p '#{pane_pid}')" -x velrun)

case $scenario in
keys)
    e=$'\e'
    expect_colour "Hallo Terminal" "$e[38;2;128;128;128m"  # W+/B is attribute 39: grey on green
    expect_colour "Hallo Terminal" "$e[48;2;0;128;0m"
    expect_colour "Gelb auf Rot" "$e[38;2;255;255;0m"
    expect_colour "Gelb auf Rot" "$e[48;2;128;0;0m"
    expect_colour "Gelb auf Rot" "$e[48;2;255;255;255m"    # the blanks before it
    wait_for "Müller €"                                     # CP1252 shown as Unicode
    wait_for "╔════"                                        # a box in box-drawing characters
    wait_for "╚════"
    T send-keys I                                           # the first letter of Ignorieren
    wait_for "nach Ignorieren"
    wait_for "Division durch Null"
    T send-keys Right Right Enter                           # over to Ignorieren, taken
    wait_for "Taste:"
    T send-keys F1                                          # F1 is 550: WAIT TO keeps "&"
    wait_for "Taste &."
    wait_status
    [ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status")"
    restored
    wait_for "zweimal ignoriert"                            # the last screen stays readable
    ;;
resize)
    # The main window takes the new size: the box, centred on it, moves.
    column() { T capture-pane -p | grep -F -- "$1" | head -1 | awk -v t="$1" '{ print index($0, t) }'; }
    before=$(column "!!! Fehler !!!")
    T resize-window -x 100 -y 30
    for _ in $(seq 50); do
        [ "$(column "!!! Fehler !!!")" -gt "$before" ] 2>/dev/null && break
        sleep 0.1
    done
    [ "$(column "!!! Fehler !!!")" = $((before + 10)) ] || fail "the box did not move with the new size"
    wait_for "Hallo Terminal"
    T send-keys A
    wait_status
    restored
    ;;
sigterm | sigsegv)
    sig=${scenario#sig}
    kill -s "${sig^^}" "$velrun_pid"
    wait_status
    want=$((128 + $(kill -l "${sig^^}")))
    [ "$(cat "$work/status")" = "$want" ] || fail "exit status $(cat "$work/status"), not $want"
    restored
    ;;
mouse)
    # A click (SGR press and release, as a terminal reports it) on a button.
    click() {
        local row col
        row=$(T capture-pane -p | grep -nF -- "$1" | head -1 | cut -d: -f1)
        col=$(T capture-pane -p | sed -n "${row}p" | awk -v t="$1" '{ print index($0, t) + 2 }')
        T send-keys -H $(printf '\e[<0;%d;%dM\e[<0;%d;%dm' "$col" "$row" "$col" "$row" |
            od -An -tx1)
    }
    click "[ Ignorieren ]"
    wait_for "nach Ignorieren"
    wait_for "Division durch Null"
    click "[ Abbrechen ]"
    wait_status
    [ "$(cat "$work/status")" = 1 ] || fail "exit status $(cat "$work/status")"
    restored
    ;;
inkey)
    # The window's frame is there in the text: sides, corners and the shadow's edge.
    wait_for "└──────"
    T capture-pane -p | grep -F "Fenster bereit" | grep -qF "│" || fail "the window has no sides"
    T send-keys Home                                        # INKEY renumbers Home to 1
    wait_for "INKEY 1"
    # A click on the "i" of "Klick mich" (pane row 2, column 5) ends the WAIT.
    T send-keys -H $(printf '\e[<0;5;2M\e[<0;5;2m' | od -An -tx1)
    wait_for "Ereignis 10 bei 1,4"
    T send-keys x
    wait_for "Ende 120"
    wait_status
    [ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status")"
    restored
    ;;
stop)
    kill -s TSTP "$velrun_pid"
    for _ in $(seq 50); do
        [ "$(T display -p '#{alternate_on}')" = 0 ] && break
        sleep 0.1
    done
    [ "$(T display -p '#{alternate_on}')" = 0 ] || fail "a stopped run keeps the terminal"
    kill -s CONT "$velrun_pid"
    for _ in $(seq 50); do
        [ "$(T display -p '#{alternate_on}')" = 1 ] && break
        sleep 0.1
    done
    wait_for "Division durch Null"  # drawn again
    T send-keys A
    wait_status
    restored
    ;;
ctrl-c)
    # One at a time: signals that come while one is handled merge into it.
    for _ in 1 2 3; do
        T send-keys C-c
        sleep 0.3
    done
    wait_status
    [ "$(cat "$work/status")" = 130 ] || fail "exit status $(cat "$work/status")"
    restored
    ;;
menu)
    # The bar is on the top row even though the console fills the pane.
    [ "$(T capture-pane -p | head -1 | awk '{ print $1 }')" = Datei ] || fail "the menu bar is not on the top row"
    T send-keys M-d                                  # Alt+D opens Datei
    wait_for "Speichern"
    expect_colour "ffnen" "$(printf '\e[48;2;0;0;128m')"  # the first item is highlighted
    T send-keys Down Enter                           # Speichern
    wait_for "Gewählt: 1,2 [ ]"
    T send-keys F10 Right Enter                      # Info, a pad without items
    wait_for "Gewählt: 2,0 [ ]"
    row=1 col=$(T capture-pane -p | head -1 | awk '{ print index($0, "Datei") + 1 }')
    T send-keys -H $(printf '\e[<0;%d;%dM\e[<0;%d;%dm' "$col" "$row" "$col" "$row" | od -An -tx1)
    wait_for "Ende"
    line=$(T capture-pane -p | grep -nF -- "Ende" | head -1 | cut -d: -f1)
    T send-keys -H $(printf '\e[<0;%d;%dM\e[<0;%d;%dm' "$col" "$line" "$col" "$line" | od -An -tx1)
    wait_for "Gewählt: 1,4 [ ]"
    T send-keys Escape
    wait_status
    [ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status")"
    restored
    ;;
*) fail "no such scenario" ;;
esac
echo "ok ($scenario)"
