#!/usr/bin/env bash
# A user's whole session with the real program, end to end: starts Xvfb and a JACK server on
# its dummy backend under names of their own, runs the session (tests/e2e) against the program
# of the build folder, and stops everything it started. Ends with one line: passed or failed.
#
#     tools/e2e.sh [build folder]            # build/rel unless given; builds what is missing
#     MELVANTA_E2E_OUTPUT=folder tools/e2e.sh  # where the session's pictures go (else
#                                              # <build folder>/e2e-output, emptied at the start)
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/rel}
started=$SECONDS

if [ ! -d "$build" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null || {
    echo "e2e: FAILED: the build folder $build could not be configured"; exit 1; }
fi
if ! cmake --build "$build" -j "${MELVANTA_TEST_JOBS:-4}" --target e2e_tests melvanta >"$build/e2e-build.log" 2>&1; then
  tail -20 "$build/e2e-build.log"
  echo "e2e: FAILED: the session could not be built (see $build/e2e-build.log)"
  exit 1
fi

unset DISPLAY WAYLAND_DISPLAY
work=$(mktemp -d "${TMPDIR:-/tmp}/melvanta-e2e.XXXXXX")
export TMPDIR=$work
output=${MELVANTA_E2E_OUTPUT:-$build/e2e-output}
[ -n "${MELVANTA_E2E_OUTPUT:-}" ] || rm -rf "$output"
mkdir -p "$output"
export MELVANTA_E2E_OUTPUT=$(cd "$output" && pwd)

. tools/test-services.sh
melvanta_sanitizer_options
finish() {
  melvanta_services_stop
  rm -rf "$work"
}
trap 'echo "e2e: interrupted"; exit 130' INT TERM
melvanta_services_start >"$work/services.log" 2>&1
# The services' own exit trap is replaced by one that also removes the work folder.
trap finish EXIT
if [ -z "${MELVANTA_TEST_DISPLAY:-}" ] || [ -z "${MELVANTA_TEST_JACK_SERVER:-}" ]; then
  cat "$work/services.log"
  echo "e2e: FAILED: Xvfb or the JACK server did not start"
  exit 1
fi

timeout -k 5 150 "$build/tests/e2e/e2e_tests" --gtest_color=no >"$work/session.log" 2>&1
status=$?
# The session's own lines and its table; gtest's frame only where something failed.
if [ "$status" -eq 0 ]; then
  grep -v '^\[\|^Running main' "$work/session.log"
else
  cat "$work/session.log"
fi
[ -d "${build}" ] && cp "$work/session.log" "$build/e2e-session.log"
seconds=$((SECONDS - started))
if [ "$status" -eq 0 ] && grep -q '^\[  PASSED  \] 1 test' "$work/session.log"; then
  echo "e2e: passed: the whole session in ${seconds} s (log: $build/e2e-session.log)"
  exit 0
fi
if grep -q '^\[  SKIPPED \]' "$work/session.log"; then
  echo "e2e: FAILED: the session skipped itself (see above)"
else
  echo "e2e: FAILED with status $status after ${seconds} s (log: $build/e2e-session.log, pictures and sounds: $MELVANTA_E2E_OUTPUT)"
fi
exit 1
