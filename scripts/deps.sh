#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
# The print spooler is only for the test that prints through a real raw queue
# (it skips without it), so a failure to install it is a warning, not an error.
set -euo pipefail
pkgs=(g++ cmake ninja-build clang-format pkg-config libsqlite3-dev libncurses-dev libcairo2-dev fonts-dejavu-core googletest libgtest-dev libbenchmark-dev tmux sqlite3 poppler-utils)
optional=(cups-daemon cups-client iaxmodem)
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
    echo "warning: could not install ${missingOptional[*]}; the print-spooler test will be skipped" >&2
fi
