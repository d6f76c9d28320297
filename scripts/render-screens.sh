#!/usr/bin/env bash
# Renders the corpus of real planetarium screens that the fit's tests read
# (tests/data/screens/): star fields, the Moon and planets drawn by Stellarium
# under an X server of its own, each with a truth file.
#
# Usage: scripts/render-screens.sh [-o DIR] [SCENE ...]
#   Needs the packages of `scripts/deps.sh stellarium` and no network. Without
#   scene names it renders every scene of scripts/screens-scenes.txt; DIR is
#   tests/data/screens unless given. A scene at scale 2 is drawn by Stellarium
#   at device pixel ratio 2 on a 3840x2160 screen.
#
# Per scene: the script writes a config and scripts/screens.ssc, with the
# scene's settings, into a fresh user folder, starts Xvfb (a free display it
# chooses itself) and Stellarium, waits for the script's READY line and then
# for two captures two seconds apart to be identical and to show every
# reported disc whole (the program loads a disc's large textures, colour and
# relief, while it goes on drawing the rest), and captures the screen with
# `import -window root` (cropped as the scene says). The star-field scenes
# share one date, and one run beforehand lists every Hipparcos star to
# magnitude 8 at that date. scripts/screens-truth.py then writes NAME.json:
# the projection, field of view, screen size, crop, the projection's pixel
# centre and scale k, the view centre, every star in the picture (catalogue
# J2000 and apparent place of date, magnitude, pixel position), the discs
# (pixel centre, diameter from the program's size-dd, Jupiter's equatorial
# and polar diameters and axis angle, the illuminated fraction), named star
# pairs with their great-circle separation, the tune/report half, and how far
# measured star centres (and the edges of nearly full discs) lie from the
# predicted ones. Pixel (x, y) of the PNG
# covers [x, x+1) x [y, y+1), y downwards.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out="$here/../tests/data/screens"
if [ "${1:-}" = "-o" ]; then out=$2; shift 2; fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
table="$here/screens-scenes.txt"
star_date=$(awk '$1 == "star-date" {print $2}' "$table")

work=$(mktemp -d)
xpid=""
spid=""
stop() {
  [ -z "$spid" ] || kill "$spid" 2>/dev/null || true
  [ -z "$xpid" ] || kill "$xpid" 2>/dev/null || true
  [ -z "$spid" ] || wait "$spid" 2>/dev/null || true
  [ -z "$xpid" ] || wait "$xpid" 2>/dev/null || true
  spid=""; xpid=""
}
# A failed run keeps its folder, with Stellarium's logs and output; so does
# any run with SCREENS_KEEP=1.
trap 'rc=$?; stop; if [ $rc -eq 0 ] && [ -z "${SCREENS_KEEP:-}" ]; then rm -rf "$work"; else echo "render-screens: kept $work" >&2; fi' EXIT

# Runs one Stellarium script under a new X server; leaves them running, with
# the display in $display. Arguments: name, scale, the scene's settings (JS).
start() {
  local name=$1 scale=$2 settings=$3 dir="$work/$1"
  rm -rf "$dir"; mkdir -p "$dir/user/scripts" "$dir/home" "$dir/run"; chmod 700 "$dir/run"
  # The program's defaults with ours over them: a key it misses can crash it.
  /usr/bin/python3 - "$here/screens-config.ini" "$dir/user/config.ini" <<'EOF'
import configparser, sys
c = configparser.RawConfigParser()
c.optionxform = str
c.read(["/usr/share/stellarium/data/default_cfg.ini", sys.argv[1]])
with open(sys.argv[2], "w") as f:
    c.write(f)
EOF
  { echo "var S = $settings;"; cat "$here/screens.ssc"; } > "$dir/user/scripts/scene.ssc"
  local w=$((1920 * scale)) h=$((1080 * scale))
  exec 3> "$dir/display"
  Xvfb -displayfd 3 -screen 0 "${w}x${h}x24" -nolisten tcp > "$dir/xvfb.log" 2>&1 &
  xpid=$!
  exec 3>&-
  for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
  display=:$(cat "$dir/display")
  DISPLAY=$display HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" LIBGL_ALWAYS_SOFTWARE=1 \
    QT_SCALE_FACTOR="$scale" stellarium --user-dir "$dir/user" --startup-script scene.ssc \
    --full-screen no > "$dir/stellarium.log" 2>&1 &
  spid=$!
  for _ in $(seq 1800); do
    grep -qx READY "$dir/user/output.txt" 2>/dev/null && return 0
    kill -0 "$spid" 2>/dev/null || break
    grep -q "script error" "$dir/stellarium.log" && break
    sleep 0.5
  done
  echo "render-screens: $name: no READY from Stellarium (see $dir/stellarium.log)" >&2
  return 1
}

