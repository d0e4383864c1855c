#!/usr/bin/env bash
# Checks that every tracked C++ file includes only the parts below it:
#   runtime/base/      itself only
#   runtime/store/     base and itself (so for runtime/screen/ and runtime/print/)
#   the records library (shared/records/, shared/books.*, shared/posting.*):
#                      base, store and itself
#   shared/            runtime/ and shared/
#   tools/admin/       base, store, the records library and itself
#   tools/print/       base and print
#   a program's folder runtime/, shared/ and its own folder
# Names each include that breaks the rule; exit status 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

records='shared/records/|shared/books\.h|shared/posting\.h'
allowed() {
  case "$1" in
    runtime/base/*) echo 'runtime/base/' ;;
    runtime/store/*) echo 'runtime/(base|store)/' ;;
    runtime/screen/*) echo 'runtime/(base|screen)/' ;;
    runtime/print/*) echo 'runtime/(base|print)/' ;;
    shared/records/* | shared/books.* | shared/posting.*) echo "runtime/(base|store)/|$records" ;;
    shared/*) echo 'runtime/|shared/' ;;
    tools/admin/*) echo "runtime/(base|store)/|$records|tools/admin/" ;;
    tools/print/*) echo 'runtime/(base|print)/' ;;
    tools/menu/*) echo 'runtime/|shared/|tools/menu/' ;;
    accounts/* | billing/* | agenda/* | definitions/*) echo "runtime/|shared/|${1%%/*}/" ;;
    *) echo '' ;;  # tests and benchmarks may include anything
  esac
}

bad=0
while IFS= read -r f; do
  rule="$(allowed "$f")"
  [ -n "$rule" ] || continue
  while IFS= read -r inc; do
    if ! [[ "$inc" =~ ^($rule) ]]; then
      echo "layers-check: $f includes $inc"
      bad=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$f")
done < <(git ls-files -- '*.cc' '*.h')
if [ "$bad" -ne 0 ]; then
  echo "layers-check: a part includes a part above it or beside it" >&2
  exit 1
fi
echo "layers-check: every include is of a part below"
