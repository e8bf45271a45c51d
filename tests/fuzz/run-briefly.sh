#!/usr/bin/env bash
# run-briefly.sh HARNESS CORPUS: every file of the seed corpus once, whole,
# then a short mutation run with a fixed seed (inputs cut to 16 KB) that
# writes what it finds into a scratch folder, never into the seed corpus.
set -euo pipefail
harness=$1
corpus=$2
mapfile -t files < <(find "$corpus" -type f | sort)
"$harness" -timeout=120 "${files[@]}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$harness" -seed=1 -runs="${QUILLORY_FUZZ_RUNS:-3000}" -max_len=16384 -timeout=120 \
  "$scratch" "$corpus"
