#pragma once
// Real planetarium screens for the fit's tests and benchmark: PNGs drawn by
// Stellarium (scripts/render-screens.sh) with a truth file each, in
// tests/data/screens/. A scene is tuned on ("tune") or reported on ("report").
//
// Truth positions are in the PNG's continuous coordinates: pixel (x, y)
// covers [x, x + 1) x [y, y + 1), y downwards, as fit::GreyImage has it.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cmath>
#include <optional>
#include <vector>

#ifndef ANGULON_SCREENS_DIR
#error "ANGULON_SCREENS_DIR names the folder of the committed screens"
#endif

namespace screens {

struct Star {
    QString name;          // "HIP n"
    QString label;         // the name the program shows, if any
    int hip = 0;
    double mag = 0;
    double raJ2000 = 0, decJ2000 = 0;   // catalogue place, degrees
    double raDate = 0, decDate = 0;     // the place drawn (of date, no aberration), degrees
    double x = 0, y = 0;                // predicted pixel centre
    double rhoDeg = 0;                  // angle from the view centre
};

struct Disc {
    QString name;
    double x = 0, y = 0;
    double sizeDeg = 0;       // the program's own angular diameter (size-dd)
    double diameterPx = 0;    // the same through the projection
    double illuminatedFraction = 1;
    // Oblate planets (Jupiter): the apparent axes and the position angle of
    // the north pole (from celestial north towards east), else 0.
    double equatorialPx = 0, polarPx = 0, axisAngleDeg = 0;
};

struct Pair {
    QString kind;             // "bright" or "faint"
    QString a, b;             // star names
    double separationDeg = 0; // great circle, from the catalogue places
    double separationPx = 0;  // between the predicted pixel centres
};

// Great-circle separation in degrees, exact at any angle.
inline double Separation(double ra1, double dec1, double ra2, double dec2)
{
    constexpr double rad = 3.14159265358979323846 / 180;
    const double a[3] = {std::cos(dec1 * rad) * std::cos(ra1 * rad), std::cos(dec1 * rad) * std::sin(ra1 * rad),
                         std::sin(dec1 * rad)};
    const double b[3] = {std::cos(dec2 * rad) * std::cos(ra2 * rad), std::cos(dec2 * rad) * std::sin(ra2 * rad),
                         std::sin(dec2 * rad)};
    const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    return std::atan2(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]), a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) /
           rad;
}

struct Scene {
    QString name, half, projection, style;   // projection: "stereographic" or "gnomonic"
    double fovDeg = 0;        // vertical field of the screen
    int scale = 1;            // device pixel ratio it was drawn at
    int screenWidth = 0, screenHeight = 0, cropX = 0, cropY = 0;
    double centreX = 0, centreY = 0;   // the projection's centre in the PNG
    double k = 0;                      // pixels per unit of rho(theta)
    double viewRaDate = 0, viewDecDate = 0;
    QList<Star> stars;        // brightest first
    QList<Disc> discs;
    QList<Pair> pairs;
    QImage image;             // 32-bit RGB, as drawn

    // The pixel of a place of date through the scene's projection (north up,
    // east left).
    void Pixel(double raDate, double decDate, double &x, double &y) const
    {
        constexpr double rad = 3.14159265358979323846 / 180;
        const double a = (raDate - viewRaDate) * rad, d = decDate * rad, d0 = viewDecDate * rad;
        const double xi = std::cos(d) * std::sin(a);
        const double eta = std::sin(d) * std::cos(d0) - std::cos(d) * std::sin(d0) * std::cos(a);
        const double c = std::sin(d) * std::sin(d0) + std::cos(d) * std::cos(d0) * std::cos(a);
        const double s = std::hypot(xi, eta), rho = std::atan2(s, c);
        const double r = projection == QLatin1String("stereographic") ? 2 * k * std::tan(rho / 2) : k * std::tan(rho);
        x = s > 0 ? centreX - r * xi / s : centreX;
        y = s > 0 ? centreY - r * eta / s : centreY;
    }

    const Star *FindStar(const QString &starName) const
    {
        for (const Star &s : stars)
            if (s.name == starName)
                return &s;
        return nullptr;
    }
};

