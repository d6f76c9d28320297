// The Compare page: the catalogue, the comparison and the looks of the
// comparison overlay.

#include "app/angulon.h"
#include "app/sharedrows.h"
#include "compare/comparison.h"
#include "convert/units.h"
#include "entry/pattern.h"
#include "fault/sigfpe.h"

#include <QApplication>
#include <QLocale>
#include <stdexcept>

namespace {
// The names stand in the same order as the members in the std::tie of BuildComparePage; a change
// to one list needs the same change to the other.
constexpr rows::LooksPlan kLooksRow{
    {"Label23", "Shape10", "Shape9", "Shape6", "Shape5", "Shape8", "UpDown3", "lblThick1", "Label27"},
    155,
    84,
    152,
    84};
} // namespace

// Creates the widgets of the page on pnlCompare, gives them their starting state and connects the
// handlers last. The two refusal labels start hidden and are shown by CalculateComparison.
void TForm2::BuildComparePage()
{
    QWidget *p = pnlCompare;
    Panel1 = Make<QFrame>(p, "Panel1", 0, 0, p->width(), 27);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Label28 = MakeLabel(Panel1, "Label28", QStringLiteral("Currently selected object size  :"), 13, 5, 210, 16);
    lblCurrentSize = MakeLabel(Panel1, "lblCurrentSize", QStringLiteral("0"), 236, 5, 88, 16);
    lblCurrentSize->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblCurrentUnit = MakeLabel(Panel1, "lblCurrentUnit", units::UnitName(0), 331, 5, 130, 16);
    Label29 = MakeLabel(p, "Label29", QStringLiteral("Choose comparison"), 13, 36, 120, 16, true);
    ComboBox2 = Make<QComboBox>(p, "ComboBox2", 13, 56, 308, 23);
    lblCannotDisplay = MakeLabel(p, "lblCannotDisplay", QStringLiteral("Cannot display selected comparison because :"),
                                 13, 190, 300, 16, true);
    lblCannotDisplay->hide();
    lblCompareTemp = MakeLabel(p, "lblCompareTemp", QString(), 13, 210, 409, 43);
    lblCompareTemp->setWordWrap(true);
    lblCompareTemp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblCompareTemp->hide();

    cbShowCompare = Make<QCheckBox>(p, "cbShowCompare", 13, 90, 120, 19);
    cbShowCompare->setText(QStringLiteral("Show comparison"));
    cbShowCompare->setFocusPolicy(Qt::ClickFocus);
    cbShowCompareLabel = Make<QCheckBox>(p, "cbShowCompareLabel", 13, 118, 115, 19);
    cbShowCompareLabel->setText(QStringLiteral("Show description"));
    cbShowCompareLabel->setChecked(true);
    cbShowObjectSize = Make<QCheckBox>(p, "cbShowObjectSize", 146, 118, 112, 19);
    cbShowObjectSize->setText(QStringLiteral("Show object size"));
    cbShowObjectSize->setChecked(true);
    cbShowObjectSize->setFocusPolicy(Qt::ClickFocus);
    rgRadDiam = new TRadioGroup(p, QString(), {QStringLiteral("Show as radius"), QStringLiteral("Show as diameter")});
    rgRadDiam->setObjectName(QStringLiteral("rgRadDiam"));
    rgRadDiam->setGeometry(321, 74, 131, 72);
    rgRadDiam->Item(0)->setGeometry(8, 14, 120, 20);
    rgRadDiam->Item(1)->setGeometry(8, 40, 120, 20);
    rgRadDiam->SetItemIndex(0);

    std::tie(Label23, Shape10, Shape9, Shape6, Shape5, Shape8, UpDown3, lblThick1, Label27) =
        rows::MakeLooksRow(p, kLooksRow);

    // Connected only after the defaults are set: setChecked emits toggled, and the handlers reach
    // into CompareForm. The activated signal of the combo box reports a choice by the user, not an
    // index set by code, while toggled reports both.
    Wire(ComboBox2, &QComboBox::activated, &TForm2::ComboBox2Change);
    Wire(cbShowCompare, &QCheckBox::toggled, &TForm2::cbShowCompareChange);
    Wire(cbShowCompareLabel, &QCheckBox::toggled, &TForm2::cbShowCompareLabelChange);
    Wire(cbShowObjectSize, &QCheckBox::toggled, &TForm2::cbShowObjectSizeChange);
    Wire(rgRadDiam, &TRadioGroup::itemClicked, &TForm2::rgRadDiamClick);
    // Swatches and handlers are listed in matching order, and the handlers pass 0 to 4 to Recolour
    // in that same order.
    WireLooksRow({Shape10, Shape9, Shape6, Shape5, Shape8},
                 {&TForm2::Shape10MouseDown, &TForm2::Shape9MouseDown, &TForm2::Shape6MouseDown,
                  &TForm2::Shape5MouseDown, &TForm2::Shape8MouseDown},
                 UpDown3, &TForm2::UpDown3Click);
}

// ---- handlers

namespace {

// Circle outline, hatch and description background in one colour; the
// description text yellow, or the default text colour where yellow would not show.
void Recolour(int swatch)
{
    const QColor colour = SwatchColour(swatch);
    CompareForm->shpCompare->setPenColor(colour);
    CompareForm->shpCompare->setBrushColor(colour);
    QLabel *label = CompareForm->lblCompareUnitDisplay;
    // palette() gives no way to change the label in place, so a copy is altered and set back. The
    // object size label keeps its own colours.
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::WindowText, SwatchTextColour(swatch));
    label->setPalette(pal);
    CompareForm->UpdateColourKey();
}

} // namespace

