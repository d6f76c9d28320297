#!/usr/bin/python3
"""The truth of one rendered screen, for scripts/render-screens.sh.

From what the scene's Stellarium script wrote (the view, the reported objects)
and the star list of the star-field date, puts every star and disc through the
chart's projection to pixels of the PNG, names star pairs to measure, and
measures the rendered centres of isolated bright stars to check the
prediction. Writes the JSON to standard output.

--summary FILE prints one line on a written truth file.
"""
import argparse
import json
import math
import subprocess
import sys
from urllib.parse import unquote

import numpy as np

# Jupiter's flattening as Stellarium draws it (its ssystem_major.ini), and the
# IAU direction of its north pole (J2000, degrees; the slow drift is far below
# what a 150 px disc shows).
JUPITER_FLATTENING = 0.064874
JUPITER_POLE = (268.056595, 64.495303)

STAR_LIST_MAG = {True: 7.0, False: 6.0}   # listed stars: fields to 30 degrees, wider ones
BRIGHT_MAG = 3.0
FAINT_MAGS = (4.0, 6.0)
PAIR_MIN_PX = 80
PAIRS_PER_KIND = 8
ISOLATION_PX = 12          # no star within this, brighter than the star + ISOLATION_DMAG
ISOLATION_DMAG = 3.5
MEASURE_RADIUS = 5         # the window a rendered star's centre is measured in, pixels
# Where constellation lines end: in the default view, a line drawn over a star
# pulls its measured centre, so those stars are left out of the check.
LINES = "/usr/share/stellarium/skycultures/western/constellationship.fab"


def read_lines(path):
    with open(path, encoding="ascii", errors="replace") as f:
        return [unquote(line.rstrip("\n")) for line in f]


def fields(parts):
    out = {}
    for p in parts:
        k, _, v = p.partition("=")
        out[k] = v
    return out


def unit(ra, dec):
    a, d = math.radians(ra), math.radians(dec)
    return (math.cos(d) * math.cos(a), math.cos(d) * math.sin(a), math.sin(d))


