// The Measure page: select, move, size, colour and hide the two circles
// (the measured angle and its boxes are measuredangle.cpp).

#include "app/angulon.h"
#include "app/sharedrows.h"
#include "overlay/geometry.h"
#include "overlay/keymove.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QShortcut>
#include <optional>

namespace {
// The base angle: headings, boxes and colons of the Calculate page's angle, placed in pnlBase.
constexpr rows::AnglePlan kBaseAngleRow{
    {"Label12", "Label13", "Label14", "edDeg1", "Label16", "edMin1", "Label17", "edSec1"},
    {95, 151, 215, 87, 135, 143, 199, 209},
    11,
    35,
    37,
    33};
// The names stand in the order in which BuildCircleLooks unpacks the finished row, so moving one
// here means moving it in that std::tie as well.
constexpr rows::LooksPlan kLooksRow{
    {"Label18", "Shape1", "Shape2", "Shape3", "Shape4", "Shape7", "UpDown2", "lblThick", "Label19"}, 150, 90, 148, 90};
} // namespace

// The builders run first because the two Wire calls at the end connect widgets that must already
// exist. Wiring last also keeps the starting values quiet: setting the coarse bar to 20 in
// BuildResizeBars happens before TrackBar3Change is connected, so no circle is resized while the
// page is still being put together.
void TForm2::BuildMeasurePage()
{
    BuildAnglePanel();
    BuildBaseFromSky();
    BuildSelectAndMove();
    BuildCircleLooks();
    BuildResizeBars();
    BuildFitStrip();
    BuildChartRow();
    WireMeasurePage();
    WireMoveKeys();
}

void TForm2::BuildAnglePanel()
{
    pnlBase = Make<QFrame>(pnlMeasure, "pnlBase", 4, 8, 270, 129);
    pnlBase->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlBase->setLineWidth(3);
    QWidget *b = pnlBase;
    // From here on positions count from the top left corner of pnlBase, not of the page, because
    // the frame is the parent.
    Label15 = MakeLabel(b, "Label15", QStringLiteral("Base angle"), 10, 35, 75, 16, true);
    std::tie(Label12, Label13, Label14, edDeg1, Label16, edMin1, Label17, edSec1) =
        rows::MakeAngleRow(b, kBaseAngleRow);
    // Here the headings may be as wide as their ink at the window's font.
    for (QLabel *heading : {Label12, Label13, Label14})
        heading->resize(std::max(heading->width(), heading->fontMetrics().boundingRect(heading->text()).right() + 1),
                        heading->height());
    Label25 = MakeLabel(b, "Label25", QStringLiteral("Measured angle"), 10, 70, 97, 16, true);
    lblMeasuredAngle = MakeLabel(b, "lblMeasuredAngle", QString(), 106, 70, 161, 16);
    Button2 = Make<QPushButton>(b, "Button2", 135, 96, 112, 25);
    Button2->setText(QStringLiteral("Copy to Calculate"));
    lblMeasuredUncertainty = MakeLabel(b, "lblMeasuredUncertainty", QString(), 10, 86, 124, 14);
    btnCopyReading = Make<QPushButton>(b, "btnCopyReading", 10, 100, 121, 22);
    btnCopyReading->setText(QStringLiteral("Copy reading"));
    // The action belongs to the label, which shows it as its context menu. WireMeasurePage finds
    // it again as the label's first action, so another action added ahead of it would receive the
    // copy handler instead.
    auto *copyReading = new QAction(QStringLiteral("Copy reading"), lblMeasuredAngle);
    lblMeasuredAngle->addAction(copyReading);
    lblMeasuredAngle->setContextMenuPolicy(Qt::ActionsContextMenu);
}

