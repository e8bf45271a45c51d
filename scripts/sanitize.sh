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

# Reports go to files, one per process: programs that the tests start with
# their output discarded are checked as well as the test executables.
reports="$PWD/build-asan/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
# Stack-use-after-return stays off: its heap-held frames would hide pointers
# from JavaScriptCore's conservative stack scan. The agent launch test
# preloads nss_wrapper into the program: the sanitizer runtime then comes
# second, and nss_wrapper's deep binding of libc would abort it.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:verify_asan_link_order=0:log_path=$reports/report"
export LSAN_OPTIONS="suppressions=$PWD/scripts/sanitize-leaks.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:suppressions=$PWD/scripts/sanitize-ubsan.supp:log_path=$reports/report"
export NSS_WRAPPER_DISABLE_DEEPBIND=1
status=0
(cd build-asan && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$jobs" "$@") || status=$?
if compgen -G "$reports/report.*" >/dev/null; then
  for report in "$reports"/report.*; do
    echo "== $report"
    cat "$report"
  done
  echo "sanitize.sh: $(ls "$reports" | wc -l) process(es) reported (above)"
  status=1
fi
exit "$status"
