// The entry boxes of the Calculate page and the behaviour shared by each kind
// of box: check every change, reinstate the last good text, keep the values.

#include "app/angulon.h"
#include "app/msgbox.h"
#include "calc/angle.h"
#include "entry/numtext.h"

namespace {
// Decimals kept in the distance and size boxes; CopyResult on the Convert page rounds to the same
// number.
constexpr int kPlaces = 3;
} // namespace

// Shows the message but leaves the box alone. On false the caller must put Previous back, as the
// message tells the user.
bool TForm2::TestIntegerEntry(const QString &Text, const QString &Previous, int Maximum)
{
    if (const auto message = numtext::IntegerEntryError(Text, Previous, Maximum)) {
        msgbox::Error(*message);
        return false;
    }
    return true;
}

// Tests that the text reads and is not above Maximum; there is no lower limit. The amount box of
// the Convert page uses it too.
bool TForm2::TestFloatEntry(const QString &Text, const QString &Previous, long double Maximum)
{
    if (const auto message = numtext::FloatEntryError(Text, Previous, Maximum, DecimalSymbol)) {
        msgbox::Error(*message);
        return false;
    }
    return true;
}

// PrevText is passed by reference and may be rewritten, so a caller that may need the old text
// must save it first.
bool TForm2::FirstFloatOKtoGo(QString &Text, int Places)
{
    return numtext::FirstFloatOKtoGo(Text, Places, DecimalSymbol, PrevText);
}

void TForm2::WriteBox(QLineEdit *box, const QString &text)
{
    // One slot serves every box: left at the written box's text, a rejection in
    // the box that has the focus would reinstate a text foreign to it.
    const QString edited = PrevText;
    // Must come before setText: if the box's own check refuses the new text, it reinstates
    // whatever PrevText holds at that moment.
    PrevText = box->text();
    box->setText(text);
    // When the written box has the focus, PrevText already belongs to it and stays as the write
    // left it.
    if (!box->hasFocus())
        PrevText = edited;
}

// ---- behaviours shared by every box of a kind

long double TForm2::BoxAngle(const QLineEdit *deg, const QLineEdit *min, const QLineEdit *sec)
{
    return angle::FromDms(ReadNumber(deg->text()), ReadNumber(min->text()), ReadNumber(sec->text()));
}

// Has to run before the first change in a box, or a rejection would bring back the text of the box
// entered before it.
void TForm2::BoxEnter(QLineEdit *box)
{
    PrevText = box->text();
}

void TForm2::BoxClick(QLineEdit *box, const QString &zeroText)
{
    if (box->text() == zeroText)
        box->selectAll();
}

// The text is made "0" when empty, then checked, then reinstated if refused, so the last test sees
// the text that really remains.
void TForm2::IntegerBoxChange(QLineEdit *box, int maximum)
{
    if (box->text().isEmpty())
        box->setText(QStringLiteral("0"));
    if (!TestIntegerEntry(box->text(), PrevText, maximum))
        box->setText(PrevText);
    if (box->text() == QStringLiteral("0"))
        box->selectAll();
}

// Returns true when the text went through the full check, and false for a text still being typed
// or just completed; edSecChange then skips its VetAngle.
bool TForm2::SecondsBoxChange(QLineEdit *box)
{
    const QString kept = box->text();
    const QString zero = numtext::ZeroSecondsText(DecimalSymbol);
    if (kept.isEmpty()) {
        box->setText(zero);
        PrevText = zero;
    }
    // Only a symbol with one digit is completed: ".5" becomes "0.5". PrevText follows, so a later
    // rejection goes back to the completed form.
    if (kept.size() == 2 && kept[0] == DecimalSymbol && kept[1].isDigit()) {
        const QString completed = QStringLiteral("0") + kept;
        box->setText(completed);
        PrevText = completed;
        return false;
    }
    // A lone decimal symbol may stand while the user types on; edSecExit turns it into the zero
    // text.
    if (box->text() == QString(DecimalSymbol))
        return false;
    if (!TestFloatEntry(box->text(), PrevText, numtext::kSecondsMaximum))
        box->setText(PrevText);
    return true;
}

