#!/usr/bin/env bash
# dde_test.sh VELC VELRUN VELDDE TABLES WORKDIR: two velrun programs and
# veldde exchange data on a private session bus; peers that send wrong
# types, disappear or flood advise links.
set -uo pipefail
velc=$1 velrun=$2 veldde=$3 tables=$4 work=$5
here=$(cd "$(dirname "$0")" && pwd)
command -v dbus-run-session >/dev/null || { echo "SKIP: no dbus-run-session"; exit 77; }
command -v dbus-send >/dev/null || { echo "SKIP: no dbus-send"; exit 77; }
rm -rf "$work" && mkdir -p "$work" || exit 1
for p in server client watcher keywait; do
    "$velc" "$here/dde/$p.prg" -o "$work/${p^^}.VLO" || { echo "FAIL: velc $p"; exit 1; }
done
cp "$tables/KUNDEN.DBF" "$work/"
# Without a bus every conversation fails at once and nothing waits.
(cd "$work" && DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus VELMAR_DDE_BUS= \
    timeout 10 "$velrun" --headless --dump nobus.out CLIENT.VLO 2>nobus.err) ||
    { echo "FAIL: run without a bus"; exit 1; }
grep -q '^memory: \.F\. *$' "$work/nobus.out" || { echo "FAIL: without a bus"; cat "$work/nobus.out"; exit 1; }
exec dbus-run-session -- bash "$here/dde_scenario.sh" "$velrun" "$veldde" "$work" "$here/dde"
