#!/usr/bin/env bash
# Builds and writes the screenshots under docs/screenshots/, drawn under a
# private Xvfb so that they look the same on every machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
  build/tests/panels/quillory_guide_screenshots docs/screenshots
