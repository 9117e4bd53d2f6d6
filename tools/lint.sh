#!/usr/bin/env bash
# Static analysis: clang-tidy 14 with the checks of .clang-tidy over the program's sources (not the
# tests, benchmarks or build tools), one file per core at a time, with the flags of the build's
# compile_commands.json. Prints each finding once as file:line:column: message [check] and exits 1
# when there is any, 2 when clang-tidy itself failed on a file.
#
# Only the files that changed since their last clean run are looked at: a file is looked at again
# when it, a header it includes (as the test build last compiled it), .clang-tidy or clang-tidy
# changed. The record is build/lint/clean-files; MELVANTA_LINT_FULL=1 looks at every file.
#
#     tools/lint.sh [path-regex]      # e.g. tools/lint.sh 'playback/' to look at one folder
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
filter=${1:-}
jobs=${MELVANTA_LINT_JOBS:-$(nproc)}
tidy=${CLANG_TIDY:-clang-tidy-14}
build=build/lint
# The build whose recorded header dependencies tell which files a changed header reaches.
deps_build=${MELVANTA_LINT_DEPS_BUILD:-build/asan}
record=$build/clean-files

command -v "$tidy" >/dev/null || { echo "lint: $tidy is missing (apt-get install clang-tidy-14)" >&2; exit 2; }

# Configuring writes compile_commands.json; nothing is compiled (no source needs generated files).
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMELVANTA_TESTS=OFF -DMELVANTA_BENCH=OFF \
  >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

deps="$out/deps"
: >"$deps"
if [ -z "${MELVANTA_LINT_FULL:-}" ] && [ -f "$deps_build/build.ninja" ]; then
  ninja -C "$deps_build" -t deps >"$deps" 2>/dev/null || : >"$deps"
fi

# Picks the files to look at: every source of the program's folders the filter matches, less
# those whose key (their own text, the headers they include, the checks and the tool) is the one
# the record holds from their last clean run. Writes the chosen files, and the keys of all.
folders='platform|framework|music|audio|phrases|generators|composition|playback|graphics|ui|app'
"$tidy" --version >"$out/version" 2>/dev/null || true
python3 - "$build/compile_commands.json" "$root" "$folders" "$filter" "$deps" "$deps_build" \
  "$record" "$out" "${MELVANTA_LINT_FULL:-}" <<'EOF'
import hashlib, json, os, re, sys
commands, root, folders, extra, deps_file, deps_build, record, out, full = sys.argv[1:]
pattern = re.compile(re.escape(root) + r"/(" + folders + r")/")
files = []
for entry in json.load(open(commands)):
    path = entry["file"]
    if pattern.match(path) and (not extra or re.search(extra, path)):
        files.append(path)

hashes = {}
def digest(path):
    if path not in hashes:
        try:
            hashes[path] = hashlib.sha1(open(path, "rb").read()).hexdigest()
        except OSError:
            hashes[path] = "missing"
    return hashes[path]

# The test build's record of what each object read: the source first, then its headers.
included = {}
current = None
build_dir = os.path.join(root, deps_build)
for line in open(deps_file, errors="replace"):
    if not line.startswith(" ") and ":" in line:
        current = []
        continue
    if current is None or not line.strip():
        continue
    path = os.path.normpath(os.path.join(build_dir, line.strip()))
    if not current:
        included[path] = current
    if path.startswith(root + "/"):
        current.append(path)

common = digest(os.path.join(root, ".clang-tidy")) + digest(os.path.join(out, "version"))
keys = {}
for path in files:
    if path in included:
        parts = sorted(set(included[path]) | {path})
        keys[path] = hashlib.sha1((common + "".join(p + digest(p) for p in parts)).encode()).hexdigest()
    else:
        keys[path] = None  # no record of its headers: always looked at
try:
    clean = json.load(open(record))
except (OSError, ValueError):
    clean = {}
chosen = [p for p in files if full or keys[p] is None or clean.get(p) != keys[p]]
json.dump(keys, open(os.path.join(out, "keys.json"), "w"))
open(os.path.join(out, "all"), "w").write("".join(p + "\n" for p in files))
open(os.path.join(out, "chosen"), "w").write("".join(p + "\n" for p in chosen))
EOF

total=$(wc -l <"$out/all")
count=$(wc -l <"$out/chosen")
if [ "$total" -eq 0 ]; then
  echo "lint: no source matches" >&2
  exit 2
fi
if [ -n "${MELVANTA_LINT_FULL:-}" ]; then
  echo "lint: clang-tidy over all $total files, $jobs at a time..."
elif [ "$count" -eq "$total" ]; then
  echo "lint: clang-tidy over all $total files (none has a clean run on record yet), $jobs at a time..."
else
  echo "lint: clang-tidy over $count of $total files, those changed since their last clean run" \
    "(MELVANTA_LINT_FULL=1 looks at all)..."
fi

# Each file's findings go to a file of their own, so that parallel output never interleaves.
status=0
mkdir -p "$out/logs"
if [ "$count" -gt 0 ]; then
  xargs -P "$jobs" -I{} sh -c \
    '"$1" -p "$2" --quiet --use-color=false "$3" >"$4/logs/$(echo "$3" | tr / _).log" 2>&1 \
       || echo "$3" >>"$4/failed"' _ "$tidy" "$build" {} "$out" <"$out/chosen" || status=2
fi

# A finding in a header shows up once per file that includes it: keep the first of each.
findings=$(cat "$out"/logs/*.log 2>/dev/null | grep -E '^/.*:[0-9]+:[0-9]+: (warning|error): ' \
  | sed "s|^$root/||" | sort -u -t: -k1,1 -k2,2n -k3,3n || true)

# The record keeps the keys of the files that are clean now: those looked at without a finding
# or a failure of their own, and those not looked at that were clean before.
python3 - "$record" "$out" <<'EOF'
import glob, json, os, sys
record, out = sys.argv[1:]
keys = json.load(open(os.path.join(out, "keys.json")))
try:
    clean = json.load(open(record))
except (OSError, ValueError):
    clean = {}
failed = set(open(os.path.join(out, "failed")).read().split()) if os.path.exists(os.path.join(out, "failed")) else set()
for path in open(os.path.join(out, "chosen")).read().split():
    log = os.path.join(out, "logs", path.replace("/", "_") + ".log")
    text = open(log, errors="replace").read() if os.path.exists(log) else ""
    finding = any(": warning: " in line or ": error: " in line for line in text.splitlines())
    if path in failed or finding or keys.get(path) is None:
        clean.pop(path, None)
    else:
        clean[path] = keys[path]
clean = {p: k for p, k in clean.items() if p in keys}
os.makedirs(os.path.dirname(record), exist_ok=True)
json.dump(clean, open(record + ".new", "w"), indent=0)
os.replace(record + ".new", record)
EOF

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
[ "$status" -eq 0 ] && echo "lint: no findings in the $count files looked at ($((total - count)) unchanged since their last clean run)"
exit "$status"