// The unit label follows at once, but the comparison is worked out only while it is shown; ticking
// the box later catches up.
void TForm2::ComboBox1Change(QObject *)
{
    lblCurrentUnit->setText(ComboBox1->currentText());
    if (cbShowCompare->isChecked())
        CalculateComparison();
}

// Calculates even when the box is unticked, so picking an entry that fits brings the overlay up.
// It also gives a way out of a refusal, which leaves the box disabled.
void TForm2::ComboBox2Change(QObject *)
{
    rgRadDiam->setVisible(ComboBox2->currentIndex() == comparison::kAlphaCentauri);
    CalculateComparison();
}

// Reads the size, unit and entry from the page, lets comparison::Compare decide, and then either
// shows the circle at its new diameter or explains why it cannot. The check box is driven from
// here as well as by the user, so its toggled signal can re-enter this method.
void TForm2::CalculateComparison()
{
    const long double s = ReadNumber(edSize->text());
    // Zero has to be turned away here because the ratio divides by s.
    if (s == 0) {
        cbShowCompare->setChecked(false);
        // Called directly because setChecked emits nothing when the box is already unticked; this
        // way the overlay is hidden in both cases.
        cbShowCompareChange(cbShowCompare);
        lblCannotDisplay->show();
        lblCompareTemp->setText(comparison::ZeroSizeSentence());
        lblCompareTemp->show();
        return;
    }

    const int u = ComboBox1->currentIndex();
    const int c = ComboBox2->currentIndex();
    const bool asRadius = rgRadDiam->ItemIndex() == 0;
    const comparison::Outcome o =
        comparison::Compare(u, c, s, asRadius, MeasureForm->ShpMeasure1->width(), MainForm->height());

    // Done before the outcome is looked at, so the size labels are current after a refusal too.
    // PositionLabel needs the new object size text to fit its label.
    const QString group = QLocale().groupSeparator();
    lblCurrentSize->setText(pattern::Format(s, pattern::kWhole, DecimalSymbol, group));
    lblCurrentUnit->setText(ComboBox1->itemText(u));
    CompareForm->lblObjectSize->setText(comparison::ObjectSizeText(lblCurrentSize->text(), lblCurrentUnit->text()));

    if (o.reason == comparison::Reason::None) {
        // Without a reason, p lies above 10 and at most at twice the height of MainForm, so the
        // result fits an int.
        const int diameter = int(fpu::RoundToInt64(o.p));
        CompareForm->shpCompare->resize(diameter, diameter);
        // Ticking the box runs this computation once more, nested, to the same end.
        cbShowCompare->setChecked(true);
        // In the nested run the box is already ticked, setChecked emits nothing, and the recursion
        // stops after one level.
        CompareForm->setVisible(cbShowCompare->isChecked());
        ApplySunMarkerRule();
        lblCannotDisplay->hide();
        lblCompareTemp->hide();
        cbShowCompare->setEnabled(true);
        // The circle goes first, because the labels are placed from its lower edge.
        CompareForm->PositionCircle();
        CompareForm->PositionLabel();
    } else {
        lblCannotDisplay->show();
        lblCompareTemp->setText(comparison::RefusalSentence(ComboBox2->itemText(c), o.reason, s, ComboBox1->itemText(u),
                                                            DecimalSymbol, group));
        lblCompareTemp->show();
        // Unticking hides the overlay through cbShowCompareChange. The box then stays disabled
        // until the branch above enables it again.
        cbShowCompare->setChecked(false);
        cbShowCompare->setEnabled(false);
    }
}

// Ticking recalculates instead of just showing the form, since the size or unit may have changed
// while it was hidden.
void TForm2::cbShowCompareChange(QObject *)
{
    if (cbShowCompare->isChecked())
        CalculateComparison();
    else
        CompareForm->hide();
}

void TForm2::cbShowCompareLabelChange(QObject *)
{
    CompareForm->lblCompareUnitDisplay->setVisible(cbShowCompareLabel->isChecked());
    CompareForm->UpdateColourKey();
}

void TForm2::cbShowObjectSizeChange(QObject *)
{
    // Visibility is enough here: PositionLabel places both labels whether they are shown or not.
    CompareForm->lblObjectSize->setVisible(cbShowObjectSize->isChecked());
    CompareForm->UpdateColourKey();
}

void TForm2::rgRadDiamClick(QObject *)
{
    // Radius or diameter changes the ratio for Alpha Centauri by a factor of two, so the circle
    // has to be worked out again.
    ComboBox2Change(rgRadDiam);
}

void TForm2::UpDown3Click(QObject *)
{
    CompareForm->shpCompare->setPenWidth(UpDown3->Position());
    lblThick1->setText(QString::number(UpDown3->Position()));
}

void TForm2::Shape10MouseDown(QObject *)
{
    // The argument is a swatch index, unrelated to the number in the shape's name: shapes 10, 9,
    // 6, 5 and 8 stand for 0 to 4.
    Recolour(0);
}
void TForm2::Shape9MouseDown(QObject *)
{
    Recolour(1);
}
void TForm2::Shape6MouseDown(QObject *)
{
    Recolour(2);
}
void TForm2::Shape5MouseDown(QObject *)
{
    Recolour(3);
}
void TForm2::Shape8MouseDown(QObject *)
{
    Recolour(4);
}
