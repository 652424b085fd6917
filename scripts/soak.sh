#!/usr/bin/env bash
# The long day of a till: builds the release build with its tests (build-rel/) and runs the soak,
# which sells TICKETS tickets (10,000 by default) through the headless test driver in one process,
# then the cash and the period closing, and checks the work stack, the resident memory, the
# register, the closing totals and the memory pool's end check. Exits 1 when a check fails.
# usage: scripts/soak.sh [TICKETS]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-rel --target till_soak
exec build-rel/tests/soak/till_soak "${1:-10000}"
