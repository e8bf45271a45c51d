#!/usr/bin/env bash
# Every figure of the large-library goals at each size (10,000 and 100,000
# snippets by default, shared/perf's generator, seed 7), each printed beside
# its reference from the same run: decoding, snapshot and search-index
# updates and the worst search query (library_bench); memory at rest and the
# cost of a keystroke (window_bench); the first frame beside an empty Qt
# window, the first list's cards drawn with their text, and the agent
# server's first answer and first search (bench-views.py); the agent
# server beside the SDK's reference server under wrk (agent_vs_reference.sh).
# The machine may be shared: the load average is printed with each part, and
# processor times and ratios are the figures to compare.
#
#   bench/scale.sh [SNIPPETS...]
#
# BUILD_DIR picks the build (default build/); REFERENCE_BUILD, another build
# (one of main before a change, say) whose start-up is measured in turn;
# BARE_BUILD, the build whose startup_bench shows the empty Qt window.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 100000)

perf=${QUILLORY_PERF_DIR:-}
for candidate in "$repo/../shared/perf" "$repo/../../shared/perf"; do
  if [ -z "$perf" ] && [ -d "$candidate" ]; then perf=$(cd "$candidate" && pwd); fi
done
[ -n "$perf" ] || { echo "shared/perf not found; set QUILLORY_PERF_DIR" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

section() {
  echo
  echo "== $1 ($(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg))"
}

for n in "${sizes[@]}"; do
  library="$work/$n"
  python3 "$perf/gen_library.py" "$n" "$library" 7 >/dev/null
  echo
  echo "######## $n snippets: data.json $(du -m "$library/data.json" | cut -f1) MB"
  section "library: decode, snapshot and index updates, search (worst query: goal 3 ms on all cores)"
  "$build/bench/library_bench" "$library/data.json"
  section "the program at rest and a keystroke (goals: 2 ms on the GUI thread, 10 ms on all threads)"
  QT_QPA_PLATFORM=offscreen "$build/bench/window_bench" "$library/data.json" 2>/dev/null
  section "start-up beside an empty Qt window (goals: first list's cards drawn with their text 3x at 10,000, 1 s at 100,000; window 600 ms, server 800 ms at 100,000)"
  reference=()
  [ -z "${REFERENCE_BUILD:-}" ] || reference=(--reference "$REFERENCE_BUILD")
  python3 "$repo/scripts/bench-views.py" --data "$library/data.json" --build "$build" \
    --bare-build "${BARE_BUILD:-$build}" \
    --startup-only --runs 3 "${reference[@]}"
  section "agent server beside the SDK's reference server (goal: 10x, p99 under 20 ms)"
  BUILD_DIR=$build "$repo/bench/agent_vs_reference.sh" "$n" 10s
done