// Builds both radio groups and the arrow cross. Item order carries meaning: RadioGroup2Click takes
// item 0 as the base circle, and RadioGroup1Click uses the item number as an index into its table
// of intervals.
void TForm2::BuildSelectAndMove()
{
    QWidget *p = pnlMeasure;
    RadioGroup2 = new TRadioGroup(p, QStringLiteral("Select"), {QStringLiteral("Base"), QStringLiteral("Measure")});
    RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));
    RadioGroup2->setGeometry(276, 8, 148, 51);
    QFont selectFont = RadioGroup2->font();
    selectFont.setBold(true);
    selectFont.setPixelSize(13);
    RadioGroup2->setFont(selectFont);
    QPalette pal = RadioGroup2->palette();
    pal.setColor(QPalette::WindowText, QColor(128, 0, 0));
    RadioGroup2->setPalette(pal);
    // Two columns.
    RadioGroup2->Item(0)->setGeometry(8, 22, 64, 20);
    // The second column ends at 74 + 72 = 146, just inside the group's width of 148; a longer
    // caption or larger font needs a wider group.
    RadioGroup2->Item(1)->setGeometry(74, 22, 72, 20);
    RadioGroup2->SetItemIndex(0);
    RadioGroup1 = new TRadioGroup(p, QStringLiteral("Move"),
                                  {QStringLiteral("Slow"), QStringLiteral("Medium"), QStringLiteral("Fast")});
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setGeometry(364, 60, 88, 99);
    QFont moveFont = RadioGroup1->font();
    moveFont.setBold(true);
    RadioGroup1->setFont(moveFont);
    // The rows start at 20, 45 and 70, so the last one ends at 90 within the group's height of 99.
    for (int i = 0; i < 3; ++i)
        RadioGroup1->Item(i)->setGeometry(8, 20 + i * 25, 76, 20);
    // Item 1 is Medium, which stands for 20 ms in RadioGroup1Click.
    RadioGroup1->SetItemIndex(1);
    using overlay::Direction;
    // The button numbers do not follow the layout: 2 is up, 1 left, 3 right and 4 down. The mouse
    // handlers further down rely on the same pairing.
    SpeedButton2 = MakeArrowButton(p, "SpeedButton2", Direction::Up, 309, 60);
    SpeedButton1 = MakeArrowButton(p, "SpeedButton1", Direction::Left, 285, 86);
    SpeedButton3 = MakeArrowButton(p, "SpeedButton3", Direction::Right, 333, 86);
    SpeedButton4 = MakeArrowButton(p, "SpeedButton4", Direction::Down, 309, 110);
}

void TForm2::BuildCircleLooks()
{
    QWidget *p = pnlMeasure;
    // The targets must keep the order of the names in kLooksRow. Several of them share a type, so
    // a swapped pair would still compile and put the wrong widget behind a member.
    std::tie(Label18, Shape1, Shape2, Shape3, Shape4, Shape7, UpDown2, lblThick, Label19) =
        rows::MakeLooksRow(p, kLooksRow);
    cbHideBase = Make<QCheckBox>(p, "cbHideBase", 107, 179, 84, 19);
    cbHideBase->setText(QStringLiteral("Hide base"));
    cbHideMeasure = Make<QCheckBox>(p, "cbHideMeasure", 192, 180, 104, 19);
    cbHideMeasure->setText(QStringLiteral("Hide measure"));
    for (QCheckBox *c : {cbHideBase, cbHideMeasure}) {
        QFont f = c->font();
        f.setBold(true);
        c->setFont(f);
    }
}

