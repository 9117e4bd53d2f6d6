#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds the sanitizer test builds and the
# release build with its tests and benchmarks, runs every test, each benchmark's quick pass and
# lint, and ends with one line: passed or failed, with the counts of tests, skips (and why) and
# reruns. One Ctrl-C stops everything it started and removes what it made.
#
#     tools/test.sh                        # lint and benchmarks look again only at what changed
#     MELVANTA_LINT_FULL=1 tools/test.sh   # lint over every file (the CI run does this)
#
# Logs and ctest's JUnit files of the last run are in build/test-results/.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
started=$(date +%s)
jobs=${MELVANTA_TEST_JOBS:-$(nproc)}
# Seconds each benchmark's quick pass may take.
bench_budget=${MELVANTA_BENCH_BUDGET:-60}
results=build/test-results

# Tests that follow a real clock (the JACK server, the X server, plug-in editors) run after the
# others, one at a time, so that a machine busy with the rest cannot make them miss their time.
# One that fails is run once more, on its own, since a busy machine can still delay a real
# server; the report names it. The stepped engine's FIFO and the window threads' end are judged
# against a render or window thread keeping up, and a plug-in scan (the library's too) gives each
# probe a time limit, so they run there too, as does the synthesizer's idle test, whose two runs
# must place their notes alike on the render thread's timing.
clocked='Jack|X11|Xvfb|Xdnd|VstEditor|IdleRequestsReachTheEditor|ThroughJack|EndToEnd|SteppedEngine|UIWindowLife|PluginScan|EditorPluginLibrary|RealClock|ANoteAfterASilentStretch'

# Tests get the environment they assume: no desktop display (the X tests are pointed at the
# script's own server), and temporary folders inside one of the run's own, removed at the end.
unset DISPLAY WAYLAND_DISPLAY
run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/melvanta-test.XXXXXX")
export TMPDIR=$run_tmp
# What the libraries and the window manager keep per user (fontconfig's cache, openbox's log, the
# sound library's runtime link) goes there too, not into the user's home.
mkdir -p "$run_tmp/cache" "$run_tmp/config"
export XDG_CACHE_HOME=$run_tmp/cache XDG_CONFIG_HOME=$run_tmp/config

elapsed() {
  local s=$(($(date +%s) - started))
  printf '%dm%02ds' $((s / 60)) $((s % 60))
}

# The step running now (ctest, a benchmark) has a process group of its own: Ctrl-C ends it as a
# whole, children included, and ctest gets no chance to run a killed test again.
group=""
stop_group() {
  [ -n "$group" ] || return 0
  kill -TERM -- "-$group" 2>/dev/null
  local i
  for i in $(seq 1 30); do
    kill -0 -- "-$group" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL -- "-$group" 2>/dev/null
  wait "$group" 2>/dev/null
  group=""
}
cleanup() {
  stop_group
  if declare -F melvanta_services_stop >/dev/null; then melvanta_services_stop; fi
  rm -rf "$run_tmp"
}
# The interrupt may come while a step's output goes to its log: the messages go to the terminal.
exec 8>&1
interrupted() {
  trap '' INT TERM
  {
    echo
    echo "test.sh: interrupted: stopping the tests and the services..."
    cleanup
    trap - EXIT
    echo "test.sh: stopped by an interrupt after $(elapsed); nothing it started is left running."
  } >&8 2>&8
  exit 130
}
trap interrupted INT TERM
trap cleanup EXIT

# Runs a command in a process group of its own (with the default interrupt handling, which a
# background command would otherwise not have).
in_group() {
  setsid env --default-signal=INT,QUIT "$@" &
  group=$!
  wait "$group"
  local status=$?
  group=""
  return "$status"
}

rm -rf "$results"
mkdir -p "$results"
record() { printf '%s\t%s\n' "$1" "$2" >>"$results/steps.txt"; }
failed() {
  record fail "$1"
  echo "test.sh: $1"
}
step() { echo && echo "== $* ($(elapsed))"; }

