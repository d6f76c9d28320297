#!/usr/bin/env bash
# Fuzzes the number text rules and the general number format with libFuzzer.
# Usage: scripts/fuzz.sh [seconds]   (default 60; e.g. scripts/fuzz.sh 3600 for a long run)
# Builds with clang in build-fuzz (or $ANGULON_BUILD-fuzz). The corpus grows in
# <build>/corpus between runs; a failing input is written to <build>/artifacts/.
# Replay one: <build>/fuzz_numtext <file>
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
dir=${ANGULON_BUILD:-build}-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DANGULON_FUZZ=ON -DANGULON_TESTS=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" --target fuzz_numtext
mkdir -p "$dir/corpus" "$dir/artifacts"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# The sanitizers' allocator caches make RSS creep up (about 1 GB after two
# million runs), so long runs get more room than libFuzzer's default 2 GB.
"$dir/fuzz_numtext" -max_total_time="$seconds" -max_len=300 -dict=fuzz/numtext.dict -rss_limit_mb=6144 \
  -artifact_prefix="$dir/artifacts/" -print_final_stats=1 "$dir/corpus" fuzz/corpus
