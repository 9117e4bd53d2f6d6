#!/usr/bin/env bash
# Runs one command with the services the tests talk to, as tools/test.sh gives them: a JACK
# server on its dummy backend and an Xvfb, under names of their own (MELVANTA_TEST_JACK_SERVER,
# MELVANTA_TEST_DISPLAY), without the desktop's DISPLAY. Stops them when the command ends or on
# Ctrl-C, and ends with the command's status.
#
#     tools/with-services.sh build/asan/tests/playback/playback_tests --gtest_filter='JackOutputTest.*'
#     tools/with-services.sh ctest --test-dir build/asan -R X11
set -uo pipefail
if [ $# -eq 0 ]; then
  echo "usage: tools/with-services.sh <command> [arguments...]" >&2
  exit 2
fi
unset DISPLAY WAYLAND_DISPLAY
. "$(dirname "$0")/test-services.sh"
melvanta_sanitizer_options
melvanta_services_start
# The command has the terminal; an interrupt ends it, then the services.
trap 'exit 130' INT TERM
"$@"
exit $?
