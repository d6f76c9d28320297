#pragma once
// The apparent diameter of the Moon, the Sun and the planets at an instant,
// from the Earth's centre or from a place on the ground. Positions and
// distances come from libnova (ELP 2000-82B for the Moon, VSOP87 for the rest).

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace sky {

enum class Body { Moon, Sun, Mercury, Venus, Mars, Jupiter, Saturn, Uranus, Neptune };

// In the order the lists show them, the Moon first.
inline constexpr std::array<Body, 9> kBodies{Body::Moon,    Body::Sun,    Body::Mercury, Body::Venus,  Body::Mars,
                                             Body::Jupiter, Body::Saturn, Body::Uranus,  Body::Neptune};

// "Moon", "Sun", "Mercury" …
QString BodyName(Body body);
// The body of that name, whatever its case.
std::optional<Body> BodyNamed(QStringView name);

// The radius the diameter is of: the equatorial radius, for Saturn its globe's.
double RadiusKm(Body body);

// Latitude north positive, longitude east positive, in degrees; height above
// sea level in metres.
struct Place {
    double latitude = 0;
    double longitude = 0;
    double height = 0;
};

// Universal Time as a Julian day.
using JulianDay = double;

// Distance from the Earth's centre, or from the place when one is given.
double DistanceKm(Body body, JulianDay ut, const std::optional<Place> &place);

// 2·atan(R/d) in degrees, R = RadiusKm, d = DistanceKm.
long double DiameterDegrees(Body body, JulianDay ut, const std::optional<Place> &place);

} // namespace sky