# The star list of the star-field date, once; kept between runs.
catalogue() {
  local cache="${XDG_CACHE_HOME:-$HOME/.cache}/angulon-screens/stars-$star_date.txt"
  if [ ! -s "$cache" ]; then
    start catalogue 1 "{date: \"$star_date\", proj: \"ProjectionStereographic\", fov: 60, ra: 0, dec: 0,
    style: \"plain\", maglim: 0, report: [], catalogue: 8}"
    mkdir -p "$(dirname "$cache")"
    cp "$work/catalogue/user/output.txt" "$cache"
    stop
  fi
  cp "$cache" "$work/catalogue.txt"
}

render() {
  local name half proj fov date centre style maglim scale crop report
  read -r name half proj fov date centre style maglim scale crop report <<< "$1"
  [ "$date" = star ] && date=$star_date
  local where
  case "$centre" in
    radec:*) IFS=, read -r ra dec <<< "${centre#radec:}"; where="ra: $ra, dec: $dec" ;;
    obj:*) IFS=: read -r _ obj off <<< "$centre"; IFS=, read -r dra ddec <<< "$off"
           where="obj: \"$obj\", dra: $dra, ddec: $ddec" ;;
  esac
  local view="fov: $fov, disc: 0"
  [[ "$fov" != d* ]] || view="fov: 0, disc: ${fov#d}"
  local objs=""
  [ "$report" = - ] || objs=$(sed 's/[^,][^,]*/"&"/g' <<< "$report")
  start "$name" "$scale" "{date: \"$date\", proj: \"Projection$proj\", $view, $where,
    style: \"$style\", maglim: $maglim, report: [$objs], catalogue: 0}"
  local truth=(/usr/bin/python3 "$here/screens-truth.py" --scene "$1" --output "$work/$name/user/output.txt"
               --catalogue "$work/catalogue.txt" --width "$((1920 * scale))" --height "$((1080 * scale))")
  local prev="$work/$name/prev.png" shot="$work/$name/shot.png" steady=""
  DISPLAY=$display import -window root "$prev"
  for _ in $(seq 90); do
    sleep 2
    DISPLAY=$display import -window root "$shot"
    if cmp -s <(convert "$prev" rgb:-) <(convert "$shot" rgb:-) && "${truth[@]}" --png "$shot" --drawn; then
      steady=1
      break
    fi
    mv "$shot" "$prev"
  done
  stop
  [ -n "$steady" ] || { echo "render-screens: $name: the screen never settled" >&2; return 1; }
  [[ "$crop" != disc* ]] || crop=$("${truth[@]}" --crop-box)
  local cx=0 cy=0
  if [ "$crop" = - ]; then
    cp "$shot" "$out/$name.png"
  else
    IFS=+ read -r _ cx cy <<< "$crop"
    convert "$shot" -crop "$crop" +repage "$out/$name.png"
  fi
  # Drop the capture date and other text chunks: a new render of the same
  # screen gives the same file.
  mogrify -strip "$out/$name.png"
  "${truth[@]}" --png "$out/$name.png" --crop "$cx,$cy" > "$out/$name.json"
  /usr/bin/python3 "$here/screens-truth.py" --summary "$out/$name.json"
}

mapfile -t lines < <(grep -v '^\s*\(#\|$\|star-date\)' "$table")
wanted=("$@")
picked=()
for line in "${lines[@]}"; do
  read -r name _ <<< "$line"
  if [ ${#wanted[@]} -eq 0 ] || [[ " ${wanted[*]} " == *" $name "* ]]; then picked+=("$line"); fi
done
[ ${#picked[@]} -gt 0 ] || { echo "render-screens: no such scene: $*" >&2; exit 2; }

catalogue
for line in "${picked[@]}"; do render "$line"; done
