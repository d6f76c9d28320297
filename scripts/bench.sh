#!/usr/bin/env bash
# Runs the benchmarks and prints their figures (they neither pass nor fail):
#   1. start-up until the X server maps the control window and until its first
#      paint, and peak memory: Angulon beside two minimal Qt programs with one
#      460 x 480 window, one empty and one showing a text label, under Xvfb,
#      in interleaved rounds; then, when valgrind is present, the instructions
#      each spends until its first paint and where Angulon's go
#   2. overlay response: a coarse track bar step and a movement step of the
#      972-pixel base circle overlay on a 1920 x 1080 Xvfb screen, and at
#      scale factor 2 (1944 device pixels on a 3840 x 2160 screen)
#   3. reading the screen beneath a circle: squares of 1000 and 2000 device
#      pixels from the X server, at scale factor 1 and 2, beside Qt's grabWindow
#   4. the circle fit on seeded synthetic scenes: diameter errors, false fits,
#      and the time of one fit
#   5. fit to image on X11: the repaint beneath the see-through circles, then
#      read + fit, for squares of about 1000 and 2000 device pixels
#   6. movement rate at each speed (scripts/bench-movement.sh)
#   7. the base angle from the sky: the time of one diameter, and the
#      agreement with Stellarium's figures
#   8. solve chart: solve-field and the fitted projection on the real screens
# Usage: scripts/bench.sh [runs]   (default 30 start-up rounds, after 2 warm-up rounds)
# Builds in build-bench (or $ANGULON_BUILD-bench), Release.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench
runs=${1:-30}
dir=${ANGULON_BUILD:-build}-bench
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DANGULON_TESTS=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" --target bench_startup_angulon bench_startup_minimal bench_startup_label bench_overlay \
  bench_screenread bench_fit bench_fitread bench_sky bench_solve >/dev/null

. scripts/xvfb.sh
start_xvfb 1920x1080 || exit 1
xvfb_pid=$XVFB_PID
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

echo "== machine"
echo "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores, $(awk '/MemTotal/ {printf "%.1f GiB", $2/1048576}' /proc/meminfo)"
echo "$(. /etc/os-release && echo "$PRETTY_NAME"), Qt $(dpkg-query -W -f='${Version}' libqt6core6 2>/dev/null), X server Xvfb $DISPLAY 1920x1080x24, no window manager"
echo

echo "== 1. start-up until the window is mapped and until its first paint ($runs interleaved rounds, 2 warm-up)"
echo "   load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
progs=(minimal label angulon)
raw=$dir/startup.txt
: >"$raw"
for round in $(seq $((runs + 2))); do
  for p in "${progs[@]}"; do
    out=$(BENCH_T0=$EPOCHREALTIME "$dir/bench/bench_startup_$p" 2>/dev/null)
    [ "$round" -le 2 ] && continue
    echo "$p $(awk '{v[$1]=$2} END {print v["mapped_ms"], v["painted_ms"], v["maxrss_kib"]}' <<<"$out")" >>"$raw"
  done
done
echo "   load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
col() { awk -v p="$1" -v c="$2" '$1 == p {print $c}' "$raw" | median; }
declare -A mapped painted rss
for p in "${progs[@]}"; do
  mapped[$p]=$(col "$p" 2)
  painted[$p]=$(col "$p" 3)
  rss[$p]=$(col "$p" 4)
done
printf '%-9s %16s %16s %18s\n' program "median mapped" "median painted" "median peak RSS"
for p in "${progs[@]}"; do
  printf '%-9s %13.1f ms %13.1f ms %14.0f KiB\n' "$p" "${mapped[$p]}" "${painted[$p]}" "${rss[$p]}"
done
for base in minimal label; do
  awk -v b="$base" -v m="${mapped[angulon]}" -v mb="${mapped[$base]}" -v t="${painted[angulon]}" \
    -v tb="${painted[$base]}" -v r="${rss[angulon]}" -v rb="${rss[$base]}" \
    'BEGIN {printf "angulon / %-8s %9.2f x %13.2f x %15.2f x\n", b, m / mb, t / tb, r / rb}'
