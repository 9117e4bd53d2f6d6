#!/usr/bin/env bash
# Installs what is missing, builds the release build and starts Melvanta, saying what it does.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "run.sh: checking the Debian packages Melvanta needs (installing needs root or sudo)..."
tools/install-deps.sh
echo "run.sh: building the release build in build/release..."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMELVANTA_TESTS=OFF -DMELVANTA_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
echo "run.sh: starting build/release/app/shell/melvanta $*"
status=0
build/release/app/shell/melvanta "$@" || status=$?
echo "run.sh: Melvanta ended with status $status (it opens no window yet: it starts, reads its command line and quits)."
exit "$status"
