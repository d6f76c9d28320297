#include "windowstest.h"

#include "testutil.h"

#include <QApplication>
#include <QLocale>
#include <QTest>

namespace testutil {

WindowsTest::WindowsTest(QByteArrayList startingThemselves) : startingThemselves_(std::move(startingThemselves)) {}

void WindowsTest::init()
{
    if (!startingThemselves_.contains(QByteArray(QTest::currentTestFunction())))
        Start();
}

void WindowsTest::cleanup()
{
    StopWindows();
}

namespace {
template <class W> void Delete(W *&window)
{
    W *w = window;
    window = nullptr;
    delete w;
}

void ResetSharedState()
{
    DecimalSymbol = QLatin1Char('.');
    DistanceValue = SizeValue = MeasuredAngle = 0;
    SizeCalculated = DistanceCalculated = false;
    PrevText.clear();
    PrevDistSizeText.clear();
    BaseSelected = true;
    BaseCoarsePosition = 20;
    MeasureCoarsePosition = 10;
    BaseFinePosition = MeasureFinePosition = 0;
    BaseThickness = MeasureThickness = 1;
    BaseCircleSize = MeasureCircleSize = 400;
    MoveDirection = 0;
    OverlayMinTop = OverlayMinLeft = OverlayMaxLeft = OverlayMaxTop = 0;
    FirstActivation = true;
    SavedCoarsePosition = SavedFinePosition = 0;
    CurrentPage = 0;
    HelpToggle = false;
    QLocale::setDefault(QLocale::system());
}
} // namespace

void StopWindows()
{
    // What the teardown runs (a box left by a focus move) is nobody's concern.
    msgbox::SetSink([](msgbox::Kind, const QString &) {});
    if (MainForm) {
        MainForm->Timer1->stop();
        MainForm->Timer2->stop();
    }
    if (CrossForm)
        CrossForm->MoveTimer->stop();
    // The focus leaves while every window still stands: a box losing it
    // during its own deletion would run its handler on a half-deleted window.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    Delete(CrossForm);
    Delete(CompareForm);
    Delete(MeasureForm);
    Delete(Form2);
    Delete(MainForm);
    msgbox::SetSink(nullptr);
    ResetSharedState();
}

} // namespace testutil
