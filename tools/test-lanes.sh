#!/usr/bin/env bash
# Runs tests of one build in lanes side by side, each lane with services of its own (a JACK
# server and an Xvfb, as tools/with-services.sh starts them): the program's sessions each take
# their X server's input turn and count their JACK server's ports, so on shared servers they could
# only run one at a time. A lane takes the next test no lane has taken yet, runs it alone under
# ctest and leaves its JUnit file in the folder, named by the test's place in the list.
#
#     tools/test-lanes.sh <lanes> <build folder> <results folder> <file of test names, one a line>
#
# Ends when every lane has ended; its status is 0 when every test was run (failed or not).
set -uo pipefail
tools=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = --lane ]; then
  build=$2 folder=$3 list=$4 lane=$5
  # The services are up: the next lane may start its own.
  touch "$folder/ready.$lane"
  mapfile -t names <"$list"
  for i in "${!names[@]}"; do
    # mkdir is atomic: the lane that makes the claim runs the test.
    mkdir "$folder/claim.$i" 2>/dev/null || continue
    regex="^$(printf '%s' "${names[$i]}" | sed 's/[.[\*^$()+?{|]/\\&/g')\$"
    ctest --test-dir "$build" --timeout 300 --output-on-failure \
      --test-output-size-passed 65536 --test-output-size-failed 1048576 \
      --output-junit "$folder/$i.xml" -R "$regex" >>"$folder/lane.$$.log" 2>&1
  done
  exit 0
fi

if [ $# -ne 4 ]; then
  echo "usage: tools/test-lanes.sh <lanes> <build folder> <results folder> <file of test names>" >&2
  exit 2
fi
lanes=$1 build=$(cd "$2" && pwd) folder=$3 list=$4
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
# One lane's services at a time: JACK servers started together can fail to register.
pids=()
for lane in $(seq 1 "$lanes"); do
  "$tools/with-services.sh" "$0" --lane "$build" "$folder" "$list" "$lane" \
    >>"$folder/services.$lane.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 300); do
    [ -e "$folder/ready.$lane" ] || ! kill -0 "$!" 2>/dev/null && break
    sleep 0.1
  done
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit $status
