#!/usr/bin/env bash
# Sets everything up, builds with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test. Exits non-zero when any test fails.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh"

build="$top/build/asan"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTA_SANITIZE=ON
cmake --build "$build" -j "$(nproc)"

# The Debian packages first: build, lintian, install with apt, remove and purge.
# It changes the system for a while, so it needs root or sudo; elsewhere it
# is left out (or with VELTA_PACKAGE_TEST=0).
if [[ "${VELTA_PACKAGE_TEST:-1}" == 0 ]]; then
  echo "package test: left out (VELTA_PACKAGE_TEST=0)"
elif [[ $(id -u) -eq 0 ]] || sudo -n true 2>/dev/null; then
  "$top/scripts/package_test.sh"
else
  echo "package test: left out (needs root or sudo without a password)"
fi

# The unit and system tests last, so their summary closes the run.
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@"
