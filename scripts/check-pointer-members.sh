#!/usr/bin/env bash
# Fails on a raw pointer member declared without a default initializer: in a
# header any pointer declaration, in a source file a member named with the
# trailing underscore. A member a constructor forgets to set is then a null
# pointer from the start, never whatever the memory held.
set -euo pipefail
cd "$(dirname "$0")/.."

declaration='^[[:space:]]+([A-Za-z_][^(){}=;/#"]*)\*[[:space:]]*(const[[:space:]]+)?[A-Za-z_][A-Za-z0-9_]*[[:space:]]*;'
statement='^[^:]+:[0-9]+:[[:space:]]+(return|throw|delete|co_return)[[:space:]]'
found=$({
  grep -rnE "$declaration" --include='*.h' src || true
  grep -rnE "$declaration" --include='*.cpp' src | grep -E '_[[:space:]]*;[[:space:]]*(//.*)?$' || true
} | grep -vE "$statement" || true)
if [ -n "$found" ]; then
  echo "Pointer members without a default initializer (add \"= nullptr\"):" >&2
  echo "$found" >&2
  exit 1
fi
