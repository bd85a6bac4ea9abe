#!/usr/bin/env bash
# Configures and builds with CMake and Ninja. Warnings are errors under CI in
# the plain build; the sanitizers' instrumentation makes GCC report array
# bounds it cannot prove, so their builds only show warnings.
#   scripts/build.sh              into build/
#   scripts/build.sh --sanitize   into build-sanitize/, with AddressSanitizer and UBSan
#   scripts/build.sh --thread     into build-thread/, with ThreadSanitizer
set -euo pipefail
cd "$(dirname "$0")/.."
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
dir=build
flags=""
case "${1:-}" in
  --sanitize) dir=build-sanitize
              werror=OFF
              flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" ;;
  --thread)   dir=build-thread
              werror=OFF
              flags="-fsanitize=thread -fno-omit-frame-pointer"
              # the build runs its own artwork renderer, instrumented too
              export TSAN_OPTIONS="suppressions=$PWD/scripts/sanitizers/thread.supp" ;;
  "") ;;
  *) echo "usage: $0 [--sanitize|--thread]" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" -G Ninja -DQUELTA_WERROR="$werror" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$dir"