def separation(ra1, dec1, ra2, dec2):
    """Great-circle separation in degrees (atan2 form, exact at any angle)."""
    a, b = unit(ra1, dec1), unit(ra2, dec2)
    cross = (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
    return math.degrees(math.atan2(math.sqrt(sum(c * c for c in cross)), sum(x * y for x, y in zip(a, b))))


class Projection:
    def __init__(self, kind, fov, width, height, crop, ra0, dec0):
        self.kind, self.fov, self.ra0, self.dec0 = kind, fov, ra0, dec0
        half = math.radians(fov) / 2
        if kind == "stereographic":
            self.k = (height / 2) / (2 * math.tan(half / 2))
        else:
            self.k = (height / 2) / math.tan(half)
        self.cx = width / 2 - crop[0]
        self.cy = height / 2 - crop[1]

    def radius(self, rho):
        return 2 * self.k * math.tan(rho / 2) if self.kind == "stereographic" else self.k * math.tan(rho)

    def pixel(self, ra, dec):
        """Pixel of an apparent place of date; also its angle from the centre (degrees)."""
        a, d, d0 = math.radians(ra - self.ra0), math.radians(dec), math.radians(self.dec0)
        xi = math.cos(d) * math.sin(a)
        eta = math.sin(d) * math.cos(d0) - math.cos(d) * math.sin(d0) * math.cos(a)
        c = math.sin(d) * math.sin(d0) + math.cos(d) * math.cos(d0) * math.cos(a)
        s = math.hypot(xi, eta)
        rho = math.atan2(s, c)
        if s == 0:
            return self.cx, self.cy, 0.0
        r = self.radius(rho)
        # North up, east to the left.
        return self.cx - r * xi / s, self.cy - r * eta / s, math.degrees(rho)

    def local_scale(self, rho_deg):
        """Pixels per radian across a small disc this far from the centre."""
        rho = math.radians(rho_deg)
        if self.kind == "stereographic":
            return self.k / math.cos(rho / 2) ** 2
        return self.k / math.cos(rho) ** 2


class Image:
    """The PNG's pixels as the mean of R, G and B (ImageMagick reads it)."""

    def __init__(self, path):
        w, h = subprocess.check_output(["identify", "-format", "%w %h", path]).split()
        self.w, self.h = int(w), int(h)
        rgb = subprocess.check_output(["convert", path, "-depth", "8", "rgb:-"])
        self.v = np.frombuffer(rgb, dtype=np.uint8).reshape(self.h, self.w, 3).astype(float).mean(axis=2)

    def centre(self, x0, y0, r=MEASURE_RADIUS):
        """Centroid above the local background (the median of a ring) within
        radius r of the estimate, three times over."""
        x, y = x0, y0
        ys, xs = np.mgrid[-r - 5:r + 6, -r - 5:r + 6]
        for _ in range(3):
            ix, iy = int(math.floor(x)), int(math.floor(y))
            if ix - r - 5 < 0 or iy - r - 5 < 0 or ix + r + 6 > self.w or iy + r + 6 > self.h:
                return None
            win = self.v[iy - r - 5:iy + r + 6, ix - r - 5:ix + r + 6]
            px, py = xs + ix + 0.5, ys + iy + 0.5
            d2 = (px - x) ** 2 + (py - y) ** 2
            bg = np.median(win[(d2 > (r + 2) ** 2) & (d2 <= (r + 5) ** 2)])
            wgt = np.where(d2 <= r * r, np.clip(win - bg, 0, None), 0)
            if wgt.sum() <= 0:
                return None
            x, y = (wgt * px).sum() / wgt.sum(), (wgt * py).sum() / wgt.sum()
        return x, y

    def limb(self, d):
        """A nearly full disc as drawn: the circle through its edge, where
        lit pixels meet the sky along rows and columns (least squares, stray
        points dropped), and its diameter."""
        r = d["diameter_px"] / 2
        x0, x1 = max(0, int(d["x"] - 1.3 * r)), min(self.w, int(d["x"] + 1.3 * r) + 1)
        y0, y1 = max(0, int(d["y"] - 1.3 * r)), min(self.h, int(d["y"] + 1.3 * r) + 1)
        win = self.v[y0:y1, x0:x1]
        ys, xs = np.mgrid[y0:y1, x0:x1]
        inner = win[(xs + 0.5 - d["x"]) ** 2 + (ys + 0.5 - d["y"]) ** 2 <= (0.8 * r) ** 2]
        lit = win > 0.1 * np.median(inner)
        # An aliased edge lies within half a pixel of the boundary of the lit pixels.
        pts = []
        for i, row in enumerate(lit):
            on = np.flatnonzero(row)
            if on.size:
                pts += [(x0 + on[0], y0 + i + 0.5), (x0 + on[-1] + 1, y0 + i + 0.5)]
        for j, col in enumerate(lit.T):
            on = np.flatnonzero(col)
            if on.size:
                pts += [(x0 + j + 0.5, y0 + on[0]), (x0 + j + 0.5, y0 + on[-1] + 1)]
        p = np.array(pts, dtype=float)
        # Glows, labels and moons beside the disc are no part of its edge.
        keep = np.abs(np.hypot(p[:, 0] - d["x"], p[:, 1] - d["y"]) - r) < 0.1 * r if len(p) else []
        if np.count_nonzero(keep) < 20:
            return None
        for _ in range(3):
            a = np.column_stack([p[keep, 0], p[keep, 1], np.ones(keep.sum())])
            c = np.linalg.lstsq(a, (p[keep] ** 2).sum(axis=1), rcond=None)[0]
            cx, cy = c[0] / 2, c[1] / 2
            rad = math.sqrt(c[2] + cx * cx + cy * cy)
            keep = np.abs(np.hypot(p[:, 0] - cx, p[:, 1] - cy) - rad) < 1.0
        return cx, cy, 2 * rad


def disc_check(img, d):
    fit = img.limb(d)
    if fit is None:
        return {"name": d["name"], "drawn": False}
    cx, cy, diameter = fit
    return {"name": d["name"], "dx": cx - d["x"], "dy": cy - d["y"],
            "drawn_diameter_px": diameter, "diameter_px": d["diameter_px"]}


def line_stars():
    with open(LINES) as f:
        return {int(v) for line in f for v in line.split()[2:]}


def inside(obj, w, h, margin=0):
    return margin <= obj["x"] < w - margin and margin <= obj["y"] < h - margin


def isolated(star, stars, dmag=ISOLATION_DMAG):
    for o in stars:
        if o["hip"] == star["hip"] or o["mag"] > star["mag"] + dmag:
            continue
        if math.hypot(o["x"] - star["x"], o["y"] - star["y"]) < ISOLATION_PX:
            return False
    return True


def pick_pairs(cands, kind, w, h, rho_range=None):
    pairs = []
    for i, a in enumerate(cands):
        for b in cands[i + 1:]:
            px = math.hypot(a["x"] - b["x"], a["y"] - b["y"])
            if px < PAIR_MIN_PX or px > 0.9 * min(w, h):
                continue
            if rho_range and not all(rho_range[0] <= s["rho_deg"] <= rho_range[1] for s in (a, b)):
                continue
            pairs.append((px, a, b))
    pairs.sort(key=lambda p: p[0])
    if len(pairs) > PAIRS_PER_KIND:   # spread over the separations
        step = (len(pairs) - 1) / (PAIRS_PER_KIND - 1)
        pairs = [pairs[round(i * step)] for i in range(PAIRS_PER_KIND)]
    return [{"kind": kind, "a": a["name"], "b": b["name"],
             "separation_deg": separation(a["ra_j2000"], a["dec_j2000"], b["ra_j2000"], b["dec_j2000"]),
             "separation_px": px} for px, a, b in pairs]


def disc(proj, o):
    x, y, rho = proj.pixel(float(o["ra"]), float(o["dec"]))
    size = float(o["size-dd"])
    diameter = math.radians(size) * proj.local_scale(rho)
    d = {"name": o["name"], "x": x, "y": y, "size_deg": size, "diameter_px": diameter}
    if "illumination" in o:
        d["illuminated_fraction"] = float(o["illumination"]) / 100
    if o["name"] == "Jupiter":
        # The pole's tilt towards us shortens the polar axis a little less than
        # the flattening; the axis leans by the pole's position angle.
        a0, d0 = map(math.radians, JUPITER_POLE)
        a, dd = math.radians(float(o["raJ2000"])), math.radians(float(o["decJ2000"]))
        sin_de = -math.sin(d0) * math.sin(dd) - math.cos(d0) * math.cos(dd) * math.cos(a0 - a)
        pa = math.atan2(math.cos(d0) * math.sin(a0 - a),
                        math.sin(d0) * math.cos(dd) - math.cos(d0) * math.sin(dd) * math.cos(a0 - a))
        d["equatorial_diameter_px"] = diameter
        d["polar_diameter_px"] = diameter * math.sqrt(1 - (1 - (1 - JUPITER_FLATTENING) ** 2) * (1 - sin_de ** 2))
        d["axis_position_angle_deg"] = math.degrees(pa)
    return d


def scene(args, crop):
    """The scene's fields, the view and objects Stellarium reported, the projection."""
    sc = dict(zip("name half proj fov date centre style maglim scale crop report".split(), args.scene.split()))
    out = read_lines(args.output)
    view = next(fields(l.split("\t")[1:]) for l in out if l.startswith("VIEW\t"))
    objs = [fields(l.split("\t")[2:]) for l in out if l.startswith("OBJ\t")]
    kind = "stereographic" if sc["proj"] == "Stereographic" else "gnomonic"
    proj = Projection(kind, float(view["fov"]), args.width, args.height, crop, float(view["ra"]), float(view["dec"]))
    return sc, view, objs, proj


def crop_box(args):
    """WxH+X+Y: a square of N disc diameters around the first disc, on the screen."""
    sc, _, objs, proj = scene(args, (0, 0))
    d = disc(proj, objs[0])
    side = min(int(math.ceil(float(sc["crop"][4:]) * d["diameter_px"])), args.width, args.height)
    x = min(max(0, int(round(d["x"] - side / 2))), args.width - side)
    y = min(max(0, int(round(d["y"] - side / 2))), args.height - side)
    return f"{side}x{side}+{x}+{y}"


def drawn(args):
    """Whether the screen shows each reported disc whole: the program loads a
    disc's textures (colour, then relief) while it goes on drawing the rest,
    so a steady screen may still lack the disc or light it wrongly."""
    _, _, objs, proj = scene(args, (0, 0))
    img = Image(args.png)
    ys, xs = np.mgrid[0:img.h, 0:img.w]
    for o in objs:
        if float(o.get("size-dd", 0)) <= 0:
            continue
        d = disc(proj, o)
        inside = (xs + 0.5 - d["x"]) ** 2 + (ys + 0.5 - d["y"]) ** 2 <= (d["diameter_px"] / 2) ** 2
        v = img.v[inside]
        top = np.percentile(v, 99)
        lit = np.count_nonzero(v > 0.25 * top)
        if top < 10 or lit < 0.7 * d.get("illuminated_fraction", 1) * v.size:
            return False
    return True


def star_list(catalogue, proj, img, limit):
    """The listed stars to this magnitude that fall in the picture, brightest first."""
    stars = []
    for line in read_lines(catalogue):
        if not line.startswith("STAR\t"):
            continue
        _, hip, local, mag, ra, dec, ra2000, dec2000 = line.split("\t")
        if float(mag) > limit:
            continue
        # Places to 1e-10 degree and pixels to 1e-6: the file stays small and
        # its pixels still follow from its places.
        ra, dec = round(float(ra) % 360, 10), round(float(dec), 10)
        x, y, rho = proj.pixel(ra, dec)
        if rho > 90 or not (0 <= x < img.w and 0 <= y < img.h):
            continue
        stars.append({"name": f"HIP {hip}", "label": local, "hip": int(hip), "mag": round(float(mag), 3),
                      "ra_j2000": round(float(ra2000) % 360, 10), "dec_j2000": round(float(dec2000), 10),
                      "ra_date": ra, "dec_date": dec, "x": round(x, 6), "y": round(y, 6), "rho_deg": round(rho, 6)})
    return sorted(stars, key=lambda s: s["mag"])


def truth(args):
    crop = [int(v) for v in args.crop.split(",")]
    sc, view, objs, proj = scene(args, crop)
    name, half, style, maglim, scale = sc["name"], sc["half"], sc["style"], sc["maglim"], sc["scale"]
    kind, fov = proj.kind, proj.fov
    img = Image(args.png)

    limit = float(maglim) if float(maglim) > 0 else STAR_LIST_MAG[fov <= 30]
    stars = star_list(args.catalogue, proj, img, limit) if style != "disc" else []
    margin = 10
    usable = [s for s in stars if inside(s, img.w, img.h, margin) and isolated(s, stars)]
    rho_range = (10, 48) if fov >= 40 else None
    pairs = pick_pairs([s for s in usable if s["mag"] <= min(BRIGHT_MAG, limit)], "bright", img.w, img.h, rho_range)
    pairs += pick_pairs([s for s in usable if FAINT_MAGS[0] <= s["mag"] <= min(FAINT_MAGS[1], limit)],
                        "faint", img.w, img.h, rho_range)

    # Check: rendered centres of isolated bright stars against the prediction.
    checks = []
    on_lines = line_stars() if style == "default" else set()
    for s in usable:
        if s["mag"] > 5.0 or s["hip"] in on_lines or not isolated(s, stars, ISOLATION_DMAG + 3):
            continue
        m = img.centre(s["x"], s["y"])
        if m:
            checks.append({"name": s["name"], "dx": m[0] - s["x"], "dy": m[1] - s["y"]})
    rms = math.sqrt(sum(c["dx"] ** 2 + c["dy"] ** 2 for c in checks) / len(checks)) if checks else None
    offsets = sorted(math.hypot(c["dx"], c["dy"]) for c in checks)
    worst = offsets[-1] if offsets else None
    median = offsets[len(offsets) // 2] if offsets else None

    discs = [disc(proj, o) for o in objs if "size-dd" in o and float(o["size-dd"]) > 0]
    disc_checks = [disc_check(img, d) for d in discs if d.get("illuminated_fraction", 1) > 0.98]
    return {
        "scene": name, "half": half, "projection": kind, "style": style,
        "fov_deg": fov, "date_utc": view["date"], "scale": int(scale),
        "screen": {"width": args.width, "height": args.height},
        "image": {"width": img.w, "height": img.h, "crop_x": crop[0], "crop_y": crop[1]},
        "pixel_convention": "pixel (x, y) covers [x, x+1) x [y, y+1), y downwards; positions in the PNG",
        "centre_px": {"x": proj.cx, "y": proj.cy},
        "k_px": proj.k,
        "view_centre": {"ra_date": float(view["ra"]), "dec_date": float(view["dec"]),
                        "ra_j2000": float(view["raJ2000"]), "dec_j2000": float(view["decJ2000"])},
        "star_magnitude_limit": limit,
        "stars": stars, "discs": discs, "pairs": pairs,
        "check": {"stars": len(checks), "rms_px": rms, "median_px": median, "worst_px": worst, "measured": checks,
                  "discs": disc_checks},
    }


def dump(v, depth=0):
    """JSON with one star, pair or disc a line."""
    pad = " " * (depth + 1)
    if isinstance(v, dict) and depth < 2:
        body = ",\n".join(f"{pad}{json.dumps(k)}: {dump(x, depth + 1)}" for k, x in v.items())
        return "{\n" + body + "\n" + " " * depth + "}"
    if isinstance(v, list) and v:
        return "[\n" + ",\n".join(pad + json.dumps(x) for x in v) + "\n" + " " * depth + "]"
    return json.dumps(v)


def summary(path):
    t = json.load(open(path))
    c = t["check"]
    fig = (f"rms {c['rms_px']:.3f} px, median {c['median_px']:.3f} px, worst {c['worst_px']:.3f} px"
           if c["stars"] else "no star measured")
    discs = ", ".join(f"{d['name']} {d['diameter_px']:.1f} px" for d in t["discs"])
    discs += "".join(f" (drawn: {d['drawn_diameter_px']:.2f} px across, centre off by {d['dx']:+.2f}, {d['dy']:+.2f})"
                     if d.get("drawn", True) else " (NOT DRAWN)" for d in c.get("discs", []))
    print(f"{t['scene']}: {t['projection']} {t['fov_deg']:.4f} deg, {len(t['stars'])} stars, "
          f"{len(t['pairs'])} pairs, {c['stars']} measured: {fig}{'; ' + discs if discs else ''}")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--scene")
    p.add_argument("--output")
    p.add_argument("--catalogue")
    p.add_argument("--png")
    p.add_argument("--crop", default="0,0")
    p.add_argument("--width", type=int)
    p.add_argument("--height", type=int)
    p.add_argument("--summary")
    p.add_argument("--crop-box", action="store_true")
    p.add_argument("--drawn", action="store_true")
    args = p.parse_args()
    if args.summary:
        summary(args.summary)
    elif args.crop_box:
        print(crop_box(args))
    elif args.drawn:
        sys.exit(0 if drawn(args) else 1)
    else:
        print(dump(truth(args)))


if __name__ == "__main__":
    main()
