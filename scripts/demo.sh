#!/usr/bin/env bash
# Builds the suite and makes a demo office in a new directory (default: a fresh one under /tmp).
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
echo "The programs are not built yet: this step only builds the tools and creates the office."
