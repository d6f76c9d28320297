#pragma once
// The comparison catalogue and the scale of a comparison circle.

#include <QChar>
#include <QString>

namespace comparison {

constexpr int kEntryCount = 9;
constexpr int kAlphaCentauri = 3;

// The list text of catalogue entry 0..8. Its thousands are grouped by a comma
// where the decimal symbol is a point, by a point where it is a comma.
QString EntryText(int entry, QChar decimalSymbol);

enum class Reason { None, MuchTooSmall, MuchTooLarge, TooSmall, TooLarge };

// "much too small", "much too large", "too small", "too large"; empty for None.
QString ReasonText(Reason reason);

// The scale ratio (comparison size over measured size s, s in unit 0..8) for
// catalogue entry 0..8, or the reason why the two cannot be compared at all.
// Alpha Centauri's distance is doubled when drawn as the circle's radius.
// s must not be zero. Raises ESigFpe when the ratio leaves the extended range.
struct Ratio {
    long double r = 0;
    Reason reason = Reason::None;
};
Ratio ScaleRatio(int unit, int entry, long double s, bool asRadius);

// The whole decision for a measure circle w pixels wide and a base overlay h
// pixels high: the ratio, the comparison diameter p = w x r and the reason.
// A ratio or diameter beyond the extended range is too large (or too small).
struct Outcome {
    long double r = 0;
    long double p = 0;
    Reason reason = Reason::None;
};
Outcome Compare(int unit, int entry, long double s, bool asRadius, int w, int h);

// "The <entry> is <reason> to compare on screen against the measured size of <s> <unit>."
QString RefusalSentence(const QString &entryText, Reason reason, long double s, const QString &unitName,
                        QChar decimalSymbol, const QString &groupSeparator);

// The explanation when no size has been entered.
QString ZeroSizeSentence();

// " Size of object : <size> <unit> "
QString ObjectSizeText(const QString &sizeText, const QString &unitName);

// " <entry> " and, for Alpha Centauri, "(as radius) " or "(as diameter) ".
QString DescriptionText(const QString &entryText, int entry, bool asRadius);

// The Sun marker shows for the Solar System, and for Alpha Centauri as radius.
bool SunMarkerShown(int entry, bool asRadius);

} // namespace comparison
