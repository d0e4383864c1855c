#!/usr/bin/env bash
# Builds the suite, makes a demo office in a new directory (default: a fresh one
# under /tmp) and starts the suite's menu KVT_MNU there. It installs only what
# building and running need (scripts/deps.sh), and builds no tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
dir="${1:-$(mktemp -d /tmp/kvt-demo.XXXXXX)}"
if [ -e "$dir" ] && [ -n "$(ls -A "$dir" 2>/dev/null)" ]; then
  echo "demo: $dir exists and is not empty; name a new directory" >&2
  exit 2
fi
"$root/build/bin/kvt-admin" demo "$dir"
echo "Demo office created in $dir."
if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "Not on a terminal: start the suite with: cd $dir && $root/build/bin/KVT_MNU"
  exit 0
fi
cd "$dir"
exec "$root/build/bin/KVT_MNU"
