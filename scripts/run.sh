#!/usr/bin/env bash
# Sets everything up, builds velta and veltsrv (release), creates a demo shared
# folder and runs the server and the client on it.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh"

build="$top/build/release"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTA_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)"

if [[ ! -x "$build/server/veltsrv" ]]; then
  echo "run: veltsrv is not built yet; the libraries built fine."
  echo "run: run the tests with scripts/test.sh"
  exit 0
fi
# The demo starts the server and, where it is built, the client.
exec "$top/scripts/demo.sh" "$build"
