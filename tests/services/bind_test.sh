#!/usr/bin/env bash
# bind_test.sh VELC VELRUN WORKDIR: velrun --bind writes a copy that runs its
# overlay without being told; bad overlays are refused; a second bind asks.
set -uo pipefail
velc=$1 velrun=$2 work=$3
rm -rf "$work" && mkdir -p "$work/app" "$work/elsewhere" || exit 1
fail() { echo "FAIL: $*"; exit 1; }
marker='.@@$$$@@.'

# The unbound runtime holds the marker once: in the field binding patches.
[ "$(grep -a -F -o "$marker" "$velrun" | wc -l)" = 1 ] || fail "velrun holds the marker not exactly once"

printf '? "bound and running"\n' >"$work/BUCH.PRG"
(cd "$work" && "$velc" BUCH.PRG -o app/BUCH.VLO) || fail "velc"
cp "$(dirname "$velrun")/ERR.DAT" "$work/app/" 2>/dev/null

# Binding: the copy sits beside the overlay, executable, with the name in its field.
"$velrun" --headless --bind "$work/app/BUCH.VLO" 2>"$work/bind.err" || { cat "$work/bind.err"; fail "bind"; }
bound=$work/app/BUCH
[ -x "$bound" ] || fail "no executable copy"
[ "$(stat -c %s "$bound")" = "$(stat -c %s "$velrun")" ] || fail "the copy's size differs"
[ "$(grep -a -F -o "$marker" "$bound" | wc -l)" = 0 ] || fail "the copy still holds the marker"
grep -a -q -F 'BUCH.VLO' "$bound" || fail "no bound name in the copy"
[ "$(cmp -l "$velrun" "$bound" | wc -l)" -le 24 ] || fail "more than the field changed"

# The bound copy runs its overlay without a name, from its own directory and from elsewhere.
for dir in app elsewhere; do
    (cd "$work/$dir" && "$bound" --headless --dump "$work/$dir.screen" 2>"$work/$dir.err")
    status=$?
    [ $status = 0 ] || { cat "$work/$dir.err"; fail "bound copy in $dir ended with $status"; }
    grep -q 'bound and running' "$work/$dir.screen" || fail "bound copy in $dir did not run BUCH.VLO"
done

# A second bind asks before overwriting: Cancel leaves the copy as it was.
touch -d '2000-01-01' "$bound"
printf '{Cancel}\n' >"$work/cancel.keys"
"$velrun" --headless --input "$work/cancel.keys" --bind "$work/app/BUCH.VLO" 2>"$work/again.err"
[ $? = 1 ] || fail "a cancelled bind did not end with 1"
grep -q 'bereits vorhanden' "$work/again.err" || fail "no confirmation before overwriting"
[ "$(stat -c %Y "$bound")" = "$(date -d 2000-01-01 +%s)" ] || fail "cancel rewrote the copy"

# Overlays of the other format and of no format are refused with their file
# errors (136 and 135).
printf '\x30\xf8rest' >"$work/app/OLD.VLO"
printf '\x00\x00rest' >"$work/app/JUNK.VLO"
for case in "OLD|Dateiformat wird nicht unterstützt" "JUNK|Ungültiges Dateiformat"; do
    name=${case%%|*} text=${case#*|}
    "$velrun" --headless --bind "$work/app/$name.VLO" 2>"$work/$name.err" && fail "$name was bound"
    grep -q -F "$text" "$work/$name.err" || { cat "$work/$name.err"; fail "$name without: $text"; }
    [ -e "$work/app/$name" ] && fail "$name left a copy"
done
echo ok