void TForm2::BuildResizeBars()
{
    QWidget *p = pnlMeasure;
    Label26 = MakeLabel(p, "Label26", QStringLiteral("Resize"), 13, 180, 50, 16, true);
    Label20 = MakeLabel(p, "Label20", QStringLiteral("Coarse"), 13, 205, 44, 16);
    TrackBar3 = Make<QSlider>(p, "TrackBar3", 59, 200, 393, 25);
    TrackBar3->setOrientation(Qt::Horizontal);
    TrackBar3->setRange(0, 100);
    TrackBar3->setValue(20);
    Label21 = MakeLabel(p, "Label21", QStringLiteral("Fine"), 13, 237, 44, 16);
    TrackBar1 = Make<QSlider>(p, "TrackBar1", 59, 233, 393, 25);
    TrackBar1->setOrientation(Qt::Horizontal);
    // The fine bar is signed, so it can correct the coarse size both ways; 0 means the coarse
    // position alone decides.
    TrackBar1->setRange(-10, 10);
    TrackBar1->setValue(0);
    lblScreenWarning = MakeLabel(p, "lblScreenWarning",
                                 QStringLiteral("The two circles are on screens of different scale: the measured "
                                                "angle is not valid."),
                                 6, 257, 454, 15, true);
    QFont f = lblScreenWarning->font();
    f.setPixelSize(11);
    lblScreenWarning->setFont(f);
    QPalette pal = lblScreenWarning->palette();
    pal.setColor(QPalette::WindowText, QColor(192, 0, 0));
    lblScreenWarning->setPalette(pal);
    // Stays hidden until CheckScreenScales finds the two circles on screens of different scale.
    lblScreenWarning->hide();
}

void TForm2::WireMeasurePage()
{
    WireBox(edDeg1, &TForm2::edDeg1Enter, &TForm2::edDeg1Click, &TForm2::edDeg1Change, &TForm2::edDeg1Exit);
    WireBox(edMin1, &TForm2::edMin1Enter, &TForm2::edMin1Click, &TForm2::edMin1Change, &TForm2::edMin1Exit);
    WireBox(edSec1, &TForm2::edSec1Enter, &TForm2::edSec1Click, &TForm2::edSec1Change, &TForm2::edSec1Exit);
    Wire(Button2, &QPushButton::clicked, &TForm2::Button2Click);
    Wire(btnCopyReading, &QPushButton::clicked, &TForm2::btnCopyReadingClick);
    Wire(lblMeasuredAngle->actions().first(), &QAction::triggered, &TForm2::btnCopyReadingClick);
    Wire(RadioGroup2, &TRadioGroup::itemClicked, &TForm2::RadioGroup2Click);
    Wire(RadioGroup1, &TRadioGroup::itemClicked, &TForm2::RadioGroup1Click);
    // An arrow acts on press, not on click: the press starts a repeating move that lasts until the
    // release. One release handler serves all four arrows because it stops every move timer.
    Wire(SpeedButton1, &QToolButton::pressed, &TForm2::SpeedButton1MouseDown);
    Wire(SpeedButton2, &QToolButton::pressed, &TForm2::SpeedButton2MouseDown);
    Wire(SpeedButton3, &QToolButton::pressed, &TForm2::SpeedButton3MouseDown);
    Wire(SpeedButton4, &QToolButton::pressed, &TForm2::SpeedButton4MouseDown);
    for (QToolButton *arrow : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4})
        Wire(arrow, &QToolButton::released, &TForm2::SpeedButton2MouseUp);
    // Swatches and handlers are matched by position, so the two lists must be changed together.
    WireLooksRow({Shape1, Shape2, Shape3, Shape4, Shape7},
                 {&TForm2::Shape1MouseDown, &TForm2::Shape2MouseDown, &TForm2::Shape3MouseDown,
                  &TForm2::Shape4MouseDown, &TForm2::Shape7MouseDown},
                 UpDown2, &TForm2::UpDown2Click);
    Wire(cbHideBase, &QCheckBox::toggled, &TForm2::cbHideBaseChange);
    Wire(cbHideMeasure, &QCheckBox::toggled, &TForm2::cbHideMeasureChange);
    Wire(TrackBar3, &QSlider::valueChanged, &TForm2::TrackBar3Change);
    Wire(TrackBar1, &QSlider::valueChanged, &TForm2::TrackBar1Change);
    // A press records where both bars stand before the drag, which is what a refused resize
    // returns to.
    OnEvent(TrackBar3, QEvent::MouseButtonPress, [this](QEvent *) { TrackBar3MouseDown(TrackBar3); });
    OnEvent(TrackBar1, QEvent::MouseButtonPress, [this](QEvent *) { TrackBar1MouseDown(TrackBar1); });
    // Keys and the wheel move a bar without a press: a refusal after them must
    // go back to where they started, not to the last press.
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::Wheel}) {
        OnEvent(TrackBar3, type, [this](QEvent *) { RememberBarPositions(); });
        OnEvent(TrackBar1, type, [this](QEvent *) { RememberBarPositions(); });
    }
}