done
echo "(goal: angulon within 1.10 x of the label program in time to first paint and in peak memory)"
echo

if command -v valgrind >/dev/null; then
  echo "== 1b. instructions until the first paint (callgrind; the same on a busy machine)"
  inc() { awk -v f="$2" 'index($0, f) && $0 !~ /\x27[0-9]/ {gsub(",", "", $1); if ($1 > n) n = $1} END {print n + 0}' "$1"; }
  for p in "${progs[@]}"; do
    valgrind --tool=callgrind --callgrind-out-file="$dir/callgrind.$p" "$dir/bench/bench_startup_$p" >/dev/null 2>&1
    callgrind_annotate --inclusive=yes --threshold=100 "$dir/callgrind.$p" 2>/dev/null >"$dir/callgrind.$p.txt"
  done
  # The parts down to the image plugins do not overlap; the rest is the controls' own work.
  parts=("loading and linking the libraries:_dl_start " "QApplication:QApplication::QApplication(int"
    "fontconfig reads its configuration:FcInitLoadConfigAndFonts" "fontconfig lists the fonts:FcFontList "
    "fallback font lists (FcFontSort):QFontconfigDatabase::fallbacksForFamily"
    "one font engine each size and weight:QFontconfigDatabase::setupFontEngine"
    "glyph rendering (FreeType):QFontEngineFT::loadGlyph(" "image plugins for the group box frame:QPixmap::load(")
  declare -A total rest
  printf '%-44s %10s %10s %10s\n' "million instructions, inclusive" minimal label angulon
  for p in "${progs[@]}"; do total[$p]=$(inc "$dir/callgrind.$p.txt" "PROGRAM TOTALS") rest[$p]=${total[$p]}; done
  for part in "${parts[@]}"; do
    printf '%-44s' "${part%%:*}"
    for p in "${progs[@]}"; do
      n=$(inc "$dir/callgrind.$p.txt" "${part#*:}")
      rest[$p]=$((rest[$p] - n))
      awk -v n="$n" 'BEGIN {printf " %10.1f", n / 1e6}'
    done
    echo
  done
  printf '%-44s' "the rest: making, laying out, painting"
  for p in "${progs[@]}"; do awk -v n="${rest[$p]}" 'BEGIN {printf " %10.1f", n / 1e6}'; done
  echo
  printf '%-44s' "all"
  for p in "${progs[@]}"; do awk -v n="${total[$p]}" 'BEGIN {printf " %10.1f", n / 1e6}'; done
  echo
  for part in "of which building the windows:CreateWindows()" "of which the first paint and flush:QWidgetRepaintManager::paintAndFlush()"; do
    printf '%-44s' "${part%%:*}"
    for p in "${progs[@]}"; do awk -v n="$(inc "$dir/callgrind.$p.txt" "${part#*:}")" 'BEGIN {printf " %10.1f", n / 1e6}'; done
    echo
  done
  awk -v a="$(inc "$dir/callgrind.angulon.txt" "PROGRAM TOTALS")" -v l="$(inc "$dir/callgrind.label.txt" "PROGRAM TOTALS")" \
    'BEGIN {printf "angulon / label: %.2f x the instructions\n", a / l}'
  echo
fi

echo "== 2. overlay response"
"$dir/bench/bench_overlay"
echo "-- the same at scale factor 2 (an X server of its own, 3840 x 2160)"
"$dir/bench/bench_overlay" --scale 2
echo

echo "== 3. reading the screen beneath a circle"
"$dir/bench/bench_screenread"
echo

echo "== 4. the circle fit: accuracy on synthetic scenes and the time of one fit"
"$dir/bench/bench_fit" 200
echo

echo "== 5. fit to image on X11: the repaint beneath the see-through circles, then read + fit"
"$dir/bench/bench_fitread"
echo

echo "== 6. movement rate"
kill $xvfb_pid 2>/dev/null || true
BUILD_DIR=$dir scripts/bench-movement.sh
echo

echo "== 7. the base angle from the sky"
"$dir/bench/bench_sky"
echo

echo "== 8. solve chart on the real screens (solve-field with a scale hint, then the chart's projection fitted)"
"$dir/bench/bench_solve"
