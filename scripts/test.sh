#!/usr/bin/env bash
# Installs what is missing, builds everything (what scripts/run.sh has not
# built yet: tests, benchmarks, fuzz harnesses), and runs the whole test
# suite: the tests of build/, then every fuzz harness of build-fuzz/ over its
# corpus. A test runs once: one failure fails the suite. Builds run
# CMAKE_BUILD_PARALLEL_LEVEL jobs at once (one per core when it is not set).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Fails on any include that runs against the layers (README, Layout).
scripts/check-layers.sh
scripts/build.sh
scripts/build-fuzz.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" "$@")
(cd build-fuzz && ctest --output-on-failure --parallel "$(nproc)" "$@")