// Makes eight shortcuts: four arrow keys with Alt, and the same four with Alt and Shift.
// KeyboardMove decides the direction and number of steps for each pair once, here, and the
// shortcut keeps its own copy of the answer.
void TForm2::WireMoveKeys()
{
    // Whichever control has the focus; MoveCircleByKey ignores them off this page.
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Left, Qt::Key_Right, Qt::Key_Down}) {
        for (const bool shift : {false, true}) {
            const overlay::KeyMove move = overlay::KeyboardMove(key, shift);
            // Owned by the form, which deletes the shortcuts with itself.
            auto *keys = new QShortcut(
                QKeySequence(QKeyCombination(shift ? Qt::AltModifier | Qt::ShiftModifier : Qt::AltModifier, key)),
                this);
            connect(keys, &QShortcut::activated, this,
                    [this, move] { Guard([=, this] { MoveCircleByKey(move.direction, move.steps); }); });
        }
    }
}

// ---- handlers

void TForm2::FitOverlaysToScreen()
{
    // The screen under the window's centre counts. There is none when the centre lies outside
    // every screen, and then the window's own screen stands in.
    QScreen *here = QGuiApplication::screenAt(geometry().center());
    if (!here)
        here = screen();
    const QRect desktop = here->virtualGeometry();
    // The overlays are laid out again only when this screen or the whole desktop differs from what
    // they were last fitted to. MainForm goes first, because CompareForm takes its square from it.
    if (here->geometry() != MainForm->FittedScreen || desktop != MainForm->FittedDesktop) {
        MainForm->FitToScreen(here->geometry(), desktop);
        MainForm->PositionCircles();
        MeasureForm->FormCreate(MeasureForm);
        CompareForm->SetSquare(MainForm->Square());
        CompareForm->PositionCircle();
        CompareForm->PositionLabel();
    }
    // Runs even when nothing was refitted, since a circle can have moved to another screen while
    // this window stayed where it was.
    CheckScreenScales();
}

void TForm2::CheckScreenScales()
{
    // A scale is the pixel ratio together with the millimetres per device pixel. A screen 1280
    // wide at ratio 1.5 has 1920 device pixels; at 480 mm across that gives 0.25 mm each. A screen
    // without width gives 0 rather than a division by zero, and an overlay centred off every
    // screen gives no scale.
    const auto scaleAt = [](const TOverlayForm *w) -> std::optional<overlay::ScreenScale> {
        const QScreen *s = QGuiApplication::screenAt(QPoint(w->Left + w->width() / 2, w->Top + w->height() / 2));
        if (!s)
            return std::nullopt;
        const double dpr = s->devicePixelRatio();
        const double devicePixels = s->geometry().width() * dpr;
        return overlay::ScreenScale{dpr, devicePixels > 0 ? s->physicalSize().width() / devicePixels : 0.0};
    };
    const auto base = scaleAt(MainForm);
    const auto measure = scaleAt(MeasureForm);
    // Both scales must be known before they can differ, so a circle that is off every screen hides
    // the warning.
    lblScreenWarning->setVisible(base && measure && !overlay::SameScale(*base, *measure));
}

void TForm2::ShowCircleSizes()
{
    lblCircleSizes->setText(QStringLiteral("Base %1 px \u00b7 Measure %2 px")
                                .arg(MainForm->shpBase->width())
                                .arg(MeasureForm->ShpMeasure1->width()));
}

