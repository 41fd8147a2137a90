# Sourced by the tmux tests after they set $sock (and, to name a scenario in
# failures, $fail_context): T runs tmux on the test's own server, which goes
# when the test ends; fail shows the pane and ends the test; wait_for waits
# (up to 10 s) until the pane shows the text.
T() { tmux -L "$sock" -f /dev/null "$@"; }
trap 'T kill-server >/dev/null 2>&1' EXIT
fail() {
    echo "FAIL${fail_context:+ ($fail_context)}: $*"
    echo "--- pane:"
    T capture-pane -p -e | cat -v
    exit 1
}
wait_for() {
    for _ in $(seq 100); do
        T capture-pane -p | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    fail "the pane never showed \"$1\""
}
