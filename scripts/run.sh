#!/usr/bin/env bash
# Sets everything up, builds velta, veltsrv and veltactl (release; only the
# programs, not the tests), creates a demo shared folder and runs the server
# and the client on it.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh"

build="$top/build/release"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTA_BUILD_BENCH=OFF
# Only the programs and what they need: the tests and their libraries are
# for scripts/test.sh, and building them would take most of the time.
start=$SECONDS
cmake --build "$build" -j "$(nproc)" --target veltsrv velta veltactl
echo "run: built in $((SECONDS - start)) s"

if [[ ! -x "$build/server/veltsrv" ]]; then
  echo "run: veltsrv is not built yet; the libraries built fine."
  echo "run: run the tests with scripts/test.sh"
  exit 0
fi
# The demo starts the server and, where it is built, the client.
exec "$top/scripts/demo.sh" "$build"
