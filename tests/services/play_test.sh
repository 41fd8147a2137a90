#!/usr/bin/env bash
# play_test.sh VELC VELRUN WORKDIR: PLAY and TONE rendered to WAV files (the
# option, config.dat's SOUNDFILE, no device), checked for the stretches that
# sound: start and length in ms and frequency by zero crossings.
set -uo pipefail
velc=$1 velrun=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work" || exit 1
fail() { echo "FAIL: $*"; exit 1; }
(cd "$here" && "$velc" play.prg -o "$work/PLAY.VLO") || fail "velc"

# The three quarters and the tone: start, length (ms), frequency (Hz).
expected="0 219 440
1250 219 880
1500 188 880
1750 220 36"
check() {  # check WAV
    # PLAY alone may cut the last music off after its first chunk: not counted.
    python3 "$here/wav_check.py" "$1" >"$1.all" || fail "cannot read $1"
    head -4 "$1.all" >"$1.found"
    paste <(echo "$expected") "$1.found" | awk '
        NF != 6 { bad = 1 }
        NF == 6 {
            if ($4 < $1 - 5 || $4 > $1 + 25) bad = 1       # the tone may start a chunk late
            if ($5 < $2 - 5 || $5 > $2 + 5) bad = 1
            if ($6 < $3 * 0.9 - 1 || $6 > $3 * 1.1 + 1) bad = 1
        }
        END { exit bad }' || { echo "expected:"; echo "$expected"; echo "found:"; cat "$1.found"; fail "$1"; }
}
screen() {  # screen FILE: ISMUSIC before and after, TONE's result, ISMUSIC after PLAY alone
    [ "$(grep -v '^$' "$1" | head -4 | tr '\n' ' ')" = ".T. .F. .T. .F. " ] || { cat "$1"; fail "screen $1"; }
}

(cd "$work" && "$velrun" --headless --sound opt.wav --dump opt.screen PLAY.VLO 2>opt.err) || fail "run"
screen "$work/opt.screen"
check "$work/opt.wav"

printf 'SOUNDFILE=conf.wav\n' >"$work/config.dat"
(cd "$work" && "$velrun" --headless --dump conf.screen PLAY.VLO 2>conf.err) || fail "run with config"
check "$work/conf.wav"

# NOMUSIC: the music keeps its time and sounds nowhere.
printf 'NOMUSIC\n' >"$work/config.dat"
(cd "$work" && "$velrun" --headless --dump off.screen PLAY.VLO 2>off.err) || fail "run with NOMUSIC"
screen "$work/off.screen"
ls "$work"/*.WAV >/dev/null 2>&1 && fail "NOMUSIC wrote a file"
rm "$work/config.dat"

# Without a device the sound goes to a file named after the application.
(cd "$work" && "$velrun" --headless --dump dev.screen PLAY.VLO 2>dev.err) || fail "run on the device"
if grep -q 'no audio device' "$work/dev.err"; then
    check "$work/PLAY.WAV"
fi
echo ok
