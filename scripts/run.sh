#!/usr/bin/env bash
# Builds Angulon (installing what it needs, astrometry.net for Solve chart too) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target angulon
exec build/angulon "$@"
