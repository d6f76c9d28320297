#include "app/angulon.h"
#include "app/growingpage.h"
#include "app/msgbox.h"
#include "compare/comparison.h"
#include "convert/units.h"
#include "entry/numtext.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QLocale>
#include <QScreen>
#include <QTimer>

namespace {
// Geometry of the control window and its tab control.
constexpr int kClientWidth = 460;
constexpr int kClientHeight = 298;
// The Measure page's least: below its first controls a strip for the circles'
// sizes and the fit, the chart's row, and Solve chart with its lines. Its
// wrapping lines may make it taller still.
constexpr int kMeasureClientHeight = 480;
constexpr int kTabTop = 3;
constexpr int kTabWidth = 470;
constexpr int kTabStripHeight = 23;
// The page area of the tab control: (2, 23) inside it, 466 × 279.
constexpr int kPageLeft = 2;
constexpr int kPageWidth = 466;
constexpr int kPageTop = kTabTop + kTabStripHeight;
constexpr int kHiddenBevel = 7; // the pages' bottom bevel lies below the window's edge
constexpr int kPageHeight = kClientHeight - kPageTop + kHiddenBevel;
constexpr int kRightMargin = 30;
constexpr int kTopPosition = 40;

bool StartupRefused = false;

// Arial at 12 pixels. Where Arial is missing its metric twin Liberation Sans
// is asked for by name: a family that is not there costs a sorted list of all
// fonts from fontconfig, for every font made from it.
QFont WindowFont()
{
    static const QString family =
        QFontDatabase::hasFamily(QStringLiteral("Arial")) ? QStringLiteral("Arial") : QStringLiteral("Liberation Sans");
    QFont f(family);
    f.setPixelSize(12);
    return f;
}
} // namespace

bool StartupWasRefused()
{
    return StartupRefused;
}

TForm2::TForm2(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Angulon"));
    setFont(WindowFont());
    setFixedSize(kClientWidth, kClientHeight);

    TabControl1 = Make<QTabBar>(this, "TabControl1", 0, kTabTop, kTabWidth, kTabStripHeight);
    TabControl1->setFocusPolicy(Qt::NoFocus);
    TabControl1->setExpanding(false);
    for (const char *t : {"Calculate", "Measure", "Help"})
        TabControl1->addTab(QString::fromLatin1(t));
    TabControl1->setCurrentIndex(0);

    pnlCalc = MakePanel(this, "pnlCalc", kPageLeft, kPageTop, kPageWidth, kPageHeight);
    pnlMeasure = MakePanel(this, "pnlMeasure", kPageLeft, kPageTop, kPageWidth,
                           kMeasureClientHeight - kPageTop + kHiddenBevel);
    pnlCompare = MakePanel(this, "pnlCompare", kPageLeft, kPageTop, kPageWidth, kPageHeight);
    pnlCompare->setFrameStyle(QFrame::NoFrame);
    pnlConvert = MakePanel(this, "pnlConvert", kPageLeft, kPageTop, kPageWidth, kPageHeight);
    pnlMeasure->hide();
    pnlCompare->hide();
    pnlConvert->hide();

    BuildCalcPage();
    BuildMeasurePage();
    BuildComparePage();
    BuildConvertPage();
    measureLayout_ = new GrowingPage(pnlMeasure, [this] { FitWindowToPage(); });

    Wire(TabControl1, &QTabBar::currentChanged, &TForm2::TabControl1Change);
}

void TForm2::FitWindowToPage()
{
    // The page shown, else the one last shown (Help shows none of its own).
    QFrame *page = pnlCalc;
    for (QFrame *p : {pnlMeasure, pnlCompare, pnlConvert})
        if (!p->isHidden())
            page = p;
    setFixedSize(kClientWidth, page->y() + page->height() - kHiddenBevel);
}

void TForm2::WireBox(QLineEdit *box, Handler enter, Handler click, Handler change, Handler exit)
{
    Wire(box, &QLineEdit::textChanged, change);
    OnEvent(box, QEvent::FocusIn, [=, this](QEvent *e) {
        // The focus coming back with the window (after a message box, say) is
        // not entering the box again; the first focus of all is.
        if (box == enteredBox_ && IsWindowFocusChange(e))
            return;
        enteredBox_ = box;
        (this->*enter)(box);
    });
    OnEvent(box, QEvent::MouseButtonRelease, [=, this](QEvent *) { (this->*click)(box); });
    if (exit)
        OnEvent(box, QEvent::FocusOut, [=, this](QEvent *e) {
            // Deactivating the window (a message box, another program) is not leaving the box.
            if (!IsWindowFocusChange(e))
                (this->*exit)(box);
        });
}

