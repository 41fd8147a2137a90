#!/usr/bin/env bash
# Runs inside the private bus of dde_test.sh: dde_scenario.sh VELRUN VELDDE WORKDIR SOURCES.
set -uo pipefail
velrun=$1 veldde=$2 work=$3 sources=$4
cd "$work" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }
# expect STATUS OUTPUT veldde ARGS...: the exit status and what it prints.
expect() {
    local status=$1 want=$2 got rc
    shift 2
    got=$(timeout 10 "$veldde" "$@" 2>>veldde.err)
    rc=$?
    [ "$rc" = "$status" ] && [ "$got" = "$want" ] ||
        fail "veldde $* gave $rc '$got', expected $status '$want'"
}
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
    command -v tmux >/dev/null && tmux -L veldde$$ kill-server 2>/dev/null
}
trap cleanup EXIT

# No service yet: no connection, at once.
expect 2 "" request SysItems

"$velrun" --headless --dump server.out SERVER.VLO 2>server.err &
server=$!
pids+=("$server")
for _ in $(seq 50); do
    timeout 5 "$veldde" request Formats >/dev/null 2>&1 && break
    sleep 0.1
done

# veldde against the server: the System topic, a field, variables, commands.
expect 0 $'SysItems\tTopics\tFormats' request SysItems
expect 0 "KUNDEN" request topics
expect 0 "CF_TEXT" request Formats
expect 1 "" request Nonsense
expect 1 "" poke Topics x
expect 0 "Meier     " -t KUNDEN request NAME
expect 0 "Guten Tag" -t Memory request greeting
expect 0 "" -t Memory poke amount 99
expect 0 "99" -t Memory request AMOUNT
expect 0 "" -t kunden execute "GO 3"
expect 0 "Schulz    " -t kunden request NAME
expect 1 "" -t kunden execute "DELETE ALL"
expect 1 "" -t kunden execute "SKIP 10"
expect 0 "" -t kunden execute "GO TOP"
expect 1 "" -t Memory -f Image request greeting
expect 2 "" -t NOSUCHALIAS request NAME
grep -c 'negative acknowledgement 4' veldde.err | grep -qx 1 || fail "poke in System: not code 4"

# Wrong types and foreign conversations: refused, and the server goes on.
dest=(--session --print-reply --dest=org.velmar.App.VELMAR /org/velmar/Dde)
dbus-send "${dest[@]}" org.velmar.Dde.Request string:a string:b string:c >wrong.out 2>&1 &&
    fail "Request with wrong types was answered"
grep -q InvalidArgs wrong.out || fail "wrong types: $(cat wrong.out)"
dbus-send "${dest[@]}" org.velmar.Dde.Initiate int32:5 >/dev/null 2>&1 && fail "Initiate(int32)"
dbus-send "${dest[@]}" org.velmar.Dde.Poke uint32:1 string:AMOUNT string:CF_TEXT string:0 \
    >foreign.out 2>&1
grep -q 'uint16 4' foreign.out || fail "a foreign conversation: $(cat foreign.out)"
dbus-send --session --type=signal /org/velmar/Dde org.velmar.Dde.Data string:x 2>/dev/null
expect 0 "99" -t Memory request amount

# An advise link of veldde and one of another velrun program, whose NAME
# receives the text; the server changes the field when told.
"$velrun" --headless --dump watcher.out WATCHER.VLO 2>watcher.err &
watcher=$!
pids+=("$watcher")
timeout 10 "$veldde" -t KUNDEN advise NAME -n 1 >advise.out 2>advise.err &
advise=$!
# A peer that leaves with its link still there.
"$veldde" -t KUNDEN advise ORT -n 5 -w 10 >/dev/null 2>&1 &
leaving=$!
for _ in $(seq 50); do [ -e linked ] && break; sleep 0.1; done
sleep 0.3
kill -9 "$leaving"
expect 0 "" -t Memory poke go J
wait "$advise" || fail "veldde advise: $(cat advise.err)"
[ "$(cat advise.out)" = "Neumann   " ] || fail "advised text: '$(cat advise.out)'"

# The other program.
timeout 30 "$velrun" --headless --dump client.out CLIENT.VLO 2>client.err || fail "client run"
diff <(grep -v '^ *$' client.out) "$sources/client.expected" || fail "client output"
grep -q 'Keine Verbindung geschlossen' client.err || fail "no box for the refused link"

# The server disappears in the middle of the watcher's conversation.
kill -9 "$server"
touch gone
timeout 10 tail --pid="$watcher" -f /dev/null || fail "the watcher hangs"
diff <(grep -v '^ *$' watcher.out) "$sources/watcher.expected" || fail "watcher output"

# A program that waits for keys in a terminal answers meanwhile.
if command -v tmux >/dev/null; then
    tmux -L veldde$$ -f /dev/null new-session -d -x 100 -y 40 "$velrun KEYWAIT.VLO"
    for _ in $(seq 50); do
        timeout 5 "$veldde" request Formats >/dev/null 2>&1 && break
        sleep 0.1
    done
    expect 0 "wartet" -t Memory request greeting
    expect 0 "" -t Memory poke greeting "gelesen"
    expect 0 "gelesen" -t Memory request greeting
    tmux -L veldde$$ send-keys o
    sleep 0.5
    expect 2 "" -t Memory request greeting
    tmux -L veldde$$ kill-server
fi
exit $failed
