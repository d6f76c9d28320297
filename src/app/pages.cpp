// Switching pages, the tab lists, and the window options.

#include "app/angulon.h"
#include "app/growingpage.h"
#include "compare/comparison.h"
#include "overlay/keepabove.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <QWindow>

namespace {
// "Calcuate" is spelled so on purpose: once the tab lists are replaced, the
// first tab keeps the caption it has always had; only the tabs at start read
// "Calculate". Not a typing slip to correct.
const QStringList kExtendedTabs{QStringLiteral("Calcuate"), QStringLiteral("Measure"), QStringLiteral("Compare"),
                                QStringLiteral("Convert"), QStringLiteral("Help")};
const QStringList kBasicTabs{QStringLiteral("Calcuate"), QStringLiteral("Measure"), QStringLiteral("Help")};

void ShowToFront(QWidget *w)
{
    w->show();
    w->raise();
}

void ReplaceTabs(QTabBar *tabs, const QStringList &captions)
{
    const QSignalBlocker block(tabs);
    while (tabs->count() > 0)
        tabs->removeTab(0);
    for (const QString &c : captions)
        tabs->addTab(c);
    tabs->setCurrentIndex(0);
}

// The help page lies beside the program, named after the program file.
QString HelpFileName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(".html");
}
} // namespace

void TForm2::ApplySunMarkerRule()
{
    CompareForm->shpSun->setVisible(comparison::SunMarkerShown(ComboBox2->currentIndex(), rgRadDiam->ItemIndex() == 0));
}

void TForm2::TabControl1Change(QObject *)
{
    const int index = TabControl1->currentIndex();
    const int count = TabControl1->count();
    if (index == 0)
        EnterCalculatePage();
    else if (index == 1)
        EnterMeasurePage();
    else if (index == 2 && count == 5)
        EnterComparePage();
    else if (index == 3 && count == 5)
        EnterConvertPage();
    else if (index >= 0 && index == count - 1)
        PassHelpTab();
    FitWindowToPage();
    RadioGroup2Click(RadioGroup2);
}

void TForm2::HidePanelsBut(QFrame *kept)
{
    for (QFrame *panel : {pnlCalc, pnlMeasure, pnlCompare, pnlConvert})
        if (panel != kept)
            panel->hide();
}

void TForm2::EnterCalculatePage()
{
    // Shown before the others hide, so a focus they lose may land here.
    pnlCalc->show();
    HidePanelsBut(pnlCalc);
    CurrentPage = 0;
}

void TForm2::EnterMeasurePage()
{
    FitOverlaysToScreen();
    FirstActivation = false;
    if (!cbHideBase->isChecked())
        ShowToFront(MainForm);
    if (!cbHideMeasure->isChecked())
        ShowToFront(MeasureForm);
    if (sky::ProjectionOfItem(cbProjection->currentIndex()))
        ShowToFront(CrossForm);
    HidePanelsBut(pnlMeasure);
    measureLayout_->LayOut();
    pnlMeasure->show();
    CalcMeasuredAngle();
    CurrentPage = 1;
    FocusResizeBars();
}

void TForm2::FocusResizeBars()
{
    // Kept on purpose, not to be cut to one setFocus: the page has always
    // opened this way, each bar gaining and losing the focus once (even a
    // disabled one) before Coarse keeps it.
    const bool coarseEnabled = TrackBar3->isEnabled();
    const bool fineEnabled = TrackBar1->isEnabled();
    TrackBar3->setEnabled(true);
    TrackBar1->setEnabled(true);
    TrackBar3->setFocus();
    TrackBar1->setFocus();
    TrackBar3->setEnabled(coarseEnabled);
    TrackBar1->setEnabled(fineEnabled);
    TrackBar3->setFocus();
}

void TForm2::EnterComparePage()
{
    FitOverlaysToScreen();
    MainForm->setVisible(!cbHideBase->isChecked());
    MeasureForm->setVisible(!cbHideMeasure->isChecked());
    HidePanelsBut(pnlCompare);
    // The switch completes whatever the comparison meets.
    auto finish = qScopeGuard([this] {
        pnlCompare->show();
        CurrentPage = 2;
    });
    CalculateComparison();
}

void TForm2::EnterConvertPage()
{
    MainForm->setVisible(!cbHideBase->isChecked());
    MeasureForm->setVisible(!cbHideMeasure->isChecked());
    CompareForm->setVisible(cbShowCompare->isChecked());
    ApplySunMarkerRule();
    // This page hides too before it shows: entered again from the Help tab it
    // gives up the focus it held, as it always has.
    HidePanelsBut(nullptr);
    pnlConvert->show();
    CurrentPage = 3;
}

void TForm2::PassHelpTab()
{
    HelpToggle = !HelpToggle;
    if (!HelpToggle)
        LaunchCHMHelp(HelpFileName());
    TabControl1->setCurrentIndex(CurrentPage);
    TabControl1Change(TabControl1);
}

void TForm2::cbExtraChange(QObject *)
{
    if (cbExtra->isChecked()) {
        ReplaceTabs(TabControl1, kExtendedTabs);
        CompareForm->setVisible(cbShowCompare->isChecked());
        ApplySunMarkerRule();
    } else {
        ReplaceTabs(TabControl1, kBasicTabs);
        CompareForm->hide();
    }
}

void TForm2::CheckBox1Change(QObject *)
{
    const bool onTop = MainForm->windowHandle() && (MainForm->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    const QList<QWidget *> windows{MainForm, this, MeasureForm, CompareForm, CrossForm};
    if (!keepAbove_)
        keepAbove_ = new overlay::KeepAbove(this, windows);
    // Before the styles change: openbox sets a window's layer when its style
    // changes, and the window must no longer belong to a full-screen one then.
    keepAbove_->SetOn(!onTop);
    for (QWidget *w : windows) {
        // Through the native window: QWidget::setWindowFlag would recreate it and blink.
        if (!w->windowHandle())
            w->winId();
        w->windowHandle()->setFlag(Qt::WindowStaysOnTopHint, !onTop);
    }
}

void TForm2::CheckBox2Change(QObject *)
{
    for (QFrame *panel : {pnlCalc, pnlMeasure, pnlCompare, pnlConvert}) {
        QPalette pal = panel->palette();
        pal.setColor(QPalette::Window, CheckBox2->isChecked() ? QColor(255, 0, 0) : palette().color(QPalette::Window));
        panel->setPalette(pal);
    }
}

void TForm2::FormWindowStateChange(QObject *)
{
    if (isMinimized()) {
        MainForm->hide();
        MeasureForm->hide();
        CompareForm->hide();
        CrossForm->hide();
        // The arrow held down gets no release once its window is gone.
        MainForm->Timer1->stop();
        MainForm->Timer2->stop();
        CrossForm->MoveTimer->stop();
        return;
    }
    if (TabControl1->currentIndex() == 0)
        return;
    if (!cbHideBase->isChecked())
        ShowToFront(MainForm);
    if (!cbHideMeasure->isChecked())
        ShowToFront(MeasureForm);
    if (cbShowCompare->isChecked())
        ShowToFront(CompareForm);
    if (sky::ProjectionOfItem(cbProjection->currentIndex()))
        ShowToFront(CrossForm);
}