# ctest over one build: <run name> <build folder> <ctest arguments...>. The JUnit file is what the
# report reads. ctest_prefix runs before ctest (the thread sanitizer's build sets it).
ctest_prefix=()
run_ctest() {
  local name=$1 build=$2
  shift 2
  in_group "${ctest_prefix[@]}" ctest --test-dir "$build" --timeout 300 --output-on-failure \
    --test-output-size-passed 65536 --test-output-size-failed 1048576 \
    --output-junit "$root/$results/$name.xml" "$@" >"$results/$name.log" 2>&1
  if [ ! -s "$results/$name.xml" ]; then
    failed "ctest could not run the $name tests (see $results/$name.log)"
    return
  fi
  python3 tools/test_report.py counts "$results/$name.xml" | sed "s|^|$name: |;s|$| (log: $results/$name.log)|"
}

# The tests of one sanitizer build: those without a clock in parallel, then the clocked ones one
# at a time, and each of those that failed once more on its own.
run_tests() {
  local name=$1 build=$2
  # Newer kernels randomise mappings more than this ThreadSanitizer expects; it runs without.
  ctest_prefix=()
  [ "$name" = tsan ] && ctest_prefix=(setarch "$(uname -m)" -R)
  step "$name: the tests without a clock, $jobs at a time"
  run_ctest "$name" "$build" -j "$jobs" -E "$clocked"
  step "$name: the tests on real servers and clocks, one at a time"
  # Under the thread sanitizer the program's own sessions on the real servers would take over an
  # hour one at a time: they run in lanes of their own after the others (run_sessions).
  local only_libraries=()
  [ "$name" = tsan ] && only_libraries=(-LE '^app_')
  run_ctest "$name-clocked" "$build" -j 1 -R "$clocked" "${only_libraries[@]}"
  run_again "$name-clocked" "$build"
  [ "$name" = tsan ] && run_sessions "$name" "$build"
  ctest_prefix=()
}

# The tests of a run that failed, once more, each on its own: <run name> <build folder>.
run_again() {
  local name=$1 build=$2 again
  again=$(python3 tools/test_report.py failed "$results/$name.xml")
  [ -n "$again" ] || return 0
  # A name a line; a parameterised test's name ends in "  # GetParam() = ...", which the regex
  # leaves to its optional tail.
  local names
  names=$(sed -E 's/ +#.*$//' <<<"$again")
  echo "$name: running again, each on its own: $(paste -sd ' ' <<<"$names")"
  local regex
  regex="^($(sed 's/[.[\*^$()+?{|]/\\&/g' <<<"$names" | paste -sd '|'))( .*)?\$"
  run_ctest "$name.rerun" "$build" -j 1 -R "$regex"
}

# The program's own sessions on the real servers, in lanes side by side, each lane with servers
# of its own (tools/test-lanes.sh): a quarter as many lanes as jobs, one to three. Those that
# failed run once more, each on its own, on the script's servers.
run_sessions() {
  local name=$1 build=$2 lanes=$((jobs / 4))
  [ "$lanes" -ge 1 ] || lanes=1
  [ "$lanes" -le 3 ] || lanes=3
  local folder="$results/$name-sessions.lanes" list="$results/$name-sessions.names"
  step "$name: the program's sessions on real servers, in $lanes lanes with servers of their own"
  ctest --test-dir "$build" -N -R "$clocked" -L '^app_' | sed -n 's/^ *Test *#[0-9]*: //p' >"$list"
  rm -rf "$folder"
  in_group "${ctest_prefix[@]}" tools/test-lanes.sh "$lanes" "$build" "$folder" "$list"
  local parts=() i
  for i in $(seq 0 $(($(wc -l <"$list") - 1))); do
    [ -s "$folder/$i.xml" ] && parts+=("$folder/$i.xml")
  done
  python3 tools/test_report.py merge "$results/$name-sessions.xml" "${parts[@]}"
  if [ "${#parts[@]}" -ne "$(wc -l <"$list")" ]; then
    failed "$(($(wc -l <"$list") - ${#parts[@]})) of the $name sessions left no result (see $folder)"
  fi
  python3 tools/test_report.py counts "$results/$name-sessions.xml" | sed "s|^|$name-sessions: |;s|$| (logs: $folder)|"
  run_again "$name-sessions" "$build"
}

