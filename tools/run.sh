#!/usr/bin/env bash
# Installs what is missing, builds the release build and starts Melvanta, saying what it does.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "run.sh: checking the Debian packages Melvanta needs (installing needs root or sudo)..."
tools/install-deps.sh
echo "run.sh: building the release build in build/release..."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMELVANTA_TESTS=OFF -DMELVANTA_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)"

# The per-user folder the program keeps its databases, settings, history and recovery files in.
folder="${MELVANTA_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/Melvanta}"
if [ -d "$folder" ]; then
  echo "run.sh: Melvanta's folder is $folder"
else
  echo "run.sh: Melvanta's folder will be $folder (made and filled from build/release/data at the first start)"
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: DISPLAY is not set: Melvanta needs an X display to open its window on." >&2
fi
echo "run.sh: starting build/release/app/shell/melvanta $*"
status=0
build/release/app/shell/melvanta "$@" || status=$?
case "$status" in
  0) echo "run.sh: Melvanta ended normally." ;;
  1) echo "run.sh: Melvanta could not open a window (no X display); status 1." ;;
  255) echo "run.sh: Melvanta did not find its databases (the alert said where it looked); status 255." ;;
  *) if [ "$status" -gt 128 ]; then
       echo "run.sh: Melvanta ended by signal $((status - 128)); the next start recovers the work (start it with --no-recovery to skip that)."
     else
       echo "run.sh: Melvanta ended with status $status."
     fi ;;
esac
exit "$status"
