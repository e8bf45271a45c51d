#!/usr/bin/env bash
# Builds and writes the screenshots under docs/screenshots/, drawn under a
# private Xvfb with the openbox window manager so that they look the same on
# every machine.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --under-openbox ]; then
  # Run by openbox once it manages the screen (from its own working folder:
  # hence the full path); the status goes to the file $2.
  status=0
  build/tests/panels/quillory_guide_screenshots docs/screenshots &&
    build/tests/panels/quillory_settings_screenshots docs/screenshots &&
    build/tests/app/quillory_window_screenshots docs/screenshots || status=$?
  echo "$status" >"$2"
  openbox --exit
  exit 0
fi
scripts/build.sh
status_file=$(mktemp)
trap 'rm -f "$status_file"' EXIT
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
  openbox --sm-disable --startup "$PWD/scripts/screenshots.sh --under-openbox $status_file"
exit "$(cat "$status_file")"