// Stores the box's number in value only if calculated is false. Otherwise value keeps what it had
// and is not replaced by the shorter text in the box.
void TForm2::DistSizeBoxChange(QLineEdit *box, long double &value, bool calculated)
{
    QString text = box->text();
    // Saved because the pre-check on the next line overwrites PrevText when it cuts or fills the
    // text.
    const QString lastGood = PrevText;
    if (FirstFloatOKtoGo(text, kPlaces)) {
        if (text != box->text()) {
            // A cut that does not read ("1.2.3456" gives "1.2.3") must not become
            // the text to reinstate: the box goes back to its last good text.
            if (numtext::FloatEntryError(text, PrevText, numtext::kLengthMaximum, DecimalSymbol))
                PrevText = lastGood;
            box->setText(text);
        } else if (!calculated) {
            value = 0; // "0" or the decimal symbol alone
        }
        return;
    }
    // A text that passes is known to read, so the optional from ReadDecimal can be used without a
    // test. That holds for "0.0" too, which FloatEntryError accepts before reading it.
    if (!TestFloatEntry(box->text(), PrevText, numtext::kLengthMaximum))
        box->setText(PrevText);
    else if (!calculated)
        value = *numtext::ReadDecimal(box->text(), DecimalSymbol);
    if (box->text() == QStringLiteral("0"))
        box->selectAll();
}

// ---- distance and size

void TForm2::edDistanceEnter(QObject *)
{
    // PrevText can move on while the user types, when a text is cut. The other two copies are not
    // touched by the change handler and keep the text as it was on entry.
    BoxEnter(edDistance);
    PrevDistSizeText = edDistance->text();
    distanceEntryText_ = PrevDistSizeText;
}
void TForm2::edDistanceClick(QObject *)
{
    BoxClick(edDistance, QStringLiteral("0"));
}
void TForm2::edDistanceChange(QObject *)
{
    DistSizeBoxChange(edDistance, DistanceValue, DistanceCalculated);
}
void TForm2::edDistanceExit(QObject *)
{
    if (cbShowCompare->isChecked())
        CalculateComparison();
    if (cbCalcAngle->isChecked())
        ReCalcAngle(edDistance);
    // Runs last and whatever the two check boxes say, so it comes after any recalculation of the
    // angle.
    VetAngle();
}

void TForm2::edSizeEnter(QObject *)
{
    BoxEnter(edSize);
    PrevDistSizeText = edSize->text();
    sizeEntryText_ = PrevDistSizeText;
}
void TForm2::edSizeClick(QObject *)
{
    BoxClick(edSize, QStringLiteral("0"));
}
void TForm2::edSizeChange(QObject *)
{
    DistSizeBoxChange(edSize, SizeValue, SizeCalculated);
}
void TForm2::edSizeExit(QObject *)
{
    if (cbShowCompare->isChecked())
        CalculateComparison();
    if (cbCalcAngle->isChecked())
        ReCalcAngle(edSize);
    VetAngle();
}

// Switching the option on does the work of leaving the size box, so the angle need not wait for
// the next exit. Switching it off changes nothing here.
void TForm2::cbCalcAngleChange(QObject *)
{
    if (cbCalcAngle->isChecked())
        edSizeExit(edSize);
}

// ---- the angle

void TForm2::edDegEnter(QObject *)
{
    BoxEnter(edDeg);
}
void TForm2::edDegClick(QObject *)
{
    BoxClick(edDeg, QStringLiteral("0"));
}
void TForm2::edDegChange(QObject *)
{
    IntegerBoxChange(edDeg, numtext::kDegreesMaximum);
    // By now a refused text has been put back, so the angle is judged on the text that stays in
    // the box.
    VetAngle();
}

void TForm2::edMinEnter(QObject *)
{
    BoxEnter(edMin);
}
void TForm2::edMinClick(QObject *)
{
    BoxClick(edMin, QStringLiteral("0"));
}
void TForm2::edMinChange(QObject *)
{
    IntegerBoxChange(edMin, numtext::kMinutesMaximum);
    VetAngle();
}

void TForm2::edSecEnter(QObject *)
{
    BoxEnter(edSec);
}
void TForm2::edSecClick(QObject *)
{
    // The zero of this box is "0.0" with the decimal symbol in use, so comparing with "0" would
    // miss it.
    BoxClick(edSec, numtext::ZeroSecondsText(DecimalSymbol));
}
void TForm2::edSecChange(QObject *)
{
    if (SecondsBoxChange(edSec))
        VetAngle();
}
void TForm2::edSecExit(QObject *)
{
    const QString t = edSec->text();
    // These are the forms a user can leave unfinished: the symbol alone, "0" and "0" with the
    // symbol. Each becomes the full zero text, and PrevText is set to match.
    if (t == QString(DecimalSymbol) || t == QStringLiteral("0") || t == QStringLiteral("0") + DecimalSymbol) {
        const QString zero = numtext::ZeroSecondsText(DecimalSymbol);
        edSec->setText(zero);
        PrevText = zero;
    }
}
