#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the product code (runtime/,
# shared/, accounts/, billing/, agenda/, definitions/, tools/; not the tests or
# the benchmarks), every source file of the build's compile_commands.json with
# the suite's own headers it includes, in parallel:
#   scripts/tidy.sh [BUILD_DIR]
# BUILD_DIR (default build/) is a configured build. Exits non-zero on any
# finding. KVT_JOBS sets the number of parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
dir="${1:-build}"
if [ ! -f "$dir/compile_commands.json" ]; then
  echo "tidy: no $dir/compile_commands.json; build first (scripts/build.sh)" >&2
  exit 2
fi
# The checkout's path as a regular expression (its metacharacters escaped).
rootRe="$(printf '%s' "$root" | sed 's/[][\.*^$+?(){}|]/\\&/g')"
product='(runtime|shared|accounts|billing|agenda|definitions|tools)'
status=0
# The build's flags are g++'s: clang is told to pass over the warning options it
# does not know (-Wno-restrict), which -Werror would make errors.
run-clang-tidy -p "$dir" -j "${KVT_JOBS:-$(nproc)}" -quiet -header-filter="^$rootRe/$product/" \
  -extra-arg=-Wno-unknown-warning-option \
  "^$rootRe/$product/" >"$dir/tidy.log" 2>&1 || status=$?
# The report without the colours, each file's command line and the compiler's
# counts of warnings it left out (those of the system headers).
sed 's/\x1b\[[0-9;]*m//g' "$dir/tidy.log" |
  grep -Ev '^(clang-tidy(-[0-9]+)? |[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$)' || true
findings="$(sed 's/\x1b\[[0-9;]*m//g' "$dir/tidy.log" | { grep -E '^/.*:[0-9]+:[0-9]+: (warning|error): ' || true; } | sort -u | wc -l)"
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
  echo "tidy: $findings findings (the full log: $dir/tidy.log)" >&2
  exit 1
fi
echo "tidy: no findings"
