#!/usr/bin/env bash
# Static analysis: clang-tidy 14 with the checks of .clang-tidy over the program's sources (not the
# tests, benchmarks or build tools), one file per core at a time, with the flags of the build's
# compile_commands.json. Prints each finding once as file:line:column: message [check] and exits 1
# when there is any, 2 when clang-tidy itself failed on a file.
#
#     tools/lint.sh [path-regex]      # e.g. tools/lint.sh 'playback/' to look at one folder
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
filter=${1:-}
jobs=${MELVANTA_LINT_JOBS:-$(nproc)}
tidy=${CLANG_TIDY:-clang-tidy-14}
build=build/lint

command -v "$tidy" >/dev/null || { echo "lint: $tidy is missing (apt-get install clang-tidy-14)" >&2; exit 2; }

# Configuring writes compile_commands.json; nothing is compiled (no source needs generated files).
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMELVANTA_TESTS=OFF -DMELVANTA_BENCH=OFF \
  >/dev/null

folders='platform|framework|music|audio|phrases|generators|composition|playback|graphics|ui|app'
files=$(python3 - "$build/compile_commands.json" "$root" "$folders" "$filter" <<'EOF'
import json, re, sys
commands, root, folders, extra = sys.argv[1:]
pattern = re.compile(re.escape(root) + r"/(" + folders + r")/")
for entry in json.load(open(commands)):
    path = entry["file"]
    if pattern.match(path) and (not extra or re.search(extra, path)):
        print(path)
EOF
)
if [ -z "$files" ]; then
  echo "lint: no source matches" >&2
  exit 2
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Each file's findings go to a file of their own, so that parallel output never interleaves.
status=0
printf '%s\n' $files | xargs -P "$jobs" -I{} sh -c \
  '"$1" -p "$2" --quiet --use-color=false "$3" >"$4/$(echo "$3" | tr / _).log" 2>&1 \
     || echo "$3" >>"$4/failed"' _ "$tidy" "$build" {} "$out" || status=2

# A finding in a header shows up once per file that includes it: keep the first of each.
findings=$(cat "$out"/*.log | grep -E '^/.*:[0-9]+:[0-9]+: (warning|error): ' \
  | sed "s|^$root/||" | sort -u -t: -k1,1 -k2,2n -k3,3n || true)
if [ -s "$out/failed" ] && [ -z "$findings" ]; then
  echo "lint: clang-tidy failed on:" >&2
  cat "$out/failed" >&2
  status=2
fi
if [ -n "$findings" ]; then
  printf '%s\n' "$findings"
  echo
  echo "lint: $(printf '%s\n' "$findings" | wc -l) findings by check:"
  printf '%s\n' "$findings" | grep -oE '\[[^]]+\]$' | sort | uniq -c | sort -rn
  exit 1
fi
[ "$status" -eq 0 ] && echo "lint: no findings in $(printf '%s\n' $files | wc -l) files"
exit "$status"
