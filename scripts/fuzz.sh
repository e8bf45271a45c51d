#!/usr/bin/env bash
# fuzz.sh SECONDS [HARNESS...]: runs each fuzz harness (all of them by default)
# for SECONDS, two at a time, one process each. Each keeps its growing corpus
# in build-fuzz/corpus/NAME (seeded from tests/fuzz/corpus/NAME) and its
# crashes in build-fuzz/crashes/NAME; the last line of each log gives the
# executions and coverage. A crash's input belongs in tests/fuzz/corpus/NAME
# once its fault is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: scripts/fuzz.sh SECONDS [HARNESS...]}
shift
harnesses=("$@")
if ((${#harnesses[@]} == 0)); then
  harnesses=(library_file template agent_request editor_text)
fi
scripts/build-fuzz.sh

run() {
  local name=$1
  local corpus=build-fuzz/corpus/$name crashes=build-fuzz/crashes/$name/
  mkdir -p "$corpus" "$crashes" build-fuzz/logs
  build-fuzz/tests/fuzz/${name}_fuzz -max_total_time="$seconds" -max_len=65536 -timeout=30 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$crashes" \
    "$corpus" "tests/fuzz/corpus/$name" >"build-fuzz/logs/$name.log" 2>&1
}

status=0
for ((i = 0; i < ${#harnesses[@]}; i += 2)); do
  pids=()
  for name in "${harnesses[@]:i:2}"; do
    run "$name" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || status=1
  done
done
for name in "${harnesses[@]}"; do
  echo "$name: $(grep -E '^#[0-9]+' "build-fuzz/logs/$name.log" | tail -1)"
  ls "build-fuzz/crashes/$name" | sed "s|^|  crash: build-fuzz/crashes/$name/|"
done
exit $status
