#!/usr/bin/env bash
# Builds the application and its tests with AddressSanitizer and UBSan in
# build-asan/ and runs the whole ctest suite there; any sanitizer report ends
# its test with a failure. Several times slower than the plain suite, so it is
# not part of scripts/test.sh. Arguments go to ctest (e.g. -R '^app$').
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
if [ ! -f build-asan/build.ninja ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DQUILLORY_SANITIZE=ON -DQUILLORY_BUILD_BENCH=OFF
fi
jobs="${SANITIZE_JOBS:-4}"
cmake --build build-asan --parallel "$jobs"

# Stack-use-after-return stays off: its heap-held frames would hide pointers
# from JavaScriptCore's conservative stack scan.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:suppressions=$PWD/scripts/sanitize-ubsan.supp"
cd build-asan
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$jobs" "$@"
