#!/usr/bin/env bash
# Installs the build folder given (build/ by default) into a temporary prefix,
# as `cmake --install` would into /usr/local or ~/.local, and checks what a
# desktop finds there: the program in bin/ with the terminal relay it runs
# terminal launches through beside it, a launcher entry that passes
# desktop-file-validate and starts the program by name from the PATH, and the
# ".quillory" file type in the prefix's MIME database.
set -euo pipefail
build=$(realpath "${1:-build}")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() {
  echo "check-install: $*" >&2
  exit 1
}

# The prefix among the data folders, as ~/.local/share or /usr/local/share
# would be, so that the database tools find nothing to warn about.
XDG_DATA_DIRS="$prefix/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" \
  cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/quillory" ] || fail "no program at bin/quillory"
[ -x "$prefix/bin/quillory-relay" ] || fail "no terminal relay at bin/quillory-relay, beside the program"
# The relay runs on its own, without the build folder's libraries.
status=0
"$prefix/bin/quillory-relay" >/dev/null 2>&1 </dev/null || status=$?
[ "$status" -eq 2 ] || fail "bin/quillory-relay does not run: it ended with status $status, not its usage's 2"

entry="$prefix/share/applications/quillory.desktop"
[ -f "$entry" ] || fail "no launcher entry at share/applications/quillory.desktop"
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
grep -qx 'Exec=quillory %f' "$entry" || fail "the entry does not start quillory by name: $(grep '^Exec=' "$entry")"
grep -qx 'MimeType=application/x-quillory-library;' "$entry" || fail "the entry does not open .quillory files"

[ -f "$prefix/share/mime/packages/quillory.xml" ] || fail "no MIME type at share/mime/packages/quillory.xml"
grep -qx '[0-9]*:application/x-quillory-library:\*\.quillory' "$prefix/share/mime/globs2" ||
  fail "the prefix's MIME database does not know *.quillory"
grep -q '^application/x-quillory-library=quillory.desktop;' "$prefix/share/applications/mimeinfo.cache" ||
  fail "the prefix's desktop database does not open .quillory files with Quillory"
echo "check-install: installed and valid under a temporary prefix"
