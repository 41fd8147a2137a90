#!/usr/bin/env bash
# fuzz.sh [SECONDS]: builds the fuzz targets of fuzz/ with clang and libFuzzer
# (under AddressSanitizer and UndefinedBehaviorSanitizer, in build-fuzz/) and
# runs each for SECONDS (default 60) on all cores, starting from its
# checked-in inputs. Prints executions, executions per second and findings
# per target; findings are left in build-fuzz/runs/TARGET/.
#   VEL_FUZZ_JOBS     processes per target (default: every core)
#   VEL_FUZZ_TARGETS  the targets to run (default: all of fuzz/CMakeLists.txt)
#   VEL_FUZZ_MAX_LEN  the longest input libFuzzer makes (default 1024; source
#                     targets run about three times as fast at 256)
#   VEL_FUZZ_BUILD=0  runs what build-fuzz/ holds without building (several
#                     runs of fuzz.sh side by side, one target each)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-60}
jobs=${VEL_FUZZ_JOBS:-$(nproc)}

# clang and libFuzzer come from the Debian packages clang-14 and libclang-rt-14-dev.
need=()
command -v clang++-14 >/dev/null || need+=(clang-14)
compgen -G "/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null ||
    need+=(libclang-rt-14-dev)
if [ ${#need[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${need[@]}"
fi
bash "$here/scripts/deps.sh"

out=$here/build-fuzz
targets=${VEL_FUZZ_TARGETS:-$(sed -n '/^set(VEL_FUZZ_TARGETS/,/)/p' "$here/fuzz/CMakeLists.txt" |
                              sed 's/set(VEL_FUZZ_TARGETS//; s/)//' | tr -s ' \n' ' ')}
if [ "${VEL_FUZZ_BUILD:-1}" != 0 ]; then
    cmake -S "$here" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DVEL_FUZZ=ON >/dev/null
    build=()
    for t in $targets; do build+=("fuzz_$t"); done
    cmake --build "$out" --target "${build[@]}" errdat
fi
# Every run writes its overlay and data files: in memory when /dev/shm is
# there, for on a disk file system the writes cost more than the run.
scratch=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch=/dev/shm

# Inputs run ERASE, RENAME, COPY FILE and SET PATH with any names they make.
# Run as root, the targets drop to nobody, who can write nothing but the
# scratch and run directories, so no input reaches the tree or the system.
as=()
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    as=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups --)
fi

printf '%-12s %14s %10s %9s %9s\n' target executions exec/s seconds findings
for t in $targets; do
    run=$out/runs/$t
    mkdir -p "$run"
    touch "$run/.start"
    start=$SECONDS
    tmp=$(mktemp -d "$scratch/vel-fuzz-$t-XXXXXX")
    mkdir -p "$run/corpus"
    [ ${#as[@]} -gt 0 ] && chown -R nobody "$run" "$tmp"
    # Scratch directories of crashed children stay in tmp/ until the run ends.
    (cd "$run" && TMPDIR=$tmp "${as[@]}" "$out/fuzz/fuzz_$t" -fork="$jobs" -ignore_crashes=1 \
        -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -max_len="${VEL_FUZZ_MAX_LEN:-1024}" \
        -artifact_prefix="$run/" "$run/corpus" "$here/fuzz/corpus/$t" >"$run/log" 2>&1) || true
    rm -rf "$tmp"
    # The fork mode's last status line: "#EXECS: cov: ... exec/s N ...".
    last=$(grep -E '^#[0-9]+: cov:' "$run/log" | tail -1 || true)
    execs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")
    rate=$(sed -E 's/.*exec\/s ([0-9]+).*/\1/' <<<"$last")
    # Findings of this run only: earlier ones stay beside them.
    found=$(find "$run" -maxdepth 1 -newer "$run/.start" \
                 \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) | wc -l)
    printf '%-12s %14s %10s %9s %9s\n' "$t" "${execs:-0}" "${rate:-0}" $((SECONDS - start)) "$found"
done