# A build: <name> <folder> <cmake options...>; false when it failed.
build() {
  local name=$1 dir=$2
  shift 2
  step "$name: configuring and building $dir (log: $results/$name-build.log)"
  if ! cmake -S . -B "$dir" -G Ninja "$@" >"$results/$name-configure.log" 2>&1; then
    failed "configuring the $name build failed (see $results/$name-configure.log)"
    return 1
  fi
  # Errors and warnings as they come, and the progress now and then.
  cmake --build "$dir" -j "$jobs" 2>&1 | tee "$results/$name-build.log" | awk '
    /^\[[0-9]+\/[0-9]+\]/ { split(substr($1, 2), n, "/"); if (n[1] > 0 && n[1] % 200 == 0) print "  " $1; next }
    /^FAILED|error:|warning:/ { print; fflush() }'
  local status=${PIPESTATUS[0]}
  if [ "$status" -ne 0 ]; then
    failed "the $name build failed (see $results/$name-build.log)"
    return 1
  fi
  record ok "$name build"
  return 0
}

# Every project C++ file as clang-format would leave it (the generated table is left out).
check_format() {
  step "format: clang-format over the project's sources"
  if ! command -v clang-format >/dev/null; then
    failed "clang-format is missing (tools/install-deps.sh installs it)"
    return
  fi
  local files changed
  files=$(git ls-files '*.cpp' '*.h' 2>/dev/null | grep -v '^tools/ChordSuggestionTable.inc$')
  [ -n "$files" ] || files=$(find platform framework music audio phrases generators composition \
    playback graphics ui app tests bench tools -name '*.cpp' -o -name '*.h' | sort)
  changed=$(printf '%s\n' $files | xargs -P "$jobs" -n 40 clang-format --dry-run --Werror 2>&1 \
    | grep -oE '^[^:]+:[0-9]+:[0-9]+: (error|warning)' | cut -d: -f1-2 | sort -u)
  if [ -n "$changed" ]; then
    printf '%s\n' "$changed" | sed 's/^/  clang-format would change /'
    failed "clang-format would change $(printf '%s\n' "$changed" | cut -d: -f1 | sort -u | wc -l) files"
  else
    record ok "format"
    echo "format: clean ($(printf '%s\n' $files | wc -l) files)"
  fi
}

# Every change of the open composition goes through the one edit path (SongEdit, SongRead): no
# other place of the program stores a history version or takes the song lock, and the helpers
# that did so once do not come back. The editor window's own lock stays with the shell's files
# that replace, load and save the composition and move in its history.
check_edit_path() {
  step "edit path: the history and the song lock only through SongEdit"
  local found=""
  only_in() {
    local pattern=$1
    shift
    local allowed hits
    allowed=$(printf '%s\n' "$@")
    hits=$(git grep -nE "$pattern" -- app | while IFS=: read -r file line _; do
      # A here-string, not a pipe: grep -q ending early must not fail its writer (pipefail).
      grep -qxF -- "$file" <<<"$allowed" || echo "$file:$line"
    done)
    [ -z "$hits" ] || found+="$hits"$'\n'
  }
  only_in '(^|[^A-Za-z0-9_])AddHistory[A-Za-z]*\(' app/edits/SongEdit.cpp \
    app/edits/EditorServices.h app/shell/EditorWindow.h app/shell/EditorWindowHistory.cpp
  only_in '(^|[^A-Za-z0-9_])SongLock\(\)' app/edits/SongEdit.cpp app/edits/EditorServices.h \
    app/shell/EditorWindow.h
  only_in '(^|[^A-Za-z0-9_])(Unlock|Lock)Song\(\)' app/shell/EditorWindow.h \
    app/shell/EditorWindowComposition.cpp app/shell/EditorWindowFile.cpp \
    app/shell/EditorWindowUndo.cpp app/shell/EditorWindowHistory.cpp \
    app/shell/EditorHistoryPage.cpp app/shell/EditorWindowExport.cpp
  only_in '(^|[^A-Za-z0-9_])(SongViewEdit|SongLocker|SongEditLock|RecordVersion)([^A-Za-z0-9_]|$)'
  # The edits are commands of app/edits and of the editor window's components, not of the views.
  local view_edits
  view_edits=$(git grep -lE '(^|[^A-Za-z0-9_])SongEdit [A-Za-z_]+ *(\(|;|\{)|new SongEdit([^A-Za-z0-9_]|$)|<SongEdit>' -- app \
    ':!app/edits' ':!app/shell' | sed 's/$/: a view opens its own SongEdit (make it a command of app\/edits)/')
  [ -z "$view_edits" ] || found+="$view_edits"$'\n'
  # No view or window publishes a change of the song itself: the edits tell it (SongEdit::Tell)
  # and a ChangeNotice the handler opens publishes it once the handler is done.
  local view_news
  view_news=$(git grep -nE 'Publish[A-Za-z]*\(k(SongStructure|TrackContents|TrackProperties|TrackMuteSolo|FragmentData|PhraseProperties)Changed' -- app ':!app/edits' \
    | sed 's/$/: the view publishes a change itself (tell it from the edit)/')
  [ -z "$view_news" ] || found+="$view_news"$'\n'
  if [ -n "$found" ]; then
    printf '%s' "$found" | sed 's/^/  outside the edit path: /'
    failed "the song is changed or its history written outside the edit path"
  else
    record ok "edit path"
    echo "edit path: clean"
  fi
}

