#!/usr/bin/env bash
# Inside the private bus of run.sh: rounds.sh VELRUN PEER N ROUNDS, in the
# work directory (velrun's server in tmux); one line per round: seconds of the DDE requests, of the calls.
set -euo pipefail
velrun=$1 peer=$2 n=$3 rounds=$4
secs() { awk "BEGIN { printf \"%.4f\", $2 - $1 }"; }
# The server waits for keys in a terminal of its own (tmux).
tmux -L velbench$$ -f /dev/null new-session -d -x 100 -y 40 "$velrun SERVER.VLO"
"$peer" serve &
raw=$!
trap 'kill $raw 2>/dev/null; tmux -L velbench$$ kill-server 2>/dev/null' EXIT
sleep 1
for _ in $(seq "$rounds"); do
    t0=$(date +%s.%N)
    "$velrun" --headless --dump out.txt CLIENT.VLO >/dev/null 2>&1
    t1=$(date +%s.%N)
    "$peer" call "$n"
    t2=$(date +%s.%N)
    grep -q 'last: Meier' out.txt || { echo "the requests failed" >&2; cat out.txt >&2; exit 1; }
    echo "$(secs "$t0" "$t1") $(secs "$t1" "$t2")"
done
