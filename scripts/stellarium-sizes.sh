#!/usr/bin/env bash
# Asks Stellarium (Debian's stellarium 0.22, run headless on an X server of its
# own) for the apparent sizes of the Moon, the Sun and the planets at the dates
# and places below, and writes them as the table the sky tests compare against.
#   scripts/stellarium-sizes.sh [OUT.tsv]     (default tests/data/sky/stellarium-sizes.tsv)
#
# Stellarium's size-dd is 2·atan(r/d) in degrees, d the distance from the
# observer and r the body's equatorial radius, or for a planet with rings
# (Saturn, Uranus, Neptune) the rings' outer radius. The table keeps size-dd as
# Stellarium gives it, with that r (from Stellarium's own ssystem_major.ini)
# and the distance it reports, so a test can compare like with like.
# Topocentric rows run with the observer on the ground; geocentric rows in a
# second run with Stellarium's planetocentric calculations on, which puts the
# observer at the Earth's centre (the [astro] flag_topocentric_coordinates of
# config.ini does not). Each geocentric row is read from two places far apart,
# which must agree.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-tests/data/sky/stellarium-sizes.tsv}
ini=/usr/share/stellarium/data/ssystem_major.ini
for tool in stellarium Xvfb; do
    command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install stellarium xvfb)" >&2; exit 1; }
done
[ -r "$ini" ] || { echo "no $ini" >&2; exit 1; }

# frame body time(UTC) latitude longitude height(m); north and east positive.
cases='
topo Moon 2023-08-31T01:36:00 -12.5 -22.5 0
topo Moon 1900-01-01T00:00:00 51.4778 -0.0015 46
topo Moon 1912-01-04T12:00:00 35.0 139.0 0
topo Moon 1955-06-20T18:00:00 -33.9 18.4 100
topo Moon 1987-12-02T05:00:00 64.1 -21.9 0
topo Moon 2030-06-15T22:00:00 19.82 -155.47 4205
topo Moon 2061-07-28T03:00:00 -89.5 0.0 2835
topo Moon 2099-12-31T23:59:00 -0.2 -78.5 2850
topo Sun 1901-07-03T12:00:00 40.0 -105.0 1600
topo Sun 2024-01-03T00:00:00 -45.0 170.0 0
topo Sun 2100-01-01T12:00:00 60.0 25.0 0
topo Mercury 1924-05-08T06:00:00 30.0 31.2 20
topo Mercury 2019-11-11T15:00:00 48.85 2.35 35
topo Venus 1940-04-10T20:00:00 -23.5 -46.6 760
topo Venus 2004-06-08T08:00:00 52.5 13.4 34
topo Mars 1909-09-24T00:00:00 32.2 -111.0 2200
topo Mars 2003-08-27T09:51:00 -35.3 149.1 580
topo Jupiter 1951-10-02T00:00:00 45.5 -73.6 30
topo Jupiter 2086-11-05T22:00:00 -31.3 149.1 1165
topo Saturn 1906-08-15T00:00:00 55.7 12.6 10
topo Saturn 2032-09-27T03:00:00 28.76 -17.88 2400
topo Uranus 1970-03-20T02:00:00 40.4 -3.7 650
topo Uranus 2095-01-01T00:00:00 -4.3 15.3 300
topo Neptune 1935-08-28T00:00:00 37.3 -121.6 1280
topo Neptune 2077-09-20T01:00:00 -29.26 -70.73 2400
geo Moon 2023-08-31T01:36:00
geo Sun 2023-08-31T01:36:00
geo Moon 1905-03-15T00:00:00
geo Moon 1934-12-28T06:00:00
geo Moon 1969-07-20T20:17:40
geo Moon 2016-11-14T11:22:00
geo Moon 2048-02-01T00:00:00
geo Moon 2100-12-31T12:00:00
geo Sun 1925-07-04T00:00:00
geo Sun 2075-01-03T12:00:00
geo Mercury 1960-11-07T18:00:00
geo Mercury 2090-03-01T00:00:00
geo Venus 1908-12-01T00:00:00
geo Venus 2012-06-06T01:30:00
geo Mars 1924-08-23T00:00:00
geo Mars 2050-07-01T00:00:00
geo Jupiter 1963-10-08T00:00:00
geo Jupiter 2022-09-26T20:00:00
geo Saturn 1974-01-01T00:00:00
geo Saturn 2091-05-14T00:00:00
geo Uranus 1914-08-01T00:00:00
geo Uranus 2039-05-02T00:00:00
geo Neptune 1946-04-15T00:00:00
geo Neptune 2063-10-10T00:00:00
'

