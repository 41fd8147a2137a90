#!/usr/bin/env bash
# run_program.sh VELC VELRUN NAME.prg|NAME WORKDIR: one program test (see vel_program_tests in tests/CMakeLists.txt).
set -uo pipefail
velc=$1 velrun=$2 prg=$3 work=$4
base=${prg%.prg}
tables=$(cd "$(dirname "$0")/../fixtures/tables" && pwd)
standins=$(cd "$(dirname "$0")/../fixtures/bin" && pwd)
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
# run TAG [velrun options]: the screen, attributes, stderr and exit status go
# beside WORKDIR as WORKDIR.TAG.*; each run starts from the compiled overlays alone.
run() {
    local tag=$1; shift
    find "$work" -mindepth 1 ! -name '*.VLO' ! -name velc.err -exec rm -rf {} +
    # NAME.tables: the fixture tables (tests/fixtures/tables) the program works on, fresh each run.
    if [ -f "$base.tables" ]; then
        local t
        for t in $(cat "$base.tables"); do cp "$tables/$t" "$work/$t" || exit 1; done
    fi
    # NAME.system: system files of the runtime (beside velrun) that an
    # installation puts beside the program, as s$ext.dat.
    if [ -f "$base.system" ]; then
        local f
        for f in $(cat "$base.system"); do cp "$(dirname "$velrun")/$f" "$work/$f" || exit 1; done
    fi
    # NAME.config: the config.dat beside the program.
    [ -f "$base.config" ] && { cp "$base.config" "$work/config.dat" || exit 1; }
    local args=(--headless --dump "$work.$tag.screen" "$@")
    [ -f "$base.keys" ] && args+=(--input "$base.keys")
    [ -f "$base.attrs" ] && args+=(--dump-attrs "$work.$tag.attrs")
    # The stand-in lp (tests/fixtures/bin) takes what the default printer gets.
    (cd "$work" && PATH="$standins:$PATH" "$velrun" "${args[@]}" "$run" 2>"$work.$tag.stderr")
    echo $? >"$work.$tag.status"
}
# The translated statements, then every statement on the general path: both
# must leave the same screen, attributes, messages and exit status.
run general --no-statement-cache
run cached
status=$(cat "$work.cached.status")
want=0
[ -f "$base.status" ] && want=$(cat "$base.status")
fail=0
if [ "$status" != "$want" ]; then
    echo "exit status $status, expected $want"; fail=1
fi
if ! diff -u "$base.out" "$work.cached.screen"; then
    echo "screen differs from $base.out"; fail=1
fi
if [ -f "$base.attrs" ] && ! diff -u "$base.attrs" "$work.cached.attrs"; then
    echo "attributes differ from $base.attrs"; fail=1
fi
if [ -f "$base.err" ] && ! grep -qF -f "$base.err" "$work.cached.stderr"; then
    echo "stderr lacks the text of $base.err:"; cat "$work.cached.stderr"; fail=1
fi
parts="screen stderr status"
[ -f "$base.attrs" ] && parts+=" attrs"
for part in $parts; do
    if ! diff -u "$work.cached.$part" "$work.general.$part"; then
        echo "the general path (--no-statement-cache) gives another $part"; fail=1
    fi
done
[ $fail = 0 ] && echo "ok"
exit $fail
