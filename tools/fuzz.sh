#!/usr/bin/env bash
# Builds every fuzz target with clang's fuzzing engine and runs each for a time budget (seconds,
# default 60), as many at once as there are cores. An input that crashes, hangs (10 s) or takes
# more than 2 GB is kept under tests/fuzz/crashes/<target>/, where the test script runs it again
# as a regression test. The corpora grow under build/fuzz/corpus/.
#
#     tools/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${MELVANTA_FUZZ_JOBS:-$(nproc)}

tools/install-deps.sh
build=build/fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMELVANTA_FUZZ=ON -DMELVANTA_TESTS=OFF -DMELVANTA_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

"$build/tests/fuzz/make_fuzz_seeds" "$build/seeds" >/dev/null
mkdir -p "$build/logs"
targets=$(cd "$build/tests/fuzz" && ls -1 ./*_fuzz | sed 's|^\./||; s|_fuzz$||')

run_target() {
  local target=$1 build=$2 seconds=$3
  mkdir -p "$build/corpus/$target" "tests/fuzz/crashes/$target"
  "$build/tests/fuzz/${target}_fuzz" "$build/corpus/$target" "$build/seeds/$target" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
    -artifact_prefix="tests/fuzz/crashes/$target/" -print_final_stats=1 \
    >"$build/logs/$target.log" 2>&1 || true
}
export -f run_target
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'run_target "$@"' _ {} "$build" "$seconds"

printf '%-14s %14s %10s %s\n' target executions coverage findings
for target in $targets; do
  log="$build/logs/$target.log"
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')
  found=$(find "tests/fuzz/crashes/$target" -type f ! -name '.*' 2>/dev/null | wc -l)
  printf '%-14s %14s %10s %s\n' "$target" "${runs:-?}" "${cov:-?}" "$found"
done