namespace {
int SelectedIndex()
{
    return BaseSelected ? kBaseCircle : kMeasureCircle;
}

// The overlay that shows the selected circle.
TOverlayForm *SelectedOverlay()
{
    // The cast gives both branches one common pointer type, which the conditional operator needs
    // for two different form classes.
    return BaseSelected ? static_cast<TOverlayForm *>(MainForm) : MeasureForm;
}

TShape *SelectedCircle()
{
    return BaseSelected ? MainForm->shpBase : MeasureForm->ShpMeasure1;
}

// The selected circle's size from the bars, centred in its window.
void SizeSelectedCircle(int coarse, int fine)
{
    SelectedOverlay()->SetCircleDiameter(overlay::CircleDiameter(coarse, fine, SelectedCircleState().scale));
}

// The bar handlers call this after CalcMeasuredAngle, so it centres the size that stands once a
// refusal has been dealt with.
void CentreSelectedCircle()
{
    if (BaseSelected)
        MainForm->PositionCircles();
    else
        MeasureForm->PositionCircle();
}

void StartMoving(overlay::Direction direction)
{
    // Set before a timer starts, because the timers' steps read the direction from here.
    MoveDirection = int(direction);
    if (Form2->cbMoveCentre->isChecked()) {
        CrossForm->MoveTimer->start();
        CrossForm->Step(direction);
        return;
    }
    // Timer1 moves the base circle and Timer2 the measure circle. Calling the timer's handler
    // straight away makes a short click move one step instead of waiting out the first interval.
    QTimer *timer = BaseSelected ? MainForm->Timer1 : MainForm->Timer2;
    timer->start();
    if (BaseSelected)
        MainForm->Timer1Timer(timer);
    else
        MainForm->Timer2Timer(timer);
}

// The object-size label of the comparison reads in the measure circle's colour.
void Recolour(int swatch)
{
    const QColor colour = SwatchColour(swatch);
    if (BaseSelected) {
        MainForm->shpBase->setPenColor(colour);
        return;
    }
    MeasureForm->ShpMeasure1->setPenColor(colour);
    // This is a copy of the label's palette, so the new colours take effect only through
    // setPalette at the end.
    QPalette pal = CompareForm->lblObjectSize->palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::WindowText, SwatchTextColour(swatch));
    CompareForm->lblObjectSize->setPalette(pal);
}
} // namespace

// Hands the bars, the thickness control and the fit target over to the newly selected circle.
// BaseSelected must change before a bar moves, because the bar handlers size whichever circle it
// names.
void TForm2::RadioGroup2Click(QObject *)
{
    const int item = RadioGroup2->ItemIndex();
    if (item < 0)
        return;
    CircleState &circle = Circles[item == 0 ? kBaseCircle : kMeasureCircle];
    // Kept aside because TrackBar3Change sets the fine bar to 0 and stores that 0. With fine at 4,
    // the stored value would be lost before the fine bar could take it.
    const int keep = circle.fine;
    BaseSelected = item == 0;
    // Needs the new BaseSelected, which SelectedIndex reads.
    cbFitTarget->setCurrentIndex(fitTargets_[size_t(SelectedIndex())]);
    fitsWait_ = true;
    // A refusal while the bars take this circle's positions keeps its size.
    SavedCoarsePosition = circle.coarse;
    SavedFinePosition = keep;
    TrackBar3->setValue(circle.coarse);
    // A slider reports only a changed value. If both circles have coarse 20, setValue does
    // nothing, and this direct call is what sizes the new circle. The fine bar below is treated
    // the same way.
    TrackBar3Change(TrackBar3);
    circle.fine = keep;
    TrackBar1->setValue(keep);
    TrackBar1Change(TrackBar1);
    UpDown2->SetPosition(circle.thickness);
    lblThick->setText(QString::number(UpDown2->Position()));
    // Lowered before DropMovedFits, so the bar handlers above run with the flag up and this last
    // call runs with it down.
    fitsWait_ = false;
    DropMovedFits();
}

