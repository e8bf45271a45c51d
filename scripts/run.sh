#!/usr/bin/env bash
# Installs what is missing, builds the program (nothing else), and starts it.
# Until Quillory is installed, the desktop's launcher entry and the ".quillory"
# file type point at the program in build/, and the way to install it is shown.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh quillory
if ! command -v quillory >/dev/null 2>&1; then
  scripts/install-desktop-entry.sh
  prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' build/CMakeCache.txt)
  sudo=""
  if [ -d "$prefix" ] && [ ! -w "$prefix" ]; then sudo="sudo "; fi
  echo "To start Quillory as \`quillory\` (a desktop shortcut to \`quillory --toggle-search\` needs it),"
  echo "install it into $prefix with: ${sudo}cmake --install build"
fi
exec build/src/app/quillory "$@"