# Mouse buttons and modifier keys are read by name (UIMouseEvent, UIMouseButton, UIModifier in
# ui/core/UIInputEvent.h): no button or modifier number is tested, no file defines its own
# modifier constants, and the "buttons" and "modifiers" message fields go through that header's
# helpers.
check_input_names() {
  step "input: buttons and modifiers by name only"
  local hits
  hits=$(git grep -nE \
    -e '(^|[^A-Za-z0-9_])(buttons|modifiers)\)? *(==|!=|&) *\(?(0x)?[0-9]' \
    -e 'constexpr u?int32 k(Shift|Alt|Ctrl|Control|Command|Modifier)[A-Za-z]* = ' \
    -e 'constexpr u?int32 k(Left|Right|Middle|Primary|Secondary)Button = ' \
    -e '(Add|Find|Get|Replace)Int32\("(buttons|modifiers)"' \
    -- ui app ':!ui/core/UIInputEvent.cpp')
  if [ -n "$hits" ]; then
    printf '%s\n' "$hits" | sed 's/^/  raw input bits: /'
    failed "mouse buttons or modifier keys tested by number"
  else
    record ok "input names"
    echo "input names: clean"
  fi
}

# A broken contract stops a debug build through one mechanism, P_VERIFY (platform/PlatDebug.h),
# which names the check and prints the stack: no assert of the C library beside it.
check_codes() {
  step "codes: each message code defined once, each event named by SongEvents.h"
  # A four-character code is defined in one header and used by name; two definitions of one
  # value either name one message (define it once) or two messages that share a value because
  # they reach different handlers. These are the latter:
  local shared="'Done' 'Del!' 'Prev' 'New!' 'Sele' 'clos' 'Add!' 'Rem!' 'open' 'more' 'Open'"
  shared+=" 'CASc' 'CAco' 'Upda' 'ModE' 'Save' 'Fil!' 'Remo' 'TRIn' 'Dese' 'Chrd' 'Algo' 'SSna'"
  shared+=" 'SoCo' 'Col0' 'rEmc' 'OpRe' 'Them'"
  local hits
  hits=$(git grep -nE 'constexpr uint32 [A-Za-z0-9_]+ *= *FourCC\(' -- ui app | sed -nE \
    "s/^([^:]+):[0-9]+:.*constexpr uint32 ([A-Za-z0-9_]+) *= *FourCC\('(.)', *'(.)', *'(.)', *'(.)'\).*/'\3\4\5\6' \2 \1/p" |
    sort | awk -v shared="$shared" '
      BEGIN { n = split(shared, list, " "); for (i = 1; i <= n; i++) allowed[list[i]] = 1 }
      { count[$1]++; where[$1] = where[$1] " " $2 " (" $3 ")" }
      END { for (code in count) if (count[code] > 1 && !(code in allowed)) print "defined twice: " code ":" where[code] }')
  # An event's name is one of SongEvents.h's, never a text written at the call.
  local events
  events=$(git grep -nE '(PublishEvent|PublishEventAsync|SubscribeEvent|UnsubscribeEvent|_Publish)\( *"' \
    -- app ui)
  [ -z "$events" ] || hits+="${hits:+$'\n'}$(printf '%s\n' "$events" | sed 's/^/an event named in place: /')"
  if [ -n "$hits" ]; then
    printf '%s\n' "$hits" | sed 's/^/  /'
    failed "a message code defined in more than one place, or an event named outside SongEvents.h"
  else
    record ok "codes"
    echo "codes: each defined once, every event by its name"
  fi
}

# A message code is a named constant of a header and every source uses its name: no four
# character code is written in place, and none is defined in a source file.
check_code_names() {
  step "codes: every message code by its name, defined in a header"
  local hits
  hits=$(git ls-files -- 'app/*.cpp' 'app/*.h' 'ui/*.cpp' 'ui/*.h' | xargs awk '
      FNR == 1 { prev = "" }
      {
        code = $0
        gsub(/"([^"\\]|\\.)*"/, "\"\"", code)
        sub(/\/\/.*/, "", code)
        header = FILENAME ~ /\.h$/
        defines = code ~ /^[ \t]*(static )?(inline )?constexpr (const )?uint32 [A-Za-z0-9_]+ *= *FourCC\(/ ||
          code ~ /^[ \t]*[A-Za-z0-9_]+ *= *FourCC\([^)]*\) *,? *$/ ||
          (prev ~ /constexpr (const )?uint32 [A-Za-z0-9_]+ *= *$/ && code ~ /^[ \t]*FourCC\(/)
        if (code ~ /FourCC\(/ && !(header && defines))
          print FILENAME ":" FNR ": " (header ? "a code written in place" : "a code in a source file")
        else if (code ~ /\047[^\047\\]{2,4}\047/)
          print FILENAME ":" FNR ": a code written as a character literal"
        prev = code
      }')
  if [ -n "$hits" ]; then
    printf '%s\n' "$hits" | sed 's/^/  /'
    failed "a message code written in place or defined outside a header (name it in its header)"
  else
    record ok "code names"
    echo "code names: every code by its name"
  fi
}

check_verify() {
  step "checks: P_VERIFY only"
  local hits
  hits=$(git grep -nE -e '(^|[^A-Za-z0-9_])assert\(' -e '#include <(cassert|assert\.h)>' -- '*.cpp' '*.h')
  if [ -n "$hits" ]; then
    printf '%s\n' "$hits" | sed 's/^/  assert: /'
    failed "a contract checked with assert instead of P_VERIFY"
  else
    record ok "checks"
    echo "checks: clean"
  fi
}

# Each benchmark's quick pass within its budget. A benchmark whose program is unchanged since its
# last quick pass ended well is not run again. One that does not know --quick yet is run without
# it: a Google Benchmark program at its shortest timing, any other stopped at its budget.
run_benchmarks() {
  step "bench: each benchmark's quick pass (at most ${bench_budget} s each)"
  local stamps=build/rel/bench-quick ran=0 kept=0 bench name log status
  local shortest=() stopped=()
  mkdir -p "$stamps"
  for bench in build/rel/bench/*_bench; do
    [ -x "$bench" ] || continue
    name=$(basename "$bench")
    local id
    id=$(stat -c '%Y %s' "$bench")
    if [ "$(cat "$stamps/$name" 2>/dev/null)" = "$id" ]; then
      kept=$((kept + 1))
      continue
    fi
    log=$results/bench-$name.log
    local begin=$SECONDS
    in_group timeout -k 5 "$bench_budget" "$bench" --quick >"$log" 2>&1
    status=$?
    if [ "$status" -ne 0 ] && grep -q -- "unrecognized command-line flag: --quick" "$log"; then
      shortest+=("$name")
      in_group timeout -k 5 "$bench_budget" "$bench" --benchmark_min_time=0.01 >"$log" 2>&1
      status=$?
    fi
    ran=$((ran + 1))
    if [ "$status" -eq 124 ] && ! grep -q -- '--quick' "bench/$name.cpp" bench/*.h 2>/dev/null; then
      stopped+=("$name")
      echo "$name: stopped after ${bench_budget} s (it has no quick pass yet)"
      echo "$id" >"$stamps/$name"
    elif [ "$status" -eq 124 ]; then
      failed "$name: its quick pass ran past its ${bench_budget} s (see $log)"
    elif [ "$status" -ne 0 ]; then
      failed "$name: its quick pass failed with status $status (see $log)"
    else
      echo "$name: $((SECONDS - begin)) s"
      echo "$id" >"$stamps/$name"
    fi
  done
  record ok "$ran benchmark quick passes run ($kept unchanged since their last)"
  [ ${#shortest[@]} -eq 0 ] || record note "without a quick pass yet, run at Google Benchmark's shortest timing: ${shortest[*]}"
  [ ${#stopped[@]} -eq 0 ] || record note "without a quick pass yet, stopped after ${bench_budget} s: ${stopped[*]}"
}

step "packages: checking the Debian packages the tests need"
tools/install-deps.sh || { failed "tools/install-deps.sh could not install the packages"; }

check_format
check_edit_path
check_input_names
check_codes
check_code_names
check_verify

. tools/test-services.sh
melvanta_sanitizer_options
melvanta_services_start
# The services' own exit trap was replaced by this script's, which stops them too.
trap cleanup EXIT

# Address and undefined-behaviour sanitizers over everything; the benchmarks are built, not run.
if build asan build/asan -DCMAKE_BUILD_TYPE=Debug -DMELVANTA_SANITIZE=address; then
  run_tests asan build/asan
fi

# The thread sanitizer over every folder: the framework, the model (generators and renders run
# on the audio and user-interface threads), the audio engine and its devices, the window toolkit
# with its window, press and looper threads, and the program's own folders, whose editor window,
# pages and inspectors run on all of them. The benchmarks are left out.
if build tsan build/tsan -DCMAKE_BUILD_TYPE=Debug -DMELVANTA_SANITIZE=thread \
  -DMELVANTA_ONLY="platform;framework;music;audio;phrases;generators;composition;playback;graphics;ui/core;ui/controls;ui/containers;app/edits;app/controls;app/panels;app/chordpalette;app/phraseeditor;app/browser;app/songview;app/inspectors;app/songeditor;app/shell" \
  -DMELVANTA_BENCH=OFF; then
  run_tests tsan build/tsan
fi

# The release build as a user makes it, with its tests and benchmarks, warnings as errors.
if build release build/rel -DCMAKE_BUILD_TYPE=Release -DMELVANTA_WERROR=ON; then
  run_benchmarks
  # A user's whole session on the release program, with services of its own (under 90 s).
  step "e2e: a user's session on the real program (log: $results/e2e.log)"
  # Like the clocked tests, a session that fails is run once more; the rerun is reported.
  if in_group tools/e2e.sh build/rel >"$results/e2e.log" 2>&1; then
    record ok "e2e session"
    tail -n 1 "$results/e2e.log"
  else
    tail -n 20 "$results/e2e.log"
    echo "e2e: running the session again (log: $results/e2e.rerun.log)"
    if in_group tools/e2e.sh build/rel >"$results/e2e.rerun.log" 2>&1; then
      record note "the end-to-end session failed once, then passed on its rerun (see $results/e2e.log)"
      record ok "e2e session"
    else
      failed "the end-to-end session failed twice (see $results/e2e.log and $results/e2e.rerun.log)"
    fi
    tail -n 1 "$results/e2e.rerun.log"
  fi
fi

# Static analysis of the program's sources (the checks and the reasons for those left out are in
# .clang-tidy); any finding fails the run.
step "lint"
if tools/lint.sh; then
  record ok "lint"
else
  failed "lint found problems (see above)"
fi

trap - EXIT
cleanup
echo
python3 tools/test_report.py report "$results" "$(elapsed)"
