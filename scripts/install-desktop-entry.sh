#!/usr/bin/env bash
# Registers the program in build/ with the desktop for this user: a launcher
# entry and the ".quillory" file type, so that the file manager opens library
# backups with Quillory. For a run from the build folder; `cmake --install
# build` installs the program with an entry of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
executable="$(pwd)/build/src/app/quillory"
mkdir -p "$data_home/applications" "$data_home/mime/packages"
install -m 0644 data/quillory-mime.xml "$data_home/mime/packages/quillory.xml"
escaped=${executable//\\/\\\\}
escaped=${escaped//&/\\&}
escaped=${escaped//|/\\|}
sed "s|@EXECUTABLE@|\"$escaped\"|" data/quillory.desktop.in >"$data_home/applications/quillory.desktop"
chmod 0644 "$data_home/applications/quillory.desktop"
if command -v update-mime-database >/dev/null 2>&1; then
  update-mime-database "$data_home/mime" >/dev/null 2>&1 || true
fi
if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database "$data_home/applications" >/dev/null 2>&1 || true
fi