void TForm2::FormCreate(QObject *)
{
    CheckDecimalSymbol();
    if (StartupRefused)
        return;

    const QString zeroSeconds = numtext::ZeroSecondsText(DecimalSymbol);
    edSec->setText(zeroSeconds);
    edSec1->setText(zeroSeconds);

    ComboBox2->clear();
    for (int entry = 0; entry < comparison::kEntryCount; ++entry)
        ComboBox2->addItem(comparison::EntryText(entry, DecimalSymbol));
    ComboBox2->setCurrentIndex(0);

    Button1Click(Button1);

    BaseSelected = true;
    BaseCoarsePosition = 20;
    BaseFinePosition = 0;
    MeasureCoarsePosition = 10;
    MeasureFinePosition = 0;
    BaseThickness = 1;
    MeasureThickness = 1;

    rgRadDiam->hide();

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    move(screen.x() + screen.width() - width() - kRightMargin, screen.y() + kTopPosition);

    for (QComboBox *list : {ComboBox3, ComboBox4}) {
        list->clear();
        list->addItems(units::UnitNames());
        list->setCurrentIndex(0);
    }
}

void TForm2::CheckDecimalSymbol()
{
    if (const auto symbol = numtext::DecimalSymbolFor(QLocale().decimalPoint())) {
        DecimalSymbol = *symbol;
        return;
    }
    const QString crcr = QString(QChar(13)) + QChar(13);
    msgbox::Information(QStringLiteral("Sorry but you cannot run the program because the decimal point symbol used "
                                       "by your computer's regional setting is neither a full stop nor a comma.") +
                        crcr + QStringLiteral("It is suggested that you change the regional setting to English (USA)"));
    StartupRefused = true;
    QCoreApplication::exit(1);
}

void TForm2::closeEvent(QCloseEvent *event)
{
    Guard([this] { FormClose(this); });
    event->accept();
}

void TForm2::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange)
        Guard([this] { FormWindowStateChange(this); });
    QWidget::changeEvent(event);
}

void TForm2::FormClose(QObject *)
{
    if (MainForm) {
        for (QTimer *t : {MainForm->Timer1, MainForm->Timer2})
            if (t)
                t->stop();
    }
    QCoreApplication::quit();
}

void CreateWindows()
{
    MainForm = new TMainForm();
    {
        // A line edit lays out its first text in the application's font before
        // it takes its window's; with the window's font standing in while the
        // controls are made, the platform's font is never loaded for nothing.
        const QFont platformFont = QApplication::font();
        QApplication::setFont(WindowFont());
        Form2 = new TForm2();
        QApplication::setFont(platformFont);
    }
    Form2->FormCreate(Form2);
    if (StartupRefused)
        return;
    Form2->show();
    MeasureForm = new TMeasureForm();
    CompareForm = new TCompareForm();
    CrossForm = new TCrossForm();
    for (QWidget *overlay : std::initializer_list<QWidget *>{MainForm, MeasureForm, CompareForm, CrossForm})
        overlay::SetOwner(overlay, Form2);
    // Whatever resizes a circle (the bars, a selection, Clear), its size shows.
    for (QWidget *circle : std::initializer_list<QWidget *>{MainForm->shpBase, MeasureForm->ShpMeasure1})
        OnEvent(circle, QEvent::Resize, [](QEvent *) { Form2->ShowCircleSizes(); });
    Form2->ShowCircleSizes();
    // A fit holds until its circle is moved or resized in any way.
    QObject::connect(MainForm, &TOverlayForm::circleChanged, Form2, [] { Guard([] { Form2->DropFit(kBaseCircle); }); });
    QObject::connect(MeasureForm, &TOverlayForm::circleChanged, Form2,
                     [] { Guard([] { Form2->DropFit(kMeasureCircle); }); });
    // After the fit's: a chart reading uses both circles' places.
    QObject::connect(MainForm, &TOverlayForm::circleChanged, Form2,
                     [] { Guard([] { Form2->ChartCircleChanged(kBaseCircle); }); });
    QObject::connect(MeasureForm, &TOverlayForm::circleChanged, Form2,
                     [] { Guard([] { Form2->ChartCircleChanged(kMeasureCircle); }); });
    QObject::connect(CrossForm->MoveTimer, &QTimer::timeout, CrossForm,
                     [] { Guard([] { CrossForm->Step(overlay::Direction(MoveDirection)); }); });
    QObject::connect(CrossForm, &TCrossForm::stepped, Form2, [] { Guard([] { Form2->CrossStepped(); }); });
}
