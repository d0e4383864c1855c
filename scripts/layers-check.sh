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
# and that each outside library is included by its own part only: SQLite by the
# store's SQLite backend (runtime/store/sqlite/), curses by runtime/screen/,
# cairo and fontconfig by runtime/print/ (tests and benchmarks may use any).
# Names each include that breaks a rule; exit status 1 when there is one.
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

libraryOwner() {
  case "$1" in
    sqlite3.h) echo 'runtime/store/sqlite/' ;;
    curses.h | ncurses.h | ncursesw/* | term.h) echo 'runtime/screen/' ;;
    cairo* | cairo/* | fontconfig/* | ft2build.h) echo 'runtime/print/' ;;
    openssl/*) echo 'runtime/store/' ;;
    *) echo '' ;;
  esac
}
while IFS= read -r f; do
  case "$f" in tests/* | bench/*) continue ;; esac
  while IFS= read -r inc; do
    owner="$(libraryOwner "$inc")"
    if [ -n "$owner" ] && [[ "$f" != "$owner"* ]]; then
      echo "layers-check: $f includes <$inc>, which only $owner may use"
      bad=1
    fi
  done < <(sed -n 's/^#include <\([^>]*\)>.*/\1/p' "$f")
done < <(git ls-files -- '*.cc' '*.h')
if [ "$bad" -ne 0 ]; then
  echo "layers-check: some includes break the layers (above)" >&2
  exit 1
fi
echo "layers-check: every include is of a part below, and each outside library is used by its own part"
