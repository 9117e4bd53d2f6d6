#!/usr/bin/env bash
# Builds every fuzz target with clang's fuzzing engine and runs each for a time budget (seconds,
# default 60), as many at once as there are cores, at the lowest priority. An input that crashes,
# leaks, hangs (10 s) or takes more than 2 GB is kept under tests/fuzz/crashes/<target>/, where
# the test script runs it again as a regression test. The corpora grow under build/fuzz/corpus/,
# the logs under build/fuzz/logs/<target>/.
#
#     tools/fuzz.sh [seconds]
#
# MELVANTA_FUZZ_TARGETS (blank-separated) runs some targets only; "target:N" runs N workers of
# that target on one corpus, and its executions are summed over them. MELVANTA_FUZZ_JOBS sets how
# many fuzzing processes run at once (workers count one each).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
jobs=${MELVANTA_FUZZ_JOBS:-$(nproc)}

tools/install-deps.sh
build=$root/build/fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMELVANTA_FUZZ=ON -DMELVANTA_TESTS=OFF -DMELVANTA_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

"$build/tests/fuzz/make_fuzz_seeds" "$build/seeds" >/dev/null
targets=${MELVANTA_FUZZ_TARGETS:-$(cd "$build/tests/fuzz" && ls -1 ./*_fuzz | sed 's|^\./||; s|_fuzz$||')}

# The targets that take a path write their inputs into a folder of their own, inside one folder
# of this run's, on a memory file system where there is one. A target that stops on a finding
# leaves its folder behind; the run's folder goes with the run.
shared_tmp=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  shared_tmp=/dev/shm
fi
run_tmp=$(mktemp -d "$shared_tmp/melvanta-fuzz-run.XXXXXX")
trap 'rm -rf "$run_tmp"' EXIT
export TMPDIR=$run_tmp

# Options of one target. The database readers look every key up field by field, so the inputs
# of records are held to the engine's usual 4 KB (a header and a dozen records) rather than the
# size of the largest seed, the shipped phrase database of 50 KB.
target_options() {
  case $1 in
    records) echo "-max_len=4096" ;;
  esac
}

run_target() {
  local target=$1 workers=$2
  local logs=$build/logs/$target
  rm -rf "$logs"
  mkdir -p "$logs" "$build/corpus/$target" "tests/fuzz/crashes/$target"
  local args=("$build/corpus/$target" "$build/seeds/$target" -max_total_time="$seconds"
    -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048
    -artifact_prefix="$root/tests/fuzz/crashes/$target/" -print_final_stats=1)
  # shellcheck disable=SC2207
  args+=($(target_options "$target"))
  if [ "$workers" -gt 1 ]; then
    # Each worker logs into fuzz-<n>.log in the folder it starts in.
    args+=(-jobs="$workers" -workers="$workers")
  fi
  local start=$SECONDS
  (cd "$logs" && nice -n 19 "$build/tests/fuzz/${target}_fuzz" "${args[@]}" >main.log 2>&1) || true
  echo $((SECONDS - start)) >"$logs/seconds"
}

# Starts the targets in order, each once as many process slots as it has workers are free.
declare -A slots
used=0
for item in $targets; do
  target=${item%%:*}
  workers=1
  if [[ $item == *:* ]]; then
    workers=${item#*:}
  fi
  if [ "$workers" -gt "$jobs" ]; then
    workers=$jobs
  fi
  while [ $((used + workers)) -gt "$jobs" ]; do
    finished=
    wait -n -p finished || true
    used=$((used - ${slots[$finished]:-0}))
    unset "slots[$finished]"
  done
  run_target "$target" "$workers" &
  slots[$!]=$workers
  used=$((used + workers))
done
wait

printf '%-14s %8s %14s %8s %8s %8s %s\n' target workers executions cov ft seconds findings
for item in $targets; do
  target=${item%%:*}
  logs=$build/logs/$target
  runs=0 cov=0 ft=0 workers=0
  # With workers the main log repeats theirs.
  logfiles=("$logs"/fuzz-*.log)
  [ -e "${logfiles[0]}" ] || logfiles=("$logs/main.log")
  for log in "${logfiles[@]}"; do
    count=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
    [ -n "$count" ] || continue
    workers=$((workers + 1))
    runs=$((runs + count))
    c=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo 0)
    f=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo 0)
    [ "${c:-0}" -gt "$cov" ] && cov=$c
    [ "${f:-0}" -gt "$ft" ] && ft=$f
  done
  found=$(find "tests/fuzz/crashes/$target" -type f ! -name '.*' 2>/dev/null | wc -l)
  errors=$(cat "${logfiles[@]}" 2>/dev/null | grep -c '^==[0-9]*==ERROR\|^SUMMARY: libFuzzer' || true)
  printf '%-14s %8s %14s %8s %8s %8s %s kept, %s reported\n' "$target" "$workers" "$runs" "$cov" \
    "$ft" "$(cat "$logs/seconds" 2>/dev/null || echo '?')" "$found" "$errors"
done
