#!/usr/bin/env bash
# Configures and builds the suite (Ninja when present).
#   scripts/build.sh [--dir DIR] [--tests] [--target TARGET] [CMAKE ARGS...]
# DIR is the build directory (default build/). Without --tests only the programs
# and tools are built, with what building and running need installed first
# (scripts/deps.sh); with --tests the tests too, with what they need. --target
# builds only TARGET and what it needs. The CMake arguments go to the configure
# step. KVT_JOBS sets the number of parallel jobs
# (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
if [ "${1:-}" = "--dir" ]; then
  dir="$2"
  shift 2
fi
tests=OFF
if [ "${1:-}" = "--tests" ]; then
  tests=ON
  shift
fi
target=()
if [ "${1:-}" = "--target" ]; then
  target=(--target "$2")
  shift 2
fi
if [ "$tests" = ON ]; then
  bash scripts/deps.sh --tests
else
  bash scripts/deps.sh
fi
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" "${gen[@]}" -DBUILD_TESTING="$tests" "$@"
else
  cmake -S . -B "$dir" -DBUILD_TESTING="$tests" "$@" >/dev/null
fi
cmake --build "$dir" -j "${KVT_JOBS:-$(nproc)}" "${target[@]}"
