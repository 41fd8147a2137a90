#!/usr/bin/env bash
# fuzz.sh [SECONDS]: builds the fuzz targets of fuzz/ with clang and libFuzzer
# (under AddressSanitizer and UndefinedBehaviorSanitizer, in build-fuzz/) and
# runs each for SECONDS (default 60) on all cores, starting from its
# checked-in inputs. Prints executions, executions per second and findings
# per target; findings are left in build-fuzz/runs/TARGET/.
#   VEL_FUZZ_JOBS     processes per target (default: every core)
#   VEL_FUZZ_TARGETS  the targets to run (default: all of fuzz/CMakeLists.txt)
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
cmake -S "$here" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DVEL_FUZZ=ON >/dev/null
build=()
for t in $targets; do build+=("fuzz_$t"); done
cmake --build "$out" --target "${build[@]}" errdat

printf '%-12s %14s %10s %9s\n' target executions exec/s findings
for t in $targets; do
    run=$out/runs/$t
    mkdir -p "$run/corpus" "$run/tmp"
    # Scratch directories of crashed children stay in tmp/; the rest go at exit.
    (cd "$run" && TMPDIR=$run/tmp "$out/fuzz/fuzz_$t" -fork="$jobs" -ignore_crashes=1 \
        -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -max_len=1024 \
        -artifact_prefix="$run/" "$run/corpus" "$here/fuzz/corpus/$t" >"$run/log" 2>&1) || true
    rm -rf "$run/tmp"
    # The fork mode's last status line: "#EXECS: cov: ... exec/s N ...".
    last=$(grep -E '^#[0-9]+: cov:' "$run/log" | tail -1)
    execs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")
    rate=$(sed -E 's/.*exec\/s ([0-9]+).*/\1/' <<<"$last")
    found=$(find "$run" -maxdepth 1 -name 'crash-*' -o -maxdepth 1 -name 'timeout-*' \
                 -o -maxdepth 1 -name 'oom-*' -o -maxdepth 1 -name 'leak-*' | wc -l)
    printf '%-12s %14s %10s %9s\n' "$t" "${execs:-0}" "${rate:-0}" "$found"
done
