#!/usr/bin/env bash
# Configures and builds the suite (Ninja when present).
#   scripts/build.sh [--dir DIR] [CMAKE ARGS...]
# DIR is the build directory (default build/); the CMake arguments go to the
# configure step. KVT_JOBS sets the number of parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
if [ "${1:-}" = "--dir" ]; then
  dir="$2"
  shift 2
fi
bash scripts/deps.sh
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" "${gen[@]}" "$@"
else
  cmake -S . -B "$dir" "$@" >/dev/null
fi
cmake --build "$dir" -j "${KVT_JOBS:-$(nproc)}"
