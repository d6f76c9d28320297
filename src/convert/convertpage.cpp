// The Convert page: an amount between the nine length units, copied into the
// distance or size box on request.

#include "app/angulon.h"
#include "convert/units.h"
#include "entry/numtext.h"
#include "entry/pattern.h"
#include "fault/sigfpe.h"

#include <QLocale>
#include <QPainter>
#include <optional>
#include <stdexcept>

namespace {

// A label whose text breaks its lines at carriage returns, as the program's
// messages are written.
class CarriageReturnLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Measures the text with its line breaks in place, so that adjustSize in ShowCannot gives a
    // two-line message room for both lines. paintEvent draws the same string from Shown, which
    // keeps size and drawing in step.
    QSize sizeHint() const override
    {
        // The rectangle is as large as a widget may be, so only the line breaks in the text end a
        // line and a long message is measured at its full width.
        const QRect all(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        return fontMetrics().boundingRect(all, Qt::AlignLeft | Qt::AlignTop, Shown()).size();
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignTop, Shown());
    }

private:
    // Works on a copy: text() still gives the message with its carriage return.
    QString Shown() const { return QString(text()).replace(QChar(13), QChar(10)); }
};

} // namespace

void TForm2::BuildConvertPage()
{
    QWidget *p = pnlConvert;
    Label30 = MakeLabel(p, "Label30",
                        QStringLiteral("You can use this page to convert an amount from one unit of measurement to "
                                       "another. It may help you to enter distance and/or size values on the "
                                       "Calculate page."),
                        10, 5, 422, 50);
    Label30->setWordWrap(true);
    Label30->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label33 = MakeLabel(p, "Label33", QStringLiteral("Amount"), 331, 63, 50, 16, true);
    Label31 = MakeLabel(p, "Label31", QStringLiteral("Convert from"), 13, 92, 80, 16);
    ComboBox3 = Make<QComboBox>(p, "ComboBox3", 101, 86, 191, 23);
    Edit1 = MakeEdit(p, "Edit1", QStringLiteral("0"), 301, 86, 133);
    Label32 = MakeLabel(p, "Label32", QStringLiteral("Convert to"), 13, 121, 80, 16);
    ComboBox4 = Make<QComboBox>(p, "ComboBox4", 101, 118, 191, 23);
    lblResult = MakeLabel(p, "lblResult", QStringLiteral("0"), 297, 123, 135, 16);
    lblResult->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Button3 = Make<QPushButton>(p, "Button3", 122, 195, 111, 25);
    Button3->setText(QStringLiteral("Copy to Distance"));
    Button4 = Make<QPushButton>(p, "Button4", 243, 195, 88, 25);
    Button4->setText(QStringLiteral("Copy to Size"));
    lblCannot = new CarriageReturnLabel(p);
    lblCannot->setObjectName(QStringLiteral("lblCannot"));
    // This size is only a start; ShowCannot fits the label to its message and moves it before
    // showing it.
    lblCannot->setGeometry(59, 225, 10, 16);
    lblCannot->setTextFormat(Qt::PlainText);
    lblCannot->hide();
    // The Tab key goes through both lists before the amount, which differs from the order in which
    // the boxes are made above.
    setTabOrder(ComboBox3, ComboBox4);
    setTabOrder(ComboBox4, Edit1);
    setTabOrder(Edit1, Button3);
    setTabOrder(Button3, Button4);

    // activated comes only from a choice by the user, so setting a list's index in code does not
    // start a conversion.
    Wire(ComboBox3, &QComboBox::activated, &TForm2::ComboBox3Change);
    Wire(ComboBox4, &QComboBox::activated, &TForm2::ComboBox4Change);
    WireBox(Edit1, &TForm2::Edit1Enter, &TForm2::Edit1Click, &TForm2::Edit1Change, &TForm2::Edit1Exit);
    Wire(Button3, &QPushButton::clicked, &TForm2::Button3Click);
    Wire(Button4, &QPushButton::clicked, &TForm2::Button4Click);
}

// ---- handlers

