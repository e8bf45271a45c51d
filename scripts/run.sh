#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillory.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
scripts/install-desktop-entry.sh
exec build/src/app/quillory "$@"
