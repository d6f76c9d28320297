// The Calculate page: its controls, the calculation, the result display, the
// angle check and Clear.

#include "app/angulon.h"
#include "app/msgbox.h"
#include "app/sharedrows.h"
#include "calc/angle.h"
#include "convert/units.h"
#include "entry/numtext.h"
#include "fault/sigfpe.h"

#include <QScopeGuard>

namespace {
// Names and lefts follow the order described at AnglePlan; the last four numbers are the tops of
// the headings, boxes, colons and seconds box.
constexpr rows::AnglePlan kAngleRow{{"Label4", "Label5", "Label6", "edDeg", "Label8", "edMin", "Label9", "edSec"},
                                    {175, 230, 291, 167, 215, 223, 279, 287},
                                    100,
                                    124,
                                    126,
                                    124};
} // namespace

// The controls come first: SetCalcTabOrder and WireCalcPage use the pointers that the build steps
// store, including the second item of RadioGroup3.
void TForm2::BuildCalcPage()
{
    BuildLengthRows();
    BuildCalcAngleRow();
    BuildCalculationControls();
    BuildWindowOptions();
    SetCalcTabOrder();
    WireCalcPage();
}

void TForm2::BuildLengthRows()
{
    QWidget *p = pnlCalc;
    Label1 = MakeLabel(p, "Label1", QStringLiteral("Value"), 191, 6, 32, 16, true);
    Label2 = MakeLabel(p, "Label2", QStringLiteral("Units"), 322, 27, 30, 16, true);
    Label3 = MakeLabel(p, "Label3", QStringLiteral("Distance to object"), 4, 33, 118, 16, true);
    edDistance = MakeEdit(p, "edDistance", QStringLiteral("0"), 167, 31, 80);
    // A single unit list stands for both lengths, and ReCalcAngle divides one by the other without
    // converting between units.
    ComboBox1 = Make<QComboBox>(p, "ComboBox1", 274, 51, 132, 23);
    ComboBox1->addItems(units::UnitNames());
    Label10 = MakeLabel(p, "Label10", QStringLiteral("Size of object"), 4, 67, 93, 16, true);
    edSize = MakeEdit(p, "edSize", QStringLiteral("0"), 167, 63, 80);
}

void TForm2::BuildCalcAngleRow()
{
    QWidget *p = pnlCalc;
    Label7 = MakeLabel(p, "Label7", QStringLiteral("Angle subtended by object"), 4, 125, 165, 16, true);
    lblWarning = MakeLabel(p, "lblWarning", QStringLiteral("!"), 158, 122, 5, 22, true);
    // font() and palette() hand out copies, so a change shows once it is set back on the label.
    QFont f = lblWarning->font();
    f.setPixelSize(19);
    lblWarning->setFont(f);
    QPalette pal = lblWarning->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    lblWarning->setPalette(pal);
    lblWarning->hide();
    // std::tie assigns by position, so this list must keep the order of AngleRow. Swapping edMin
    // and edSec would compile and mix up the boxes.
    std::tie(Label4, Label5, Label6, edDeg, Label8, edMin, Label9, edSec) = rows::MakeAngleRow(p, kAngleRow);
    cbCalcAngle = Make<QCheckBox>(p, "cbCalcAngle", 333, 124, 106, 19);
    cbCalcAngle->setText(QStringLiteral("Calculate angle"));
}

void TForm2::BuildCalculationControls()
{
    QWidget *p = pnlCalc;
    RadioGroup3 =
        new TRadioGroup(p, QString(), {QStringLiteral("Calculate distance"), QStringLiteral("Calculate size")});
    RadioGroup3->setObjectName(QStringLiteral("RadioGroup3"));
    RadioGroup3->setGeometry(4, 140, 136, 88);
    QFont f = RadioGroup3->font();
    f.setBold(true);
    RadioGroup3->setFont(f);
    RadioGroup3->Item(0)->setGeometry(8, 22, 124, 20);
    RadioGroup3->Item(1)->setGeometry(8, 52, 124, 20);
    // Item 1 is "Calculate size". Button1Click and DisplayResult test for this index, so
    // reordering the captions means changing both.
    RadioGroup3->SetItemIndex(1);
    Button1 = Make<QPushButton>(p, "Button1", 172, 160, 75, 25);
    Button1->setText(QStringLiteral("Calculate"));
    btnClear = Make<QPushButton>(p, "btnClear", 172, 187, 75, 25);
    btnClear->setText(QStringLiteral("Clear"));
    Label11 = MakeLabel(p, "Label11", QStringLiteral("Rounded to x"), 262, 173, 73, 16);
    UpDown1 = new TUpDown(p, 0, 3, 0);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setGeometry(351, 173, 17, 31);
    // Reached by Tab but not by a click, so using the arrows with the mouse leaves the focus where
    // it was.
    UpDown1->setFocusPolicy(Qt::TabFocus);
    lblRound = MakeLabel(p, "lblRound", QStringLiteral("0"), 379, 181, 8, 16);
    Label22 = MakeLabel(p, "Label22", QStringLiteral("decimal places"), 262, 189, 85, 16);
}

