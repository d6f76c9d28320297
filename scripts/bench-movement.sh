#!/usr/bin/env bash
# Builds and runs the movement benchmark: pixels a second at each speed, on an
# Xvfb the benchmark starts itself. Prints figures only.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_movement -j"$(nproc)" >"$build/bench_movement.log" 2>&1 ||
    { cat "$build/bench_movement.log"; exit 1; }
exec "$build/bench/bench_movement"
