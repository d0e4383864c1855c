#!/usr/bin/env bash
# Checks that C++ files are formatted as the top-level .clang-format says
# (clang-format --dry-run --Werror) and names the files that are not.
#   scripts/format-check.sh            every tracked *.cc and *.h file (git ls-files)
#   scripts/format-check.sh FILE...    only these files
# Exit status 0 when every file is formatted, 1 when some are not, 2 when
# clang-format is missing. To fix a file: clang-format -i FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "format-check: clang-format is not installed (scripts/deps.sh installs it)" >&2
  exit 2
fi
if [ ! -f .clang-format ]; then
  echo "format-check: no .clang-format at the top of the tree" >&2
  exit 2
fi
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- '*.cc' '*.h')
fi
[ ${#files[@]} -gt 0 ] || { echo "format-check: no files"; exit 0; }
jobs="${KVT_JOBS:-$(nproc)}"
mapfile -t off < <(printf '%s\0' "${files[@]}" |
  xargs -0 -P "$jobs" -I{} sh -c 'clang-format --dry-run --Werror "$1" >/dev/null 2>&1 || echo "$1"' _ {} | sort)
if [ ${#off[@]} -gt 0 ]; then
  echo "format-check: ${#off[@]} of ${#files[@]} files are not formatted ($(clang-format --version | sed 's/.*version //')):"
  printf '  %s\n' "${off[@]}"
  echo "fix with: clang-format -i FILE..."
  exit 1
fi
echo "format-check: ${#files[@]} files formatted"