void TForm2::RadioGroup1Click(QObject *)
{
    static const int intervals[] = {50, 20, 1};
    const int item = RadioGroup1->ItemIndex();
    // No selection gives a negative index; together with the upper bound this keeps the lookup
    // inside the three intervals, in milliseconds.
    if (item < 0 || item > 2)
        return;
    // All three timers take the speed, so it holds whether the base circle, the measure circle or
    // the centre is moved next.
    MainForm->Timer1->setInterval(intervals[item]);
    MainForm->Timer2->setInterval(intervals[item]);
    CrossForm->MoveTimer->setInterval(intervals[item]);
}

void TForm2::SpeedButton1MouseDown(QObject *)
{
    StartMoving(overlay::Direction::Left);
}
void TForm2::SpeedButton2MouseDown(QObject *)
{
    StartMoving(overlay::Direction::Up);
}
void TForm2::SpeedButton3MouseDown(QObject *)
{
    StartMoving(overlay::Direction::Right);
}
void TForm2::SpeedButton4MouseDown(QObject *)
{
    StartMoving(overlay::Direction::Down);
}

void TForm2::SpeedButton2MouseUp(QObject *)
{
    // Stops all three without asking which one was started: the selection or the centre checkbox
    // may have changed while the arrow was held, and stopping an idle timer does nothing.
    MainForm->Timer1->stop();
    MainForm->Timer2->stop();
    CrossForm->MoveTimer->stop();
}

void TForm2::Shape1MouseDown(QObject *)
{
    Recolour(0);
}
void TForm2::Shape2MouseDown(QObject *)
{
    Recolour(1);
}
void TForm2::Shape3MouseDown(QObject *)
{
    Recolour(2);
}
void TForm2::Shape4MouseDown(QObject *)
{
    Recolour(3);
}
void TForm2::Shape7MouseDown(QObject *)
{
    // The swatch number is the place in the row, not the number in the name: Shape7 is the fifth
    // swatch, hence 4.
    Recolour(4);
}

void TForm2::UpDown2Click(QObject *)
{
    const int t = UpDown2->Position();
    SelectedCircle()->setPenWidth(t);
    // Stored with the circle so that RadioGroup2Click can show this thickness again when the
    // circle is next selected.
    SelectedCircleState().thickness = t;
    SelectedOverlay()->UpdateColourKey();
    lblThick->setText(QString::number(t));
}

// Hiding the base circle moves the selection to the measure circle and locks the group, so the
// bars and arrows do not act on a circle out of sight. Showing it again unlocks the group but
// leaves the measure circle selected.
void TForm2::cbHideBaseChange(QObject *)
{
    if (cbHideBase->isChecked()) {
        MainForm->hide();
        RadioGroup2->SetItemIndex(1);
        RadioGroup2Click(RadioGroup2);
        RadioGroup2->setEnabled(false);
    } else {
        RadioGroup2->setEnabled(true);
        MainForm->show();
        MainForm->raise();
    }
}

void TForm2::cbHideMeasureChange(QObject *)
{
    const bool visible = !cbHideMeasure->isChecked();
    MeasureForm->setVisible(visible);
    CompareForm->lblObjectSize->setVisible(visible);
    // The checkbox follows the circle both ways: showing the measure circle ticks it even if it
    // was clear before the circle was hidden.
    cbShowObjectSize->setChecked(visible);
}

// A refused resize (CalcMeasuredAngle) puts the bars back, which runs these
// handlers again inside; the positions are therefore read from the bars.
void TForm2::TrackBar3Change(QObject *)
{
    // Read before the fine bar is reset, as the reset can itself run TrackBar1Change and be
    // refused. With the bars saved at 30 and 4 and the coarse one dragged to 31, a refusal puts
    // back 30 and 4; 30 is not 31, so the handler leaves that result alone.
    const int coarse = TrackBar3->value();
    TrackBar1->setValue(0);
    // A refusal inside has put both bars back and sized the circle for them.
    if (TrackBar3->value() != coarse || TrackBar1->value() != 0)
        return;
    SizeSelectedCircle(coarse, 0);
    CalcMeasuredAngle();
    CentreSelectedCircle();
    // Taken from the bars again, not from the local value, because CalcMeasuredAngle may just have
    // put them back.
    SelectedCircleState().coarse = TrackBar3->value();
    SelectedCircleState().fine = TrackBar1->value();
    if (!BaseSelected && cbShowCompare->isChecked())
        CalculateComparison();
}

