#!/usr/bin/env bash
# The agent server against the protocol SDK's reference server, in one run on
# the same generated library: both are loaded by wrk with tools/call
# search_snippets from 32 connections, and a get_snippet is timed while the 32
# clients search Quillory's server. Then the whole program is started afresh
# on the same library and loaded the same way from the moment its agent
# server first answers a search with snippets, while the start's own work in
# the background (the snapshot and its index, the shown list's renders, the
# preview cache's prune) still runs. Prints requests/s, p99 and the ratios.
#
#   bench/agent_vs_reference.sh [SNIPPETS] [DURATION]     (10000, 10s)
#
# Needs the build (build/bench/agent_server_bench and startup_bench), node with the repository's
# node_modules, wrk, and the reference scripts in shared/perf beside the
# repository (or QUILLORY_PERF_DIR).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
snippets=${1:-10000}
duration=${2:-10s}
build=${BUILD_DIR:-$repo/build}

perf=${QUILLORY_PERF_DIR:-}
for candidate in "$repo/../shared/perf" "$repo/../../shared/perf"; do
  if [ -z "$perf" ] && [ -d "$candidate" ]; then perf=$(cd "$candidate" && pwd); fi
done
[ -n "$perf" ] || { echo "shared/perf not found; set QUILLORY_PERF_DIR" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits until a TCP connection to the port succeeds.
wait_for_port() {
  for _ in $(seq 1 600); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  echo "nothing listens on port $1" >&2
  return 1
}

# "requests/s p99 requests" from a wrk report with --latency.
figures() {
  awk '/Requests\/sec:/ { rps = $2 } $1 == "99%" { p99 = $2 }
       / requests in / { n = $1 } END { print rps, p99, n }' "$1"
}

# Processor time a process has used so far, all its threads, in ticks.
cpu_ticks() {
  awk '{ print $14 + $15 }' "/proc/$1/stat"
}

echo "library: $snippets snippets (shared/perf/gen_library.py, seed 7)"
python3 "$perf/gen_library.py" "$snippets" "$work" 7 >/dev/null

# The reference server's script resolves its packages (the SDK and zod)
# from the repository's node_modules.
cp "$perf/node/anchor_server.mjs" "$work/"
ln -s "$repo/node_modules" "$work/node_modules"
reference_port=$(free_port)
node "$work/anchor_server.mjs" "$work/flat.json" "$reference_port" &
reference_pid=$!
pids+=($reference_pid)

quillory_port=$(free_port)
"$build/bench/agent_server_bench" "$work/data.json" "$quillory_port" &
quillory_pid=$!
pids+=($quillory_pid)

wait_for_port "$reference_port"
wait_for_port "$quillory_port"
# Resident memory of each server holding the corpus, before any load.
rss() {
  awk '/^VmRSS:/ { printf "%.0f MB", $2 / 1024 }' "/proc/$1/status"
}
reference_rss=$(rss "$reference_pid")
quillory_rss=$(rss "$quillory_pid")

load() {
  wrk -t4 -c32 -d"$duration" --latency -s "$perf/wrk/mcp_search.lua" "http://127.0.0.1:$1/mcp"
}

echo "wrk -t4 -c32 -d$duration on the reference server (port $reference_port)"
reference_ticks=$(cpu_ticks "$reference_pid")
load "$reference_port" >"$work/reference.txt"
reference_ticks=$(($(cpu_ticks "$reference_pid") - reference_ticks))
echo "wrk -t4 -c32 -d$duration on Quillory's agent server (port $quillory_port)"
quillory_ticks=$(cpu_ticks "$quillory_pid")
load "$quillory_port" >"$work/quillory.txt" &
wrk_pid=$!
sleep 2
id=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))[-1]["id"])' "$work/flat.json")
get_time=$(curl -s -o "$work/get.json" -w '%{time_total}' -X POST \
  -H 'Content-Type: application/json' \
  --data "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"get_snippet\",\"arguments\":{\"id\":\"$id\"}}}" \
  "http://127.0.0.1:$quillory_port/mcp")
wait "$wrk_pid"
quillory_ticks=$(($(cpu_ticks "$quillory_pid") - quillory_ticks))

