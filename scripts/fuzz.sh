#!/usr/bin/env bash
# Fuzzes with libFuzzer: the number text rules and the general number format
# (fuzz_numtext) for the given time, then the circle fit (fuzz_fit) for half of it.
# Usage: scripts/fuzz.sh [seconds]   (default 60; e.g. scripts/fuzz.sh 3600 for a long run)
# Builds with clang in build-fuzz (or $ANGULON_BUILD-fuzz). The corpora grow in
# <build>/corpus and <build>/corpus-fit between runs; a failing input is written
# to <build>/artifacts/. Replay one: <build>/fuzz_numtext <file> (or fuzz_fit)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
dir=${ANGULON_BUILD:-build}-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DANGULON_FUZZ=ON -DANGULON_TESTS=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" --target fuzz_numtext fuzz_fit
mkdir -p "$dir/corpus" "$dir/corpus-fit" "$dir/artifacts"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# The sanitizers' allocator caches make RSS creep up (about 1 GB after two
# million runs), so long runs get more room than libFuzzer's default 2 GB.
"$dir/fuzz_numtext" -max_total_time="$seconds" -max_len=300 -dict=fuzz/numtext.dict -rss_limit_mb=6144 \
  -artifact_prefix="$dir/artifacts/" -print_final_stats=1 "$dir/corpus" fuzz/corpus
# Inputs up to 64 KiB: enough bytes for the pixels of a mid-sized image.
"$dir/fuzz_fit" -max_total_time="$(( seconds / 2 > 10 ? seconds / 2 : 10 ))" -max_len=65536 -rss_limit_mb=6144 \
  -artifact_prefix="$dir/artifacts/" -print_final_stats=1 "$dir/corpus-fit"