# The radius Stellarium's size-dd is of: the rings' outer radius or the body's.
radius_km() {
    awk -v s="[$(echo "$1" | tr '[:upper:]' '[:lower:]')]" '
        $0 == s { f = 1; next } /^\[/ { f = 0 }
        f && /^radius *=/ { sub(/^radius *= */, ""); r = $1 + 0 }
        f && /^ring_outer_size *=/ { sub(/^ring_outer_size *= */, ""); ring = $1 + 0 }
        END { print ring ? ring : r }' "$ini"
}

work=$(mktemp -d)
. scripts/xvfb.sh
trap 'stop_started; rm -rf "$work"' EXIT
start_xvfb 800x600 || exit 1
pids+=("$XVFB_PID")

# Runs Stellarium once over the cases of one frame; their lines go to $work/FRAME.txt.
run() { # FRAME PLANETOCENTRIC(true|false)
    local frame=$1 dir=$work/$1
    mkdir -p "$dir/user/scripts" "$dir/home" "$dir/run"
    chmod 700 "$dir/run"
    cat >"$dir/user/config.ini" <<EOF
[main]
check_requirements = false
ignore_opengl_warning = true
[video]
fullscreen = false
screen_w = 800
screen_h = 600
screen_x = 0
screen_y = 0
[landscape]
flag_landscape = false
flag_atmosphere = false
flag_fog = false
[plugins_load_at_startup]
Exoplanets = false
FOV = false
MeteorShowers = false
Novae = false
Oculars = false
Satellites = false
SolarSystemEditor = false
EOF
    {
        echo "core.setPlanetocentricCalculations($2);"
        # settled(): two reads a moment apart agree, so the new date and place are in force.
        cat <<'EOF'
core.setTimeRate(0);
function settled(name) {
    var last = -1;
    for (var i = 0; i < 100; i++) {
        core.wait(0.2);
        var m = core.getObjectInfo(name);
        if (m["size-dd"] === last) return m;
        last = m["size-dd"];
    }
    return null;
}
function measure(body, date, lat, lon, height) {
    core.setObserverLocation(lon, lat, height, 0, "", "Earth");
    core.setDate(date, "utc");
    var m = settled(body);
    var here = core.getObserverLocationInfo();
    return [body, date, core.getJDay(), here["latitude"], here["longitude"], here["altitude"],
            m ? m["size-dd"] : "NaN", m ? m["distance"] : "NaN"];
}
function topocentric(body, date, lat, lon, height) {
    core.output(measure(body, date, lat, lon, height).join("\t"));
}
function geocentric(body, date) {
    var a = measure(body, date, 0, 0, 0), b = measure(body, date, 60, 120, 3000);
    // From the ground the Moon's would differ by up to 2 %.
    if (!(Math.abs(a[6] - b[6]) < 1e-6 * a[6]))
        a[6] = "NaN: not geocentric, " + a[6] + " and " + b[6];
    core.output(a.join("\t"));
}
EOF
        echo "$cases" | awk -v f="$frame" '
            $1 == f && f == "topo" { printf "topocentric(\"%s\", \"%s\", %s, %s, %s);\n", $2, $3, $4, $5, $6 }
            $1 == f && f == "geo" { printf "geocentric(\"%s\", \"%s\");\n", $2, $3 }'
        echo 'core.output("READY");'
    } >"$dir/user/scripts/sizes.ssc"
    HOME=$dir/home XDG_RUNTIME_DIR=$dir/run LIBGL_ALWAYS_SOFTWARE=1 \
        stellarium --user-dir "$dir/user" --startup-script sizes.ssc --full-screen no >"$dir/log.txt" 2>&1 &
    local pid=$!
    pids+=("$pid")
    for _ in $(seq 900); do
        grep -q '^READY' "$dir/user/output.txt" 2>/dev/null && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 1
    done
    grep -q '^READY' "$dir/user/output.txt" 2>/dev/null || { echo "Stellarium did not finish ($frame); see its log:" >&2; tail -20 "$dir/log.txt" >&2; exit 1; }
    # It does not always end on core.quit(); it has written everything.
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    grep -v '^READY' "$dir/user/output.txt" >"$work/$frame.txt"
}

run topo false
run geo true

mkdir -p "$(dirname "$out")"
{
    echo "# Apparent sizes from Stellarium $(dpkg-query -W -f='${Version}' stellarium 2>/dev/null || echo '?'), made by scripts/stellarium-sizes.sh."
    echo "# size_dd: Stellarium's getObjectInfo(body)[\"size-dd\"], degrees, = 2·atan(radius_km / distance)."
    echo "# radius_km: what size_dd spans: the rings' outer radius for Saturn, Uranus and Neptune, else the equatorial radius."
    echo "# distance_au: from the observer (- where Stellarium gives none). Geocentric rows: Stellarium's planetocentric calculations."
    printf '# frame\tbody\tutc\tlatitude\tlongitude\theight_m\tsize_dd\tradius_km\tdistance_au\n'
    for frame in topo geo; do
        while IFS=$'\t' read -r body date jd lat lon alt size dist; do
            case "$size" in NaN* | "") echo "no settled size for $body $date: $size" >&2; exit 1 ;; esac
            # Stellarium took the date and the place asked for (it keeps the place in
            # single precision: a few millionths of a degree, a fraction of a metre).
            want=$(awk -v s="$(date -u -d "${date}Z" +%s)" 'BEGIN { printf "%.6f", s / 86400 + 2440587.5 }')
            awk -v a="$jd" -v b="$want" 'BEGIN { exit !(a - b < 1e-6 && b - a < 1e-6) }' ||
                { echo "Stellarium's date for $body $date is JD $jd, not $want" >&2; exit 1; }
            if [ "$frame" = geo ]; then
                lat=- lon=- alt=-
            else
                read -r want_lat want_lon want_h < <(echo "$cases" |
                    awk -v b="$body" -v d="$date" '$1 == "topo" && $2 == b && $3 == d { print $4, $5, $6 }')
                if ! awk -v a="$lat" -v b="$want_lat" -v c="$lon" -v d="$want_lon" \
                    'BEGIN { exit !((a - b)^2 < 1e-10 && (c - d)^2 < 1e-10) }' || [ "$alt" != "$want_h" ]; then
                    echo "Stellarium's place for $body $date is $lat $lon $alt" >&2
                    exit 1
                fi
                lat=$want_lat lon=$want_lon
            fi
            # Stellarium gives no distance for the Sun.
            printf '%s\t%s\t%sZ\t%s\t%s\t%s\t%s\t%s\t%s\n' "$frame" "$body" "$date" "$lat" "$lon" "$alt" "$size" \
                "$(radius_km "$body")" "${dist:--}"
        done <"$work/$frame.txt"
    done
} >"$work/table.tsv"
mv "$work/table.tsv" "$out"
echo "wrote $out ($(grep -vc '^#' "$out") rows)"
