#!/usr/bin/env bash
# Checks that the Debian packages the build needs are installed.
# usage: scripts/deps.sh run|test|fuzz
# As root the missing ones are installed with apt-get; otherwise the one
# apt-get line to run is printed and the script fails.
set -euo pipefail
build="cmake g++ ninja-build pkg-config libsdl2-dev libcairo2-dev libfontconfig-dev libcups2-dev
libsodium-dev fonts-liberation2 fonts-dejavu-core libgtest-dev libgmock-dev libbenchmark-dev
liblua5.4-dev libsqlite3-dev libpq-dev"
testing="cups cups-client xvfb xauth xdotool socat poppler-utils postgresql"
# The fuzz targets build with clang and its libFuzzer; the test command runs them briefly.
fuzzing="clang-14 libclang-rt-14-dev"
wanted="$build"
[ "${1:-run}" = test ] && wanted="$build $testing $fuzzing"
[ "${1:-run}" = fuzz ] && wanted="$build $fuzzing"
missing=""
for p in $wanted; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q || true
  apt-get install -y -q --no-install-recommends $missing
else
  echo "Missing Debian packages. Run as root:"
  echo "  apt-get install -y$missing"
  exit 1
fi
