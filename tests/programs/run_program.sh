#!/usr/bin/env bash
# run_program.sh VELC VELRUN NAME.prg|NAME WORKDIR: one program test (see vel_program_tests in tests/CMakeLists.txt).
set -uo pipefail
velc=$1 velrun=$2 prg=$3 work=$4
base=${prg%.prg}
mkdir -p "$work"
work=$(cd "$work" && pwd)
rm -f "$work"/*
src=$prg
# A directory holds a program of several files: velc compiles its MAIN.PRG and follows the rest.
[ -d "$prg" ] && src=$(find "$prg" -maxdepth 1 -iname main.prg | head -1)
run=T.VLO
# Run in the source's directory, so that diagnostics name the file alone.
# NAME.args: further arguments of velc (a code page, say).
vargs=()
[ -f "$base.args" ] && read -r -a vargs <"$base.args"
if [ -d "$prg" ] && [ -f "$base.overlays" ]; then
    # NAME.overlays beside the directory: each file is an overlay of its own, MAIN.VLO starts.
    : >"$work/velc.err"
    for f in "$prg"/*.[pP][rR][gG]; do
        ovl=$(basename "${f%.*}" | tr '[:lower:]' '[:upper:]').VLO
        (cd "$prg" && "$velc" "${vargs[@]}" --no-follow "$(basename "$f")" -o "$work/$ovl") \
            2>>"$work/velc.err" || { echo "velc failed:"; cat "$work/velc.err"; exit 1; }
    done
    run=MAIN.VLO
else
    (cd "$(dirname "$src")" && "$velc" "${vargs[@]}" "$(basename "$src")" -o "$work/T.VLO") \
        2>"$work/velc.err" || { echo "velc failed:"; cat "$work/velc.err"; exit 1; }
fi
if [ -f "$base.velc" ] && ! diff -u "$base.velc" "$work/velc.err"; then
    echo "velc's diagnostics differ from $base.velc"; exit 1
fi
args=(--headless --dump "$work/screen.txt")
[ -f "$base.keys" ] && args+=(--input "$base.keys")
[ -f "$base.attrs" ] && args+=(--dump-attrs "$work/attrs.txt")
(cd "$work" && "$velrun" "${args[@]}" "$run" 2>"$work/stderr.txt")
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
if [ -f "$base.attrs" ] && ! diff -u "$base.attrs" "$work/attrs.txt"; then
    echo "attributes differ from $base.attrs"; fail=1
fi
if [ -f "$base.err" ] && ! grep -qF -f "$base.err" "$work/stderr.txt"; then
    echo "stderr lacks the text of $base.err:"; cat "$work/stderr.txt"; fail=1
fi
[ $fail = 0 ] && echo "ok"
exit $fail