inline QString Dir() { return QStringLiteral(ANGULON_SCREENS_DIR); }

// The scenes' names in a folder, all or those of one half ("tune" or "report").
inline QStringList Names(const QString &half = {}, const QString &folder = Dir())
{
    QStringList names;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &f : files) {
        const QString name = f.chopped(5);
        if (half.isEmpty())
            names << name;
        else {
            QFile file(QDir(folder).filePath(f));
            if (file.open(QIODevice::ReadOnly) &&
                QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("half")).toString() == half)
                names << name;
        }
    }
    return names;
}

namespace detail {
inline double Num(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toDouble(); }
inline QString Text(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toString(); }
inline QJsonObject Obj(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toObject(); }
inline QJsonArray Arr(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toArray(); }
} // namespace detail

// A scene's picture and truth; nothing, with the reason in *error, when
// either file is missing or unreadable.
inline std::optional<Scene> Load(const QString &name, QString *error = nullptr, const QString &folder = Dir())
{
    using namespace detail;
    const QDir dir(folder);
    auto fail = [&](const QString &why) {
        if (error)
            *error = name + QLatin1String(": ") + why;
        return std::optional<Scene>();
    };
    QFile file(dir.filePath(name + QLatin1String(".json")));
    if (!file.open(QIODevice::ReadOnly))
        return fail(QLatin1String("no truth file"));
    QJsonParseError parse;
    const QJsonObject t = QJsonDocument::fromJson(file.readAll(), &parse).object();
    if (parse.error != QJsonParseError::NoError)
        return fail(parse.errorString());
    Scene s;
    if (!s.image.load(dir.filePath(name + QLatin1String(".png")), "PNG"))
        return fail(QLatin1String("no readable PNG"));
    s.image = s.image.convertToFormat(QImage::Format_RGB32);
    s.name = Text(t, "scene");
    s.half = Text(t, "half");
    s.projection = Text(t, "projection");
    s.style = Text(t, "style");
    s.fovDeg = Num(t, "fov_deg");
    s.scale = t.value(QLatin1String("scale")).toInt();
    s.screenWidth = Obj(t, "screen").value(QLatin1String("width")).toInt();
    s.screenHeight = Obj(t, "screen").value(QLatin1String("height")).toInt();
    s.cropX = Obj(t, "image").value(QLatin1String("crop_x")).toInt();
    s.cropY = Obj(t, "image").value(QLatin1String("crop_y")).toInt();
    s.centreX = Num(Obj(t, "centre_px"), "x");
    s.centreY = Num(Obj(t, "centre_px"), "y");
    s.k = Num(t, "k_px");
    s.viewRaDate = Num(Obj(t, "view_centre"), "ra_date");
    s.viewDecDate = Num(Obj(t, "view_centre"), "dec_date");
    for (const QJsonValue &v : Arr(t, "stars")) {
        const QJsonObject o = v.toObject();
        s.stars.append({Text(o, "name"), Text(o, "label"), o.value(QLatin1String("hip")).toInt(), Num(o, "mag"),
                        Num(o, "ra_j2000"), Num(o, "dec_j2000"), Num(o, "ra_date"), Num(o, "dec_date"), Num(o, "x"),
                        Num(o, "y"), Num(o, "rho_deg")});
    }
    for (const QJsonValue &v : Arr(t, "discs")) {
        const QJsonObject o = v.toObject();
        s.discs.append({Text(o, "name"), Num(o, "x"), Num(o, "y"), Num(o, "size_deg"), Num(o, "diameter_px"),
                        o.value(QLatin1String("illuminated_fraction")).toDouble(1), Num(o, "equatorial_diameter_px"),
                        Num(o, "polar_diameter_px"), Num(o, "axis_position_angle_deg")});
    }
    for (const QJsonValue &v : Arr(t, "pairs")) {
        const QJsonObject o = v.toObject();
        s.pairs.append({Text(o, "kind"), Text(o, "a"), Text(o, "b"), Num(o, "separation_deg"), Num(o, "separation_px")});
    }
    return s;
}

} // namespace screens
