#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite headless.
#   scripts/test.sh [ctest arguments]             the normal build
#   scripts/test.sh --sanitize [ctest arguments]  every test under AddressSanitizer and UBSan
#   scripts/test.sh --thread [ctest arguments]    the worker-thread tests under ThreadSanitizer
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
mode=""
case "${1:-}" in --sanitize|--thread) mode=$1; shift ;; esac
scripts/install-deps.sh
scripts/build.sh $mode
case "$mode" in
  --sanitize)
    cd build-sanitize
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export LSAN_OPTIONS=suppressions=$root/scripts/sanitizers/leaks.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ;;
  --thread)
    cd build-thread
    export TSAN_OPTIONS="suppressions=$root/scripts/sanitizers/thread.supp:halt_on_error=1:second_deadlock_stack=1:die_after_fork=0"
    # Qt's own event dispatcher instead of GLib's: GLib is not instrumented
    # and its wake-up descriptor would be reported on every cross-thread event.
    export QT_NO_GLIB=1
    set -- -L worker "$@" ;;
  *) cd build ;;
esac
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 "$@"