void TForm2::BuildWindowOptions()
{
    QWidget *p = pnlCalc;
    CheckBox1 = Make<QCheckBox>(p, "CheckBox1", 177, 221, 80, 19);
    CheckBox1->setText(QStringLiteral("Stay on top"));
    CheckBox2 = Make<QCheckBox>(p, "CheckBox2", 177, 244, 84, 19);
    CheckBox2->setText(QStringLiteral("Night vision"));
    cbExtra = Make<QCheckBox>(p, "cbExtra", 13, 233, 95, 19);
    cbExtra->setText(QStringLiteral("Extra features"));
    Label24 = MakeLabel(p, "Label24", QStringLiteral("Angulon 1.0 - measuring the sky"), 286, 247, 161, 14);
    Label24->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = Label24->font();
    f.setPixelSize(11);
    Label24->setFont(f);
}

void TForm2::SetCalcTabOrder()
{
    // Tab order by the design numbers; everything else takes no focus from Tab.
    for (QWidget *w :
         {static_cast<QWidget *>(cbCalcAngle), static_cast<QWidget *>(btnClear), static_cast<QWidget *>(CheckBox1),
          static_cast<QWidget *>(CheckBox2), static_cast<QWidget *>(cbExtra)})
        w->setFocusPolicy(Qt::ClickFocus);
    // Both are in the loop above, so this must come after it: they belong to the Tab chain below
    // and need a policy that accepts Tab.
    cbCalcAngle->setFocusPolicy(Qt::StrongFocus);
    btnClear->setFocusPolicy(Qt::StrongFocus);
    QWidget *order[] = {edDistance,           edSize,  ComboBox1, edDeg,       edMin,   edSec,
                        RadioGroup3->Item(1), Button1, UpDown1,   cbCalcAngle, btnClear};
    // Each call links one pair, from front to back; eleven controls need ten links, hence the
    // bound i + 1.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

// The signals differ in when they fire. activated reports a choice made by the user, not
// setCurrentIndex, while toggled also reports setChecked when the state changes, so btnClearClick
// unticking a box runs that box's handler. The degrees and minutes boxes have no exit handler; the
// seconds box has one.
void TForm2::WireCalcPage()
{
    WireBox(edDistance, &TForm2::edDistanceEnter, &TForm2::edDistanceClick, &TForm2::edDistanceChange,
            &TForm2::edDistanceExit);
    WireBox(edSize, &TForm2::edSizeEnter, &TForm2::edSizeClick, &TForm2::edSizeChange, &TForm2::edSizeExit);
    WireBox(edDeg, &TForm2::edDegEnter, &TForm2::edDegClick, &TForm2::edDegChange, nullptr);
    WireBox(edMin, &TForm2::edMinEnter, &TForm2::edMinClick, &TForm2::edMinChange, nullptr);
    WireBox(edSec, &TForm2::edSecEnter, &TForm2::edSecClick, &TForm2::edSecChange, &TForm2::edSecExit);
    Wire(cbCalcAngle, &QCheckBox::toggled, &TForm2::cbCalcAngleChange);
    Wire(Button1, &QPushButton::clicked, &TForm2::Button1Click);
    Wire(btnClear, &QPushButton::clicked, &TForm2::btnClearClick);
    Wire(UpDown1, &TUpDown::clicked, &TForm2::UpDown1Click);
    Wire(ComboBox1, &QComboBox::activated, &TForm2::ComboBox1Change);
    Wire(CheckBox1, &QCheckBox::toggled, &TForm2::CheckBox1Change);
    Wire(CheckBox2, &QCheckBox::toggled, &TForm2::CheckBox2Change);
    Wire(cbExtra, &QCheckBox::toggled, &TForm2::cbExtraChange);
}

namespace {
angle::AngleTexts BoxTexts(const TForm2 *f)
{
    return {f->edDeg->text(), f->edMin->text(), f->edSec->text()};
}
} // namespace

// Compares the stored lengths with what the angle boxes show at this moment, so it has to run
// after the boxes are written, as in DisplayResult.
void TForm2::VetAngle()
{
    lblWarning->setVisible(angle::AngleDisagrees(DistanceValue, SizeValue, BoxTexts(this), DecimalSymbol));
}

// Fills the angle boxes from the two lengths. Sender may be something other than a line edit; the
// cast then gives null, and a failure shows the message without putting any text back.
void TForm2::ReCalcAngle(QObject *Sender)
{
    auto *box = qobject_cast<QLineEdit *>(Sender);
    // A distance of 0 would be a divisor, so the boxes are zeroed instead. MeasuredAngle keeps its
    // former value on this path.
    if (DistanceValue == 0.0L) {
        edDeg->setText(QStringLiteral("0"));
        edMin->setText(QStringLiteral("0"));
        edSec->setText(numtext::ZeroSecondsText(DecimalSymbol));
        return;
    }
    long double theta;
    try {
        theta = angle::FromLengths(DistanceValue, SizeValue);
    } catch (...) {
        // PrevDistSizeText may belong to the other box (the focus was there when
        // "Calculate angle" was ticked): each box gets back its own text.
        const QString own = box == edDistance ? distanceEntryText_ : box == edSize ? sizeEntryText_ : PrevDistSizeText;
        msgbox::Error(angle::RatioErrorMessage(own));
        if (box)
            box->setText(own);
        return;
    }
    // Kept in full precision; the boxes below receive seconds cut to tenths, and reading them back
    // would lose the rest.
    MeasuredAngle = theta;
    const angle::RoundedDms split = angle::RoundingSplit(theta);
    // Each box gets its own text as the one to reinstate, so a degree value the
    // box refuses comes back as that box's previous text.
    WriteBox(edDeg, angle::WholeText(split.beforeCarry.d));
    WriteBox(edMin, angle::WholeText(split.beforeCarry.m));
    // For 1 degree, 59 minutes and 59.996 seconds the boxes first get 1 and 59, then 2 and 0, and
    // the seconds box last gets the zero text.
    if (split.carried) {
        WriteBox(edDeg, angle::WholeText(split.result.d));
        WriteBox(edMin, angle::WholeText(split.result.m));
    }
    WriteBox(edSec, angle::SecondsText(split.result.s, DecimalSymbol));
}

// Computes the length chosen in RadioGroup3 from the angle boxes and the other length. A result
// that cannot be computed ends the method early; one that the box refuses is undone, and the
// comparison still runs.
void TForm2::Button1Click(QObject *)
{
    const long double a = BoxAngle(edDeg, edMin, edSec);
    {
        // The flags are down again however this block ends, and before the comparison runs.
        const auto resetFlags = qScopeGuard([] {
            SizeCalculated = false;
            DistanceCalculated = false;
        });
        const bool size = RadioGroup3->ItemIndex() == 1;
        // A reference to whichever length is being replaced, so that one assignment further down
        // can put back the value saved here.
        long double &value = size ? SizeValue : DistanceValue;
        const long double before = value;
        try {
            if (size) {
                SizeCalculated = true;
                SizeValue = angle::SizeFromAngle(a, DistanceValue);
            } else {
                DistanceCalculated = true;
                DistanceValue = angle::DistanceFromAngle(a, SizeValue);
            }
        } catch (const ESigFpe &) {
            // A huge negative length leaves the extended range; nothing was stored.
            msgbox::Error(QStringLiteral("The result is too large to compute."));
            return;
        }
        // Reports through resultShown_, not a return value, so it must be read before anything
        // else calls DisplayResult.
        DisplayResult();
        if (!resultShown_) {
            // The box kept its previous text, so the value it stands for stays too.
            value = before;
            VetAngle();
        }
    }
    if (cbExtra->isChecked())
        CalculateComparison();
}

// Writes the current length, rounded, into its box without recomputing it. resultShown_ starts as
// false, so the early return after a failed rounding counts as not shown, and callers undo their
// own change.
void TForm2::DisplayResult()
{
    resultShown_ = false;
    const bool size = RadioGroup3->ItemIndex() == 1;
    QLineEdit *box = size ? edSize : edDistance;
    bool &flag = size ? SizeCalculated : DistanceCalculated;
    const long double value = size ? SizeValue : DistanceValue;
    // Button1Click has raised this flag already, but UpDown1Click comes here directly and needs it
    // raised during the write as well.
    flag = true;
    auto resetFlag = qScopeGuard([&flag] { flag = false; });

    long double rounded;
    try {
        rounded = fpu::RoundTo(value, UpDown1->Position());
    } catch (const ESigFpe &) {
        msgbox::Error(QStringLiteral("The result is too large to compute."));
        return;
    }
    const QString text = numtext::FormatGeneral(rounded, DecimalSymbol);
    WriteBox(box, text);
    // The text is read back because the box may refuse the new one and keep its own; that shows as
    // a mismatch.
    resultShown_ = box->text() == text;
    // Lowered before the check of the angle; the guard above covers the early return.
    flag = false;
    VetAngle();
}

void TForm2::UpDown1Click(QObject *)
{
    // The up-down has already moved when this runs, so the label is the one place that still holds
    // the former figure.
    const QString shown = lblRound->text();
    lblRound->setText(QString::number(UpDown1->Position()));
    DisplayResult();
    if (!resultShown_) {
        // The box kept its text, so the rounding it was written with stays on show.
        UpDown1->SetPosition(shown.toInt());
        lblRound->setText(shown);
    }
}

// Resets all pages to their starting state. The order matters: lengths and angle first, then the
// calculation, then the compare window, units, chart and circles, and the hiding of the windows
// towards the end.
void TForm2::btnClearClick(QObject *)
{
    // Taken now and applied in the last step, so that the window stays where the user put it
    // whatever the form setup in between does.
    const QPoint place = pos();
    const QString zeroSeconds = numtext::ZeroSecondsText(DecimalSymbol);
    edDistance->setText(QStringLiteral("0"));
    edSize->setText(QStringLiteral("0"));
    edDeg->setText(QStringLiteral("0"));
    edMin->setText(QStringLiteral("0"));
    edSec->setText(zeroSeconds);
    // A rounded result of 0 may have left the box at "0" with no change to report.
    DistanceValue = 0;
    // ReCalcAngle restores these texts after an impossible ratio; left alone, they could bring
    // back an entry from before the clearing.
    distanceEntryText_ = sizeEntryText_ = QStringLiteral("0");
    cbCalcAngle->setChecked(false);
    RadioGroup3->SetItemIndex(1);
    // With item 1 chosen and angle and distance at 0, this stores sin(0) * 0 * 2 = 0 as the size,
    // which is why SizeValue has no assignment of its own here. It may also run a comparison, so
    // it precedes the reset of the compare window.
    Button1Click(Button1);

    CompareForm->FormCreate(CompareForm);
    lblCurrentSize->setText(QStringLiteral("0"));
    cbShowCompare->setChecked(false);
    cbShowCompareLabel->setChecked(true);
    cbShowObjectSize->setChecked(true);
    CompareForm->lblCompareUnitDisplay->setText(QString());
    CompareForm->lblObjectSize->setText(QString());
    UpDown3->SetPosition(1);
    // Called directly, so the setting is applied even if the position was 1 already.
    UpDown3Click(UpDown3);

    FormCreate(this);
    ComboBox2->setCurrentIndex(0);
    // The unit lists are back at their first unit: the result shown must be
    // the amount's conversion between the units shown.
    ConvertValue();

    // Before the circles are sized again: their readings are plain ones.
    ClearChart();
    edDeg1->setText(QStringLiteral("0"));
    edMin1->setText(QStringLiteral("0"));
    edSec1->setText(zeroSeconds);

    // Both circles share one slider and one up-down, so each circle is selected before its values
    // are set: 20 for circle 0 and 10 for circle 1. The handlers are called directly because a
    // slider already at its value emits no change.
    for (int circle : {0, 1}) {
        RadioGroup2->SetItemIndex(circle);
        RadioGroup2Click(RadioGroup2);
        TrackBar3->setValue(circle == 0 ? 20 : 10);
        TrackBar3Change(TrackBar3);
        UpDown2->SetPosition(1);
        UpDown2Click(UpDown2);
    }
    // The loop ends with circle 1 selected; the page starts with circle 0.
    RadioGroup2->SetItemIndex(0);
    for (int circle : {kBaseCircle, kMeasureCircle})
        DropFit(circle);
    fitTargets_ = {};
    cbFitTarget->setCurrentIndex(0);
    cbHideBase->setChecked(false);
    cbHideMeasure->setChecked(false);
    MeasureForm->FormCreate(MeasureForm);
    // Hidden this late so that a window shown by one of the steps above does not stay on screen.
    MeasureForm->hide();
    MainForm->hide();
    move(place);
}
