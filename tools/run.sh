#!/usr/bin/env bash
# Installs what is missing, builds the release build and starts Melvanta.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMELVANTA_TESTS=OFF -DMELVANTA_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
exec build/release/app/shell/melvanta "$@"
