#!/usr/bin/env bash
# Runs the benchmarks and prints their figures (they neither pass nor fail):
#   1. start-up to the first paint and peak memory, Angulon beside a minimal
#      Qt program with one empty 460 x 298 window, under Xvfb
#   2. overlay response: a coarse track bar step and a movement step of the
#      972-pixel base circle overlay on a 1920 x 1080 Xvfb screen, and at
#      scale factor 2 (1944 device pixels on a 3840 x 2160 screen)
#   3. movement rate at each speed (scripts/bench-movement.sh)
# Usage: scripts/bench.sh [runs]   (default 30 start-up runs per program)
# Builds in build-bench (or $ANGULON_BUILD-bench), Release.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench
runs=${1:-30}
dir=${ANGULON_BUILD:-build}-bench
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DANGULON_TESTS=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" --target bench_startup_angulon bench_startup_minimal bench_overlay >/dev/null

. scripts/xvfb.sh
start_xvfb 1920x1080 || exit 1
xvfb_pid=$XVFB_PID
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

echo "== machine"
echo "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores, $(awk '/MemTotal/ {printf "%.1f GiB", $2/1048576}' /proc/meminfo)"
echo "$(. /etc/os-release && echo "$PRETTY_NAME"), Qt $(dpkg-query -W -f='${Version}' libqt6core6 2>/dev/null), X server Xvfb $DISPLAY 1920x1080x24, no window manager"
echo

echo "== 1. start-up to the first paint ($runs runs each, 3 warm-up)"
angulon=$dir/bench/bench_startup_angulon
minimal=$dir/bench/bench_startup_minimal
hyperfine -N --warmup 3 --runs "$runs" --export-csv "$dir/startup.csv" \
  -n minimal "$minimal" -n angulon "$angulon" >/dev/null
t_min=$(awk -F, '$1=="minimal" {printf "%.1f", $4*1000}' "$dir/startup.csv")
t_ang=$(awk -F, '$1=="angulon" {printf "%.1f", $4*1000}' "$dir/startup.csv")
m_min=$(for _ in $(seq "$runs"); do "$minimal" | awk '/maxrss_kib/ {print $2}'; done | median)
m_ang=$(for _ in $(seq "$runs"); do "$angulon" | awk '/maxrss_kib/ {print $2}'; done | median)
printf '%-10s %12s %16s\n' program "median time" "median peak RSS"
printf '%-10s %9s ms %12s KiB\n' minimal "$t_min" "$m_min" angulon "$t_ang" "$m_ang"
awk -v a="$t_ang" -v b="$t_min" -v c="$m_ang" -v d="$m_min" \
  'BEGIN {printf "ratio      %9.2f x  %12.2f x     (goal: within 1.15 x)\n", a / b, c / d}'
echo

echo "== 2. overlay response"
"$dir/bench/bench_overlay"
echo "-- the same at scale factor 2 (an X server of its own, 3840 x 2160)"
"$dir/bench/bench_overlay" --scale 2
echo

echo "== 3. movement rate"
kill $xvfb_pid 2>/dev/null || true
BUILD_DIR=$dir scripts/bench-movement.sh
