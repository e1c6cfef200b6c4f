#!/usr/bin/env bash
# Builds in release mode and runs every benchmark program.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh"
build="$top/build/release"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(nproc)"
for b in "$build"/bench/*_bench; do
  [[ -x "$b" ]] && "$b" "$@"
done
# Side by side with GNU sort, a bare fan-out and an empty window.
"$top/scripts/bench_compare.sh" "$build"
