#!/usr/bin/env bash
# Configures build/ when it has no build files yet, and builds the targets
# given (the program is `quillory`), or everything (application, tests,
# benchmarks) when none are. Runs CMAKE_BUILD_PARALLEL_LEVEL jobs at once,
# one per core when it is not set.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
targets=()
if (($#)); then
  targets=(--target "$@")
fi
cmake --build build --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
