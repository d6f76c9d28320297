#pragma once
// The physical factors between the length units, named once for the unit
// table and the comparison catalogue. Several are kept in two roundings
// because the results the program has always shown depend on which one a
// conversion uses.

namespace factors {

constexpr long double kThousand = 1000.0L;
constexpr long double kMillion = 1000000.0L;

constexpr long double kMilesPerKilometre = 0.62137119224L;
constexpr long double kKilometresPerMile = 1.609344L;

constexpr long double kKilometresPerAu = 149597870.69L;
constexpr long double kMilesPerAu = 92955807.267L;
// The catalogue reckons with whole miles.
constexpr long double kMilesPerAuWhole = 92955807.0L;
// Million kilometres per astronomical unit: the long form converts from
// astronomical units, the short one to them.
constexpr long double kMillionKilometresPerAu = 149.59787069L;
constexpr long double kMillionKilometresPerAuShort = 149.59787L;
constexpr long double kMillionMilesPerAu = 92.955807267L;

constexpr long double kKilometresPerLightYear = 9454254955500.0L;
constexpr long double kMilesPerLightYear = 5874601673400.0L;
constexpr long double kMillionKilometresPerLightYear = 9454254.9555L;
constexpr long double kMillionMilesPerLightYear = 5874601.6734L;
constexpr long double kMillionKilometresPerKiloLightYear = 9454254955.5L;
constexpr long double kMillionMilesPerKiloLightYear = 5874601673.4L;
constexpr long double kKilometresPerMillionLightYears = 9.4542549555e18L;
constexpr long double kMilesPerMillionLightYears = 5.8746016734e18L;
constexpr long double kAuPerLightYear = 63197.79093L;

constexpr long double kLightYearsPerParsec = 3.263797626L;
constexpr long double kLightYearsPerKiloParsec = 3263.797626L;
constexpr long double kAuPerParsec = 206264.8L;

} // namespace factors
