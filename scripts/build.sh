#!/usr/bin/env bash
# Configures and builds the suite into build/ (Ninja when present).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build "${gen[@]}" "$@"
else
  cmake -S . -B build "$@" >/dev/null
fi
cmake --build build -j "$(nproc)"
