#!/usr/bin/env bash
# Installs the Debian packages that are missing:
#   scripts/deps.sh          what building and running the suite need;
#   scripts/deps.sh --tests  that, and what the tests need as well (GoogleTest,
#                            tmux, pdftotext, the format and tidy checks, a print
#                            spooler).
# The print spooler and the fax modem are only for the tests that print through a
# real raw queue or dial a modem (they skip without them), so a failure to install
# them is a warning, not an error.
set -euo pipefail
pkgs=(g++ cmake ninja-build pkg-config libsqlite3-dev libssl-dev libncurses-dev libcairo2-dev fonts-dejavu-core)
optional=()
if [ "${1:-}" = "--tests" ]; then
  pkgs+=(clang-format clang-tidy googletest libgtest-dev libbenchmark-dev tmux sqlite3 poppler-utils groff-base)
  optional=(cups-daemon cups-client iaxmodem)
elif [ -n "${1:-}" ]; then
  echo "usage: scripts/deps.sh [--tests]" >&2
  exit 2
fi
missingOf() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}
mapfile -t missing < <(missingOf "${pkgs[@]}")
mapfile -t missingOptional < <(missingOf "${optional[@]}")
[ ${#missing[@]} -eq 0 ] && [ ${#missingOptional[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq || true
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  $sudo apt-get install -y -qq "${missing[@]}"
fi
if [ ${#missingOptional[@]} -gt 0 ]; then
  echo "Installing optional packages: ${missingOptional[*]}"
  $sudo apt-get install -y -qq --no-install-recommends "${missingOptional[@]}" ||
    echo "warning: could not install ${missingOptional[*]}; the print-spooler and modem tests will be skipped" >&2
fi
