#include "sky/ephemeris.h"

#include <Eigen/Core>
#include <cmath>
#include <erfa.h>
#include <libnova/libnova.h>
#include <numbers>

namespace sky {

namespace {

constexpr double kAuKm = 149597870.7;
constexpr double kJ2000 = 2451545.0;
// The Earth's ellipsoid, WGS 84.
constexpr double kEarthRadiusKm = 6378.137;
constexpr double kEarthFlattening = 1 / 298.257223563;

constexpr double Radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// A body's geocentric distance and direction, the direction on the mean
// equator and equinox of the date (degrees).
struct Geocentric {
    double distanceKm = 0;
    ln_equ_posn direction{};
};

struct Planet {
    Body body;
    double radiusKm;
    void (*direction)(double jde, ln_equ_posn *);
    double (*distanceAu)(double jde);
};

// Equatorial radii, IAU 2015 (the Sun's nominal radius, the Moon's mean radius):
// the radii Stellarium draws its discs with.
constexpr double kMoonRadiusKm = 1737.4;
constexpr double kSunRadiusKm = 695700.0;
const std::array<Planet, 7> kPlanets{{
    {Body::Mercury, 2440.53, ln_get_mercury_equ_coords, ln_get_mercury_earth_dist},
    {Body::Venus, 6051.8, ln_get_venus_equ_coords, ln_get_venus_earth_dist},
    {Body::Mars, 3396.19, ln_get_mars_equ_coords, ln_get_mars_earth_dist},
    {Body::Jupiter, 71492.0, ln_get_jupiter_equ_coords, ln_get_jupiter_earth_dist},
    {Body::Saturn, 60268.0, ln_get_saturn_equ_coords, ln_get_saturn_earth_dist},
    {Body::Uranus, 25559.0, ln_get_uranus_equ_coords, ln_get_uranus_earth_dist},
    {Body::Neptune, 24764.0, ln_get_neptune_equ_coords, ln_get_neptune_earth_dist},
}};

const Planet &PlanetOf(Body body)
{
    for (const Planet &p : kPlanets)
        if (p.body == body)
            return p;
    return kPlanets.front(); // not reached: every body but the Moon and the Sun is listed
}

// ELP 2000-82B gives the Moon on the ecliptic and equinox of J2000; the
// observer turns with the equator of the date, so the Moon is precessed there.
// (A planet's or the Sun's distance is too large for the frame to matter.)
Geocentric Moon(double jde)
{
    // The series cut at 1e-8 (radians and kilometres): at most 0.17 km off the
    // whole series (0.0008″ of the diameter) 1900 to 2100, in a tenth of the time.
    ln_rect_posn m{};
    ln_get_lunar_geo_posn(jde, &m, 1e-8);
    const double distance = std::sqrt(m.X * m.X + m.Y * m.Y + m.Z * m.Z);
    ln_lnlat_posn ecliptic{std::atan2(m.Y, m.X) * 180.0 / std::numbers::pi,
                           std::asin(m.Z / distance) * 180.0 / std::numbers::pi};
    ln_equ_posn j2000{}, ofDate{};
    ln_get_equ_from_ecl(&ecliptic, kJ2000, &j2000);
    ln_get_equ_prec(&j2000, jde, &ofDate);
    return {distance, ofDate};
}

Geocentric FromEarthCentre(Body body, double jde)
{
    Geocentric g;
    switch (body) {
    case Body::Moon:
        return Moon(jde);
    case Body::Sun:
        ln_get_solar_equ_coords(jde, &g.direction);
        g.distanceKm = ln_get_earth_solar_dist(jde) * kAuKm;
        return g;
    default:
        const Planet &p = PlanetOf(body);
        p.direction(jde, &g.direction);
        g.distanceKm = p.distanceAu(jde) * kAuKm;
        return g;
    }
}

// The place on the Earth's ellipsoid turned by the sidereal time, on the mean
// equator of the date. (libnova 0.16's ln_get_earth_centre_dist mixes up
// latitude and colatitude: 0.997 and 0 on the equator.)
Eigen::Vector3d Observer(const Place &place, JulianDay ut)
{
    const double lat = Radians(place.latitude), heightKm = place.height / 1000.0;
    const double e2 = kEarthFlattening * (2 - kEarthFlattening);
    const double n = kEarthRadiusKm / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat));
    const double fromAxis = (n + heightKm) * std::cos(lat);
    const double lst = Radians(ln_get_mean_sidereal_time(ut) * 15.0 + place.longitude);
    return {fromAxis * std::cos(lst), fromAxis * std::sin(lst), (n * (1 - e2) + heightKm) * std::sin(lat)};
}

Eigen::Vector3d Position(const Geocentric &g)
{
    const double ra = Radians(g.direction.ra), dec = Radians(g.direction.dec);
    return g.distanceKm * Eigen::Vector3d(std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec));
}

// Terrestrial Time, on which the ephemerides run, for a moment of Universal
// Time. Since 1960 from the leap seconds (ERFA): TT − UTC = TAI − UTC + 32.184 s,
// within a second of TT − UT1. libnova's own ΔT runs ahead after 2000 (135 s for
// 2025 against 69 s); it serves before 1960.
double TerrestrialTime(JulianDay ut)
{
    int year = 0, month = 0, day = 0;
    double fraction = 0, taiMinusUtc = 0;
    // eraDat answers years before UTC with 0 s; after its table, with its last value.
    if (eraJd2cal(ut, 0, &year, &month, &day, &fraction) == 0 && year >= 1960 &&
        eraDat(year, month, day, fraction, &taiMinusUtc) >= 0)
        return ut + (taiMinusUtc + 32.184) / 86400.0;
    return ln_get_jde(ut);
}

} // namespace

QString BodyName(Body body)
{
    static const std::array<QString, 9> names{
        QStringLiteral("Moon"),   QStringLiteral("Sun"),    QStringLiteral("Mercury"),
        QStringLiteral("Venus"),  QStringLiteral("Mars"),   QStringLiteral("Jupiter"),
        QStringLiteral("Saturn"), QStringLiteral("Uranus"), QStringLiteral("Neptune")};
    return names[static_cast<std::size_t>(body)];
}

std::optional<Body> BodyNamed(QStringView name)
{
    for (Body b : kBodies)
        if (name.compare(BodyName(b), Qt::CaseInsensitive) == 0)
            return b;
    return std::nullopt;
}

double RadiusKm(Body body)
{
    switch (body) {
    case Body::Moon:
        return kMoonRadiusKm;
    case Body::Sun:
        return kSunRadiusKm;
    default:
        return PlanetOf(body).radiusKm;
    }
}

double DistanceKm(Body body, JulianDay ut, const std::optional<Place> &place)
{
    // The ephemerides run on Terrestrial Time, the Earth's turn on Universal Time.
    const Geocentric g = FromEarthCentre(body, TerrestrialTime(ut));
    if (!place)
        return g.distanceKm;
    return (Position(g) - Observer(*place, ut)).norm();
}

long double DiameterDegrees(Body body, JulianDay ut, const std::optional<Place> &place)
{
    const long double ratio = static_cast<long double>(RadiusKm(body)) / DistanceKm(body, ut, place);
    return 2.0L * std::atan(ratio) * 180.0L / std::numbers::pi_v<long double>;
}

} // namespace sky
