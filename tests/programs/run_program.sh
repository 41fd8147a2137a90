#!/usr/bin/env bash
# run_program.sh VELC VELRUN NAME.prg WORKDIR: one program test (see CMakeLists.txt).
set -uo pipefail
velc=$1 velrun=$2 prg=$3 work=$4
base=${prg%.prg}
mkdir -p "$work"
rm -f "$work"/*
"$velc" "$prg" -o "$work/T.VLO" 2>"$work/velc.err" || { echo "velc failed:"; cat "$work/velc.err"; exit 1; }
args=(--headless --dump "$work/screen.txt")
[ -f "$base.keys" ] && args+=(--input "$base.keys")
(cd "$work" && "$velrun" "${args[@]}" T.VLO 2>"$work/stderr.txt")
status=$?
want=0
[ -f "$base.status" ] && want=$(cat "$base.status")
fail=0
if [ "$status" != "$want" ]; then
    echo "exit status $status, expected $want"; fail=1
fi
if ! diff -u "$base.out" "$work/screen.txt"; then
    echo "screen differs from $base.out"; fail=1
fi
if [ -f "$base.err" ] && ! grep -qF -f "$base.err" "$work/stderr.txt"; then
    echo "stderr lacks the text of $base.err:"; cat "$work/stderr.txt"; fail=1
fi
[ $fail = 0 ] && echo "ok"
exit $fail