# The whole program, as main() runs it, in private XDG folders of its own.
program="$work/program"
program_port=$(free_port)
for name in config data cache runtime; do mkdir -p "$program/$name"; chmod 700 "$program/$name"; done
mkdir -p "$program/config/Quillory" "$program/data/Quillory"
printf '[General]\nquillory.mcp.enabled=true\nquillory.mcp.port=%d\n' "$program_port" \
  >"$program/config/Quillory/Quillory.conf"
install -m 600 "$work/data.json" "$program/data/Quillory/data.json"
search='{"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"search_snippets","arguments":{"query":"meeting","limit":5}}}'
echo "wrk -t4 -c32 -d$duration on the whole program from its first answer (port $program_port)"
started=$(date +%s%N)
XDG_CONFIG_HOME="$program/config" XDG_DATA_HOME="$program/data" XDG_CACHE_HOME="$program/cache" \
  XDG_RUNTIME_DIR="$program/runtime" QT_QPA_PLATFORM=offscreen \
  "$build/bench/startup_bench" --started-ns "$started" --port "$program_port" --quit-after-ms 600000 \
  >/dev/null 2>&1 &
program_pid=$!
pids+=($program_pid)
tries=0
until curl -s -X POST -H 'Content-Type: application/json' \
  -H 'Accept: application/json, text/event-stream' --data "$search" \
  "http://127.0.0.1:$program_port/mcp" 2>/dev/null | grep -q '"list_id"'; do
  kill -0 "$program_pid" 2>/dev/null || { echo "the program ended before it answered" >&2; exit 1; }
  tries=$((tries + 1))
  [ "$tries" -lt 6000 ] || { echo "the program's agent server never answered a search" >&2; exit 1; }
  sleep 0.01
done
first_answer_ms=$((($(date +%s%N) - started) / 1000000))
program_ticks=$(cpu_ticks "$program_pid")
load "$program_port" >"$work/program.txt"
program_ticks=$(($(cpu_ticks "$program_pid") - program_ticks))

# Processor time per request is what a busy machine changes least: it counts
# the work, not the waits for a core.
read -r reference_rps reference_p99 reference_n < <(figures "$work/reference.txt")
read -r quillory_rps quillory_p99 quillory_n < <(figures "$work/quillory.txt")
read -r program_rps program_p99 program_n < <(figures "$work/program.txt")
ticks=$(getconf CLK_TCK)
per_request() {
  python3 -c 'import sys; print("%.2f ms" % (1000.0 * int(sys.argv[1]) / int(sys.argv[3]) / max(1, int(sys.argv[2]))))' "$1" "$2" "$ticks"
}
echo
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "resident memory at rest: reference $reference_rss, Quillory's agent server $quillory_rss"
printf '%-28s %12s %10s %16s\n' "" "requests/s" "p99" "CPU per request"
printf '%-28s %12s %10s %16s\n' "reference (SDK, substring)" "$reference_rps" "$reference_p99" \
  "$(per_request "$reference_ticks" "$reference_n")"
printf '%-28s %12s %10s %16s\n' "Quillory (fuzzy search)" "$quillory_rps" "$quillory_p99" \
  "$(per_request "$quillory_ticks" "$quillory_n")"
printf '%-28s %12s %10s %16s\n' "Quillory, whole program" "$program_rps" "$program_p99" \
  "$(per_request "$program_ticks" "$program_n")"
python3 -c 'import sys; print("ratio: %.1fx the reference'"'"'s requests/s, %.1fx less CPU per request" % (float(sys.argv[2]) / float(sys.argv[1]), (int(sys.argv[3]) / max(1, int(sys.argv[5]))) / max(1e-9, int(sys.argv[4]) / max(1, int(sys.argv[6])))))' \
  "$reference_rps" "$quillory_rps" "$reference_ticks" "$quillory_ticks" "$reference_n" "$quillory_n"
python3 -c 'import sys; print("whole program: first answer with snippets %s ms after the start, then %.1fx the reference'"'"'s requests/s (its CPU per request includes the start'"'"'s background work)" % (sys.argv[3], float(sys.argv[2]) / float(sys.argv[1])))' \
  "$reference_rps" "$program_rps" "$first_answer_ms"
if grep -q '"needs_review"' "$work/get.json"; then
  echo "get_snippet during the load: answered in $(python3 -c 'import sys; print("%.1f ms" % (float(sys.argv[1]) * 1000))' "$get_time")"
else
  echo "get_snippet during the load: no answer"
fi
grep -E "Socket errors|Non-2xx" "$work/quillory.txt" "$work/program.txt" "$work/reference.txt" || true
