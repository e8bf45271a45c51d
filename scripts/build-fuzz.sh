#!/usr/bin/env bash
# Configures and builds the fuzz harnesses in build-fuzz/: clang, the product's
# code and the harnesses of tests/fuzz with libFuzzer, AddressSanitizer and UBSan,
# CMAKE_BUILD_PARALLEL_LEVEL jobs at once (one per core when it is not set).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build-fuzz/build.ninja ]; then
  launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLORY_FUZZ=ON "${launcher[@]}"
fi
cmake --build build-fuzz --target fuzz_harnesses --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