void TForm2::TrackBar1Change(QObject *)
{
    SizeToBars();
}

// Sizes the selected circle for both bars as they stand. Unlike the coarse handler it stores only
// the fine position, and it updates the comparison only for the measure circle.
void TForm2::SizeToBars()
{
    SizeSelectedCircle(TrackBar3->value(), TrackBar1->value());
    CalcMeasuredAngle();
    CentreSelectedCircle();
    SelectedCircleState().fine = TrackBar1->value();
    if (!BaseSelected && cbShowCompare->isChecked())
        CalculateComparison();
}

void TForm2::TrackBar3MouseDown(QObject *)
{
    RememberBarPositions();
}

void TForm2::TrackBar1MouseDown(QObject *)
{
    RememberBarPositions();
}

// Both positions are saved whichever bar is about to move, because a coarse change also resets the
// fine bar and a refusal has to restore the pair.
void TForm2::RememberBarPositions()
{
    SavedCoarsePosition = TrackBar3->value();
    SavedFinePosition = TrackBar1->value();
}

void TForm2::MoveCircleByKey(overlay::Direction direction, int steps)
{
    // The shortcuts work throughout the window, so this test is what confines them to the Measure
    // page.
    if (CurrentPage != 1 || pnlMeasure->isHidden())
        return;
    // The arrow buttons' MoveDirection stays theirs.
    for (int i = 0; i < steps; ++i) {
        if (cbMoveCentre->isChecked())
            CrossForm->Step(direction);
        else
            MainForm->StepCircle(SelectedIndex(), direction);
    }
}

void TForm2::WireRings()
{
    for (const int circle : {kBaseCircle, kMeasureCircle}) {
        TOverlayForm *w = MainForm->CircleOverlay(circle);
        // The circle number is captured by value, since the loop variable is gone by the time a
        // signal arrives.
        connect(w, &TOverlayForm::ringPressed, this, [this, circle] { Guard([=, this] { RingMouseDown(circle); }); });
        connect(w, &TOverlayForm::ringDragged, this,
                [this, circle](int dx, int dy) { Guard([=, this] { RingMouseMove(circle, dx, dy); }); });
        connect(w, &TOverlayForm::ringWheeled, this, [this, circle](int notches, bool shift) {
            Guard([=, this] { RingMouseWheel(circle, notches, shift); });
        });
    }
}

void TForm2::RingMouseDown(int Circle)
{
    // The circle number is used directly as the item number, so the circle constants must agree
    // with the order Base, Measure.
    RadioGroup2->SetItemIndex(Circle);
    const TOverlayForm *w = MainForm->CircleOverlay(Circle);
    ringFrom_ = {w->Left, w->Top};
}

// Places the circle from ringFrom_, which stays as it was at the press, so DX and DY have to be
// totals since the press. Rounding or a limit met on the way then does not add up over a long
// drag.
void TForm2::RingMouseMove(int Circle, int DX, int DY)
{
    const overlay::Place to = overlay::DragPlace(ringFrom_.left, ringFrom_.top, DX, DY,
                                                 MainForm->CircleOverlay(Circle)->devicePixelRatioF(),
                                                 MainForm->MovementLimits());
    MainForm->PlaceCircleAt(Circle, to.left, to.top);
}

void TForm2::RingMouseWheel(int Circle, int Notches, bool Coarse)
{
    RadioGroup2->SetItemIndex(Circle);
    // Comes after the selection, so the saved positions are those of the circle under the wheel,
    // and before the bar moves, so a refusal returns to the size before this turn.
    RememberBarPositions();
    QSlider *bar = Coarse ? TrackBar3 : TrackBar1;
    // The slider keeps the value within its range: three notches from 9 on the fine bar stop at
    // 10. The resizing itself follows from the bar's change signal.
    bar->setValue(bar->value() + Notches);
}
