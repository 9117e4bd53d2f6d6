#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer test builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
. tools/test-services.sh
melvanta_services_start

jobs=$(nproc)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

# Address and undefined-behaviour sanitizers over everything; the benchmarks are built, not run.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMELVANTA_SANITIZE=address >/dev/null
cmake --build build/asan -j "$jobs"
# Tests that follow a real clock (the JACK server, the X server, plug-in editors) run after the
# others, one at a time, so that a machine busy with the rest cannot make them miss their time; one
# that fails is run once more, since a busy machine can still delay a real server.
clocked='Jack|X11|Xvfb|Xdnd|VstEditor|IdleRequestsReachTheEditor|ThroughJack|EndToEnd'
ctest --test-dir build/asan -j "$jobs" --output-on-failure --timeout 300 -E "$clocked"
ctest --test-dir build/asan -j 1 --output-on-failure --timeout 300 --repeat until-pass:2 -R "$clocked"

# The thread sanitizer over the framework and the layers above it that are used from several
# threads (generators and renders run on the audio and user-interface threads; the audio engine
# and its devices).
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMELVANTA_SANITIZE=thread \
  -DMELVANTA_ONLY="platform;framework;music;audio;phrases;generators;composition;playback" -DMELVANTA_BENCH=OFF >/dev/null
cmake --build build/tsan -j "$jobs"
# Newer kernels randomise mappings more than this ThreadSanitizer expects; run without it.
setarch "$(uname -m)" -R ctest --test-dir build/tsan -j "$jobs" --output-on-failure --timeout 300 -E "$clocked"
setarch "$(uname -m)" -R ctest --test-dir build/tsan -j 1 --output-on-failure --timeout 300 \
  --repeat until-pass:2 -R "$clocked"

# Static analysis of the program's sources (the checks and the reasons for those left out are in
# .clang-tidy); any finding fails the run.
tools/lint.sh
