# Sourced by the test script: starts the services the tests talk to under names of their own and
# stops them when the script ends. Tests read the names from MELVANTA_TEST_JACK_SERVER and
# MELVANTA_TEST_DISPLAY; a test whose service did not start skips itself with a message.

# The sanitizer options the tests run with, unless the caller set others.
melvanta_sanitizer_options() {
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  local tools
  tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  # Races inside the uninstrumented system libraries (OpenMP, JACK), named by library.
  export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$tools/tsan-suppressions.txt}"
  # Leaks inside system libraries, which the leak checker would otherwise end a test for.
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$tools/lsan-suppressions.txt}"
}

melvanta_services_stop() {
  if [ -n "${melvanta_jack_pid:-}" ]; then kill "$melvanta_jack_pid" 2>/dev/null || true; wait "$melvanta_jack_pid" 2>/dev/null || true; fi
  if [ -n "${melvanta_xvfb_pid:-}" ]; then kill "$melvanta_xvfb_pid" 2>/dev/null || true; wait "$melvanta_xvfb_pid" 2>/dev/null || true; fi
  # The X server's socket folder, when it made it: only while it is empty (another server's
  # socket keeps it).
  if [ "${melvanta_x11_folder_made:-0}" = 1 ]; then rmdir /tmp/.X11-unix 2>/dev/null || true; fi
  [ -n "${melvanta_services_dir:-}" ] && rm -rf "$melvanta_services_dir"
  # The server leaves the semaphores of clients that were still connected when it stopped.
  [ -n "${melvanta_jack_name:-}" ] && rm -f /dev/shm/jack_sem."$(id -u)"_"$melvanta_jack_name"_* 2>/dev/null
  # And its registry: removed when this run made it and it names no server that still runs.
  if [ "${melvanta_jack_registry_made:-0}" = 1 ] && ! melvanta_jack_registry_in_use; then
    rm -f /dev/shm/jack-shm-registry
  fi
  return 0
}

# Whether JACK's shared registry names a server whose process still runs (true when it cannot tell).
melvanta_jack_registry_in_use() {
  [ -e /dev/shm/jack-shm-registry ] || return 1
  command -v python3 >/dev/null 2>&1 || return 0
  # Status 3 says none runs; anything else (a running server, a registry it cannot read) is taken
  # for one that does.
  python3 - <<'EOF' 2>/dev/null
import os, struct, sys
path, servers, entry, first = "/dev/shm/jack-shm-registry", 8, 264, 24
with open(path, "rb") as registry:
    header = registry.read(first + servers * entry)
if len(header) < first + servers * entry or header[:4] != b"KCAJ":
    sys.exit(0)
for i in range(servers):
    pid = struct.unpack_from("<i", header, first + i * entry)[0]
    if pid > 0 and os.path.exists("/proc/%d" % pid):
        sys.exit(0)
sys.exit(3)
EOF
  [ $? -ne 3 ]
}

# JACK keeps at most eight servers in its shared registry and frees a slot only when a server of
# the same name registers again; our servers have a new name each run, so the slots of test
# servers that are gone (killed runs) are freed here. Only dead test servers of this user.
melvanta_jack_reclaim() {
  command -v python3 >/dev/null 2>&1 || return 0
  [ -w /dev/shm/jack-shm-registry ] || return 0
  python3 - <<'EOF' 2>/dev/null || true
import os, struct
path, servers, entry, first = "/dev/shm/jack-shm-registry", 8, 264, 24
prefix = ("jack-%d:melvanta-test-" % os.getuid()).encode()
with open(path, "r+b") as registry:
    header = registry.read(first + servers * entry)
    if len(header) < first + servers * entry or header[:4] != b"KCAJ" or struct.unpack_from("<i", header, 16)[0] != first + servers * entry:
        raise SystemExit
    for i in range(servers):
        offset = first + i * entry
        pid = struct.unpack_from("<i", header, offset)[0]
        if pid > 0 and header[offset + 4:offset + 4 + len(prefix)] == prefix and not os.path.exists("/proc/%d" % pid):
            registry.seek(offset)
            registry.write(b"\0" * entry)
EOF
  # Semaphores left by test servers of killed runs: the run's process ID is in the name.
  local semaphore pid
  for semaphore in /dev/shm/jack_sem."$(id -u)"_melvanta-test-*; do
    [ -e "$semaphore" ] || continue
    pid=${semaphore##*_melvanta-test-}
    pid=${pid%%-*}
    case $pid in '' | *[!0-9]*) continue ;; esac
    [ -d "/proc/$pid" ] || rm -f "$semaphore"
  done
}

melvanta_services_start() {
  melvanta_services_dir=$(mktemp -d "${TMPDIR:-/tmp}/melvanta-services.XXXXXX")
  trap melvanta_services_stop EXIT
  melvanta_jack_reclaim

  # A JACK server on its dummy backend: paced like a sound card, without one.
  local jack_name="melvanta-test-$$-$RANDOM"
  melvanta_jack_name=$jack_name
  melvanta_jack_registry_made=0
  [ -e /dev/shm/jack-shm-registry ] || melvanta_jack_registry_made=1
  if command -v jackd >/dev/null 2>&1; then
    JACK_NO_AUDIO_RESERVATION=1 jackd -n "$jack_name" --no-realtime -d dummy -r 48000 -p 256 \
      >"$melvanta_services_dir/jackd.log" 2>&1 &
    melvanta_jack_pid=$!
    if jack_wait -s "$jack_name" -w -t 10 >/dev/null 2>&1; then
      export MELVANTA_TEST_JACK_SERVER="$jack_name"
      echo "JACK server '$jack_name' started (dummy backend, 48 kHz, 256 frames)."
    else
      echo "JACK server could not start; tests that need it skip:"; cat "$melvanta_services_dir/jackd.log" || true
      kill "$melvanta_jack_pid" 2>/dev/null || true; melvanta_jack_pid=""
    fi
  fi

  # An X server in memory on a display number it chooses itself.
  if command -v Xvfb >/dev/null 2>&1; then
    melvanta_x11_folder_made=0
    [ -d /tmp/.X11-unix ] || melvanta_x11_folder_made=1
    exec 3>"$melvanta_services_dir/display"
    # -noreset: the server would otherwise reset, refusing new connections for a moment, each
    # time its last client leaves, which parallel tests do all the time.
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset >"$melvanta_services_dir/xvfb.log" 2>&1 &
    melvanta_xvfb_pid=$!
    exec 3>&-
    local i
    for i in $(seq 1 100); do
      [ -s "$melvanta_services_dir/display" ] && break
      sleep 0.1
    done
    if [ -s "$melvanta_services_dir/display" ]; then
      export MELVANTA_TEST_DISPLAY=":$(head -n 1 "$melvanta_services_dir/display")"
      echo "Xvfb started on display $MELVANTA_TEST_DISPLAY."
    else
      echo "Xvfb could not start; tests that need it skip:"; cat "$melvanta_services_dir/xvfb.log" || true
      kill "$melvanta_xvfb_pid" 2>/dev/null || true; melvanta_xvfb_pid=""
    fi
  fi
}