namespace {

constexpr int kTooSmallLeft = 59;
constexpr int kTooLargeLeft = 135;
constexpr int kCannotTop = 225;

// The text must be set before adjustSize, which measures it. The move comes after, because each
// message has its own left edge under the buttons.
void ShowCannot(QLabel *label, const QString &text, int left)
{
    label->setText(text);
    label->adjustSize();
    label->move(left, kCannotTop);
    label->show();
}

// Puts the shown result, rounded to three decimals, into a distance or size
// box; the box's own checks then take it or put its text back.
void CopyResult(QLabel *result, QLineEdit *box)
{
    // The copy starts from the label's text, not from the unrounded result, so the label must hold
    // a number here. Grouping symbols go first, since the number rules in numtext refuse a text
    // that contains one.
    const QString plain = pattern::Ungroup(result->text(), DecimalSymbol, QLocale().groupSeparator());
    const long double v = fpu::RoundTo(ReadNumber(plain), 3);
    // FormatGeneral adds no grouping and drops closing zeros, so a result shown as 2.500 goes into
    // the box as "2.5".
    Form2->WriteBox(box, numtext::FormatGeneral(v, DecimalSymbol));
}

} // namespace

void TForm2::ComboBox3Change(QObject *)
{
    ConvertValue();
}
void TForm2::ComboBox4Change(QObject *)
{
    ConvertValue();
}
void TForm2::Edit1Enter(QObject *)
{
    BoxEnter(Edit1);
}
void TForm2::Edit1Click(QObject *)
{
    BoxClick(Edit1, QStringLiteral("0"));
}

// An empty box becomes "0" before the check, because an empty text does not read as a number.
// After a rejection the box goes back to PrevText, which Edit1Enter stored on entry; an accepted
// change does not move PrevText on in this handler.
void TForm2::Edit1Change(QObject *)
{
    if (Edit1->text().isEmpty())
        Edit1->setText(QStringLiteral("0"));
    if (!TestFloatEntry(Edit1->text(), PrevText, numtext::kLengthMaximum))
        Edit1->setText(PrevText);
    // With the zero selected, the next digit typed replaces it: 5 gives "5", not "05".
    if (Edit1->text() == QStringLiteral("0"))
        Edit1->selectAll();
}

// The amount is converted when the box is left, not at each keystroke, so a half-typed number
// gives no result.
void TForm2::Edit1Exit(QObject *)
{
    ConvertValue();
}

void TForm2::ConvertValue()
{
    // The list positions are used as unit indexes, so both lists must hold the units in the order
    // of units::UnitNames. With nothing chosen the index is -1, which has no row in the table, and
    // the amount comes back unconverted.
    const int from = ComboBox3->currentIndex();
    const int to = ComboBox4->currentIndex();
    const long double a = ReadNumber(Edit1->text());
    // A result beyond the extended range is too large to compute, like one
    // whose rounding for the copy cannot be computed; the last result must
    // not stay on show, copyable, for an amount it does not belong to.
    std::optional<long double> r;
    // The empty handler is enough: r stays without a value, and that counts as too large below.
    try {
        r = units::Convert(a, from, to);
    } catch (const ESigFpe &) {
    }
    if (r)
        lblResult->setText(pattern::Format(*r, pattern::kResult, DecimalSymbol, QLocale().groupSeparator()));
    // The number may be computable and still too large to copy. 1000 light years are
    // 9454254955500000 kilometres; times 1000 for the rounding, that passes the signed 64-bit
    // limit of about 9.22E18.
    const units::Copy copy = r ? units::CopyDecision(*r) : units::Copy::TooLarge;
    Button3->setEnabled(copy == units::Copy::Allowed);
    Button4->setEnabled(copy == units::Copy::Allowed);
    switch (copy) {
    case units::Copy::Allowed:
        lblCannot->hide();
        break;
    // The small result stays on show; only the copy is refused.
    case units::Copy::TooSmall:
        ShowCannot(lblCannot,
                   QStringLiteral("Cannot copy the calculated value - it is too small.") + QChar(13) +
                       QStringLiteral("The value needs to be significant to 3 decimal places (rounded)"),
                   kTooSmallLeft);
        break;
    case units::Copy::TooLarge:
        ShowCannot(lblCannot, QStringLiteral("The result is too large to compute."), kTooLargeLeft);
        // Replaces the number that may just have been written above. Both buttons are already
        // disabled, so CopyResult is not asked to read the hash signs.
        lblResult->setText(QStringLiteral("############"));
        break;
    }
}

void TForm2::Button3Click(QObject *)
{
    CopyResult(lblResult, edDistance);
}
void TForm2::Button4Click(QObject *)
{
    CopyResult(lblResult, edSize);
}
