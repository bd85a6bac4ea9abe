#!/usr/bin/env bash
# Configures and builds into build/ (Ninja). Warnings are errors under CI.
set -euo pipefail
cd "$(dirname "$0")/.."
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S . -B build -G Ninja -DQUELTA_WERROR="$werror" >/dev/null
cmake --build build
