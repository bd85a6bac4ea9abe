#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) into
# build-fuzz/ and runs each for the given number of seconds (default 60),
# starting from its seed corpus. Prints executions and findings per target;
# findings (crash-, leak-, timeout-, oom- files) are kept in
# build-fuzz/findings/<target>/. A finding, once fixed, goes into
# fuzz/regressions/<target>/ so that the normal suite replays it.
#   fuzz/run.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
scripts/install-deps.sh clang libclang-rt-14-dev libfuzzer-14-dev
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQUELTA_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build build-fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in build-fuzz/fuzz/fuzz-*; do
    [ -f "$f" ] && [ -x "$f" ] && targets+=("${f##*/fuzz-}")
  done
fi
# AddressSanitizer keeps freed memory in quarantine (256 MB by default), which
# would count against the 512 MB limit below without being the target's.
export ASAN_OPTIONS=quarantine_size_mb=64
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/sanitizers/leaks.supp:print_suppressions=0
printf '%-14s %12s %9s %s\n' target executions findings "corpus"
for t in "${targets[@]}"; do
  work=build-fuzz/corpus/$t findings=build-fuzz/findings/$t
  mkdir -p "$work" "$findings"
  cp -n fuzz/corpus/"$t"/* "$work"/ 2>/dev/null || true
  log=build-fuzz/$t.log
  build-fuzz/fuzz/fuzz-"$t" "$work" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=512 \
    -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$findings"/ >"$log" 2>&1 || true
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  found=$(find "$findings" -type f | wc -l)
  printf '%-14s %12s %9s %s\n' "$t" "${runs:-0}" "$found" "$(ls "$work" | wc -l) files"
done
