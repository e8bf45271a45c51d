#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Fails on any include that runs against the layers (README, Layout).
scripts/check-layers.sh
scripts/build.sh
cd build
# One test that drives real xterm windows under its own Xvfb still fails about
# once in thirty runs (its first window never shows up); a failed test is run
# once more, and a real fault fails both times.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" \
  --repeat until-pass:2 "$@"
