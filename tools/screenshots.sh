#!/usr/bin/env bash
# Runs the end-to-end session and keeps its pictures of the program as docs/screens/*.png: the
# main window with its tracks, the chord palette, the welcome and the page while it plays.
#
#     tools/screenshots.sh [build folder]
set -uo pipefail
cd "$(dirname "$0")/.."
pictures=$(mktemp -d "${TMPDIR:-/tmp}/melvanta-screens.XXXXXX")
trap 'rm -rf "$pictures"' EXIT
if ! MELVANTA_E2E_OUTPUT=$pictures tools/e2e.sh "$@"; then
  echo "screenshots: the session failed; docs/screens/ is left as it was"
  exit 1
fi
mkdir -p docs/screens
for name in main-window chord-palette welcome playing; do
  if [ -s "$pictures/$name.png" ]; then
    cp "$pictures/$name.png" "docs/screens/$name.png"
    echo "docs/screens/$name.png"
  fi
done
