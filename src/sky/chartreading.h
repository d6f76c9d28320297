#pragma once
// A reading of the measuring circles on a planetarium's chart: both circles
// taken back onto the sky through the chart's projection around its centre,
// the scale from the base object and the angle of the measure object measured
// there, with how far the chart's centre sways it, and the texts it is shown
// and copied as.

#include "sky/projection.h"

#include <QChar>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace sky {

// A point of the desktop, logical pixels.
struct Point {
    long double x = 0, y = 0;
};

// What a circle lies on: a star pair, by its two stars, or a disc (or a circle
// sized by eye), by its centre and diameter.
struct ChartObject {
    Point centre;
    long double diameter = 0;
    std::optional<std::array<Point, 2>> stars;
};

// The object's size on the chart, pixels: a star pair's separation, else its diameter.
long double ChartSize(const ChartObject &object);

struct Chart {
    Projection projection = Projection::Stereographic;
    Point centre;
};

// How far the chart's centre may be off: the reading's ± holds the largest
// change when it moves this far in any direction.
constexpr long double kCentreSway = 5;

// The angle the object subtends on the sky at `scale` pixels a radian: a star
// pair's separation; a disc's limb by its diameter across (along the line from
// the chart's centre) and, where the projection stretches a circle (all but
// stereographic), by both the across and the along diameter (at right angles),
// the circle being the mean of the two. Nothing off the projection's reach.
std::optional<long double> Subtends(const Chart &chart, const ChartObject &object, long double scale);

// The pixels a radian at which `base` subtends `baseRadians`, solved to full
// precision. Nothing for a base of no size or an angle no scale gives it.
std::optional<long double> SolveScale(const Chart &chart, const ChartObject &base, long double baseRadians);

// The measured angle in degrees.
std::optional<long double> Measured(const Chart &chart, const ChartObject &base, long double baseDegrees,
                                    const ChartObject &measure);

struct Reading {
    long double degrees = 0;
    long double centreChange = 0; // the largest change for a centre kCentreSway px away
    std::optional<long double> uncertainty;
};

// The reading and its ±: the uncertainty of the plain ratio of diameters
// (`plain`, the reading of the same circles without the chart) taken at the
// corrected reading's size, plus the change for a centre moved kCentreSway px.
std::optional<Reading> Read(const Chart &chart, const ChartObject &base, long double baseDegrees,
                            const ChartObject &measure, long double plainDegrees,
                            std::optional<long double> plainUncertainty);

// The ± (degrees, one standard error) of `degrees`, the angle a solved chart
// gives an object `pixels` across whose own size is known to `pixelError`:
// that error; for a star pair also the solution's residual `rmsPx` (where a
// renderer drew each star off its place on the sky, as at whole pixels); and
// the scale's error from `stars` matches scattered over a field `fieldPx` on its
// shorter side. Nothing for an object of no size.
std::optional<long double> SolvedUncertainty(long double degrees, long double pixels, long double pixelError,
                                             bool starPair, double rmsPx, int stars, double fieldPx);

// How far a chart's projection could move a reading taken as a photograph's
// plain ratio (`plainDegrees`): the largest change, as a fraction of it, over
// the projections centred on `centre` with the scale the base gives. Nothing
// where no projection gives a reading.
std::optional<long double> ProjectionSpread(Point centre, const ChartObject &base, long double baseDegrees,
                                            const ChartObject &measure, long double plainDegrees);

// ---- texts

// The list of cbProjection: "Photo (no correction)" and the projections.
QStringList ProjectionItems();
// The projection of an item of that list; nothing for "Photo".
std::optional<Projection> ProjectionOfItem(int item);
// "stereographic", "gnomonic", "equidistant", "equal-area", "orthographic".
QString ProjectionName(Projection p);

// Where the chart's centre was taken from.
enum class CentreSource { WindowBeneath, ScreenCentre, ByHand, Solved };
// Whether a centre stays where it is when the circles move or the projection
// changes: one set by hand or by a solution.
bool CentreHolds(CentreSource source);
// "Chart centre: 960, 540 (window beneath)".
QString CentreCaption(QPoint centre, CentreSource source);

// Under a photograph's reading whose `spread` (a fraction) a chart's
// projection could exceed its ±: "A chart's projection could change this by up
// to 14 %; choose it above".
QString ProjectionSpreadLine(long double spread, QChar decimalSymbol);

// The clipboard line of the reading, followed by ", stereographic chart, centre 960, 540".
QString ClipboardLine(long double measured, std::optional<long double> uncertainty, QChar decimalSymbol,
                      Projection p, QPoint centre);

} // namespace sky
