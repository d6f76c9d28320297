// Soak: thousands of random user actions on every page, with the program's
// invariants checked after each one. Every message box is recorded, so nothing
// blocks.
//
// ANGULON_SOAK_SEED=<n> replays a run (the seed is printed at the start);
// ANGULON_SOAK_ACTIONS=<n> sets the number of actions (default 3000).

#include "calc/angle.h"
#include "convert/units.h"
#include "entry/numtext.h"
#include "entry/pattern.h"
#include "fault/sigfpe.h"
#include "overlay/geometry.h"
#include "regional.h"
#include "testutil.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QLocale>
#include <QPixmapCache>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <malloc.h>

#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <random>

using namespace testutil;

class TstSoak : public QObject {
    Q_OBJECT
private slots:
    void randomActions();
    void largeHatchedCircle();
};

namespace {

long RssKiB()
{
    return testutil::StatusKiB("VmRSS");
}

// Objects that live under the four windows, and the top-level widgets: a
// handler that creates something per event makes these grow.
qsizetype ObjectCount()
{
    qsizetype n = QApplication::topLevelWidgets().size();
    for (QWidget *w : QList<QWidget *>{Form2, MainForm, MeasureForm, CompareForm})
        n += w->findChildren<QObject *>().size();
    return n;
}

QString Quoted(const QString &s)
{
    QString r;
    for (QChar c : s)
        r += c.unicode() < 32 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c);
    return QLatin1Char('"') + (r.size() > 60 ? r.left(60) + QStringLiteral("...(%1)").arg(s.size()) : r) +
           QLatin1Char('"');
}

// Types a text key by key; characters without a key of their own arrive as
// the text of a key event, as an input method gives them.
void TypeText(QLineEdit *box, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() > 32 && c.unicode() < 127) {
            QTest::keyClick(box, char(c.unicode()));
        } else {
            const qsizetype n = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
            i += n - 1;
        }
    }
}

class Soak {
public:
    explicit Soak(quint64 seed) : rng_(seed) {}

    // One random action; returns its description.
    QString Act();
    // Every page and overlay once, so that one-time allocations (backing
    // stores, caches) happen before memory is measured.
    void Tour();
    // Around an action not made by Act: the box texts and values before it,
    // and what it did to them.
    void Before();
    void NoteBoxTexts(const QString &action);
    // The invariants; returns what is broken, or nothing.
    QString Check();
    // Error boxes seen, by kind of text.
    std::map<QString, int> reports;
    MessageLog log;

private:
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool Chance(int percent) { return Below(100) < percent; }
    template <class T> T Pick(const QList<T> &l) { return l[Below(int(l.size()))]; }

    QString RandomText();
    // Numbers at the ends of the extended range: huge negatives, tiny exponents.
    QString ExtremeText();
    QList<QLineEdit *> Boxes() const;
    bool Usable(QWidget *w) const { return w && w->isVisible() && w->isEnabled(); }

    std::mt19937_64 rng_;
    // Which distance or size box shows a computed result rather than its
    // value, and with how many decimal places.
    bool computedDistance_ = false, computedSize_ = true; // start-up calculates the size
    int placesDistance_ = 0, placesSize_ = 0;
    QString distText_, sizeText_;
    long double distValue_ = 0, sizeValue_ = 0;
    // The measured angle caption and value at the last check.
    QString label_;
    long double measured_ = 0;
    bool calcOwnsMeasured_ = false;
    // The amount box's text at the last check, and whether it was typed with
    // the focus kept there since the last conversion.
    QString amountText_ = QStringLiteral("0");
    bool amountPending_ = false;
    // The tour has sized the base circle; the measure circle keeps its design
    // size until it is first selected.
    bool toured_ = false, measureSized_ = false;
};

QList<QLineEdit *> Soak::Boxes() const
{
    return {Form2->edDistance, Form2->edSize, Form2->edDeg,  Form2->edMin, Form2->edSec,
            Form2->edDeg1,     Form2->edMin1, Form2->edSec1, Form2->Edit1};
}

QString Soak::RandomText()
{
    const QChar d = DecimalSymbol, g = numtext::GroupingSymbol(DecimalSymbol);
    auto digits = [&](int n) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar('0' + Below(10));
        return s;
    };
    switch (Below(13)) {
    case 12:
        return ExtremeText();
    case 0:
        return digits(1 + Below(3));
    case 1:
        return digits(1 + Below(12));
    case 2:
        return (Chance(20) ? QStringLiteral("-") : QString()) + digits(Below(6)) + d + digits(Below(6));
    case 3: // exponents, whole and broken
        return digits(1 + Below(2)) + (Chance(50) ? QString(d) + digits(Below(4)) : QString()) +
               Pick(QStringList{QStringLiteral("E"), QStringLiteral("e"), QStringLiteral("E-"), QStringLiteral("e+")}) +
               (Chance(85) ? QString::number(Below(5000)) : QString());
    case 4:
        return Pick(QStringList{QString(d), QStringLiteral("0"), QStringLiteral("-"), QStringLiteral("+"), QString(),
                                QStringLiteral("0") + d + QStringLiteral("0"), QString(d) + QStringLiteral("5"),
                                QStringLiteral("5") + d, QStringLiteral("00"), QStringLiteral("007")});
    case 5: // the grouping symbol, two decimal symbols, blanks
        return digits(1 + Below(3)) + Pick(QList<QChar>{g, d, QLatin1Char(' ')}) + digits(Below(4)) +
               Pick(QList<QChar>{g, d, QLatin1Char(' ')}) + digits(Below(3));
    case 6: // limits
        return Pick(QStringList{QStringLiteral("89"), QStringLiteral("90"), QStringLiteral("59"), QStringLiteral("60"),
                                QStringLiteral("59") + d + QStringLiteral("9"),
                                QStringLiteral("59") + d + QStringLiteral("91"), QStringLiteral("99999999999"),
                                QStringLiteral("100000000000"), QStringLiteral("2147483647"),
                                QStringLiteral("2147483648"), QStringLiteral("-2147483649"),
                                QStringLiteral("99999999999") + d + QStringLiteral("999")});
    case 7: // letters and other characters, from a small fixed set
        return Pick(QStringList{QStringLiteral("abc"), QStringLiteral("1a"), QStringLiteral("inf"),
                                QStringLiteral("nan"), QStringLiteral("0x1F"), QStringLiteral("1_000"),
                                QStringLiteral("\u0663\u0664"), QStringLiteral("\u00bd"), QStringLiteral("\u2167"),
                                QStringLiteral("\u00b9"), QStringLiteral("%s%n"), QStringLiteral("'; --"),
                                QStringLiteral("\u00e9"), QStringLiteral("\U0001F52D")});
    case 8:
        return QStringLiteral("-") + digits(1 + Below(4)) + (Chance(50) ? QString(d) + digits(1) : QString());
    case 9: // a long text
        return digits(250 + Below(20));
    case 10:
        return digits(1 + Below(11)) + d + digits(1 + Below(3));
    default:
        return digits(1 + Below(2)) + d + digits(1);
    }
}

QString Soak::ExtremeText()
{
    const QChar d = DecimalSymbol;
    const QString mantissa =
        QString::number(1 + Below(9)) + (Chance(50) ? QString(d) + QString::number(Below(10)) : "");
    switch (Below(4)) {
    case 0: // beyond any length: huge and negative
        return QStringLiteral("-") + mantissa + QStringLiteral("E") + QString::number(4900 + Below(33));
    case 1:
        return QStringLiteral("-") + mantissa + QStringLiteral("e") + QString::number(10 + Below(300));
    case 2: // tiny, either sign, into and below the denormals
        return (Chance(30) ? QStringLiteral("-") : QString()) + mantissa + QStringLiteral("E-") +
               QString::number(4900 + Below(60));
    default:
        return mantissa + QStringLiteral("e-") + QString::number(10 + Below(300));
    }
}

void Soak::NoteBoxTexts(const QString &action)
{
    // A calculation (Calculate, Copy to Calculate, Clear, the rounding arrows)
    // that changes the selected quantity's value or text shows it rounded; any
    // other change of a box's text makes the box show its value again.
    const bool calc = action.startsWith(QStringLiteral("calc:"));
    const bool sizeSelected = Form2->RadioGroup3->ItemIndex() == 1;
    auto note = [&](QLineEdit *box, const QString &before, long double valueBefore, long double value, bool selected,
                    bool &computed, int &places) {
        const bool changed = box->text() != before || value != valueBefore;
        if (calc && selected && changed) {
            computed = true;
            places = Form2->UpDown1->Position();
        } else if (box->text() != before) {
            computed = false;
        }
    };
    note(Form2->edDistance, distText_, distValue_, DistanceValue, !sizeSelected, computedDistance_, placesDistance_);
    note(Form2->edSize, sizeText_, sizeValue_, SizeValue, sizeSelected, computedSize_, placesSize_);
}

void Soak::Before()
{
    distText_ = Form2->edDistance->text();
    sizeText_ = Form2->edSize->text();
    distValue_ = DistanceValue;
    sizeValue_ = SizeValue;
}

QString Soak::Act()
{
    if (QApplication::activeWindow() != Form2) {
        // The user clicks the control window's title bar.
        Form2->activateWindow();
        QApplication::setActiveWindow(Form2);
    }
    Before();
    QString what;
    const int kind = Below(100);
    QList<QLineEdit *> boxes;
    for (QLineEdit *b : Boxes())
        if (Usable(b))
            boxes << b;

    if (kind < 30 && !boxes.isEmpty()) {
        QLineEdit *box = Pick(boxes);
        const QString text = RandomText();
        switch (Below(5)) {
        case 4: {
            // A sign typed alone is refused, so extremes arrive whole, pasted.
            const QString extreme = ExtremeText();
            PasteInto(box, extreme);
            what = QStringLiteral("paste %1 into %2").arg(Quoted(extreme), box->objectName());
            break;
        }
        case 0:
            Enter(box);
            box->selectAll();
            TypeText(box, text);
            what = QStringLiteral("type %1 into %2").arg(Quoted(text), box->objectName());
            break;
        case 1: // type at the end of what is there
            Enter(box);
            box->end(false);
            TypeText(box, text.left(6));
            what = QStringLiteral("append %1 to %2").arg(Quoted(text.left(6)), box->objectName());
            break;
        case 2: // paste, over everything or at the caret
            Enter(box);
            if (Chance(70))
                box->selectAll();
            QGuiApplication::clipboard()->setText(Chance(20) ? QStringLiteral("\t") + text + QStringLiteral("\n")
                                                             : text);
            box->paste();
            what =
                QStringLiteral("paste %1 into %2").arg(Quoted(QGuiApplication::clipboard()->text()), box->objectName());
            break;
        default: // empty the box, or delete a character
            Enter(box);
            if (Chance(50)) {
                box->selectAll();
                QTest::keyClick(box, Qt::Key_Delete);
                what = QStringLiteral("empty %1").arg(box->objectName());
            } else {
                box->end(false);
                QTest::keyClick(box, Qt::Key_Backspace);
                what = QStringLiteral("backspace in %1").arg(box->objectName());
            }
        }
        if (Chance(40)) {
            Leave(box);
            what += QStringLiteral(", leave");
        }
    } else if (kind < 36 && !boxes.isEmpty()) {
        QLineEdit *box = Pick(boxes);
        QTest::mouseClick(box, Qt::LeftButton);
        what = QStringLiteral("click %1").arg(box->objectName());
    } else if (kind < 50) {
        QList<QPair<QAbstractButton *, QString>> buttons;
        for (QAbstractButton *b :
             QList<QAbstractButton *>{Form2->Button1, Form2->btnClear, Form2->Button2, Form2->Button3, Form2->Button4})
            if (Usable(b))
                buttons.append({b, b->objectName()});
        for (TUpDown *u : {Form2->UpDown1, Form2->UpDown2, Form2->UpDown3})
            if (Usable(u)) {
                buttons.append({u->upButton(), u->objectName() + QStringLiteral(" up")});
                buttons.append({u->downButton(), u->objectName() + QStringLiteral(" down")});
            }
        if (buttons.isEmpty())
            return QStringLiteral("nothing (no button)");
        const auto [b, name] = Pick(buttons);
        const bool calc =
            b->parentWidget() == Form2->UpDown1 || b == Form2->Button1 || b == Form2->Button2 || b == Form2->btnClear;
        QTest::mouseClick(b, Qt::LeftButton);
        what = (calc ? QStringLiteral("calc: click ") : QStringLiteral("click ")) + name;
    } else if (kind < 62) {
        // Radio items and check boxes, clicked on their indicator.
        QList<QAbstractButton *> items;
        for (TRadioGroup *g : {Form2->RadioGroup3, Form2->RadioGroup2, Form2->RadioGroup1, Form2->rgRadDiam})
            if (Usable(g))
                for (int i = 0; i < g->Count(); ++i)
                    items << g->Item(i);
        for (QCheckBox *c :
             {Form2->cbCalcAngle, Form2->CheckBox1, Form2->CheckBox2, Form2->cbExtra, Form2->cbHideBase,
              Form2->cbHideMeasure, Form2->cbShowCompare, Form2->cbShowCompareLabel, Form2->cbShowObjectSize})
            if (Usable(c))
                items << c;
        if (items.isEmpty())
            return QStringLiteral("nothing (no item)");
        QAbstractButton *b = Pick(items);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(7, b->height() / 2));
        what = QStringLiteral("tick %1 \"%2\"").arg(b->objectName(), b->text());
    } else if (kind < 70) {
        QList<TShape *> swatches;
        for (TShape *s : {Form2->Shape1, Form2->Shape2, Form2->Shape3, Form2->Shape4, Form2->Shape7, Form2->Shape10,
                          Form2->Shape9, Form2->Shape6, Form2->Shape5, Form2->Shape8})
            if (Usable(s))
                swatches << s;
        if (swatches.isEmpty())
            return QStringLiteral("nothing (no swatch)");
        TShape *s = Pick(swatches);
        QTest::mouseClick(s, Qt::LeftButton);
        what = QStringLiteral("swatch %1").arg(s->objectName());
    } else if (kind < 78) {
        QList<QToolButton *> arrows;
        for (QToolButton *a : {Form2->SpeedButton1, Form2->SpeedButton2, Form2->SpeedButton3, Form2->SpeedButton4})
            if (Usable(a))
                arrows << a;
        if (arrows.isEmpty())
            return QStringLiteral("nothing (no arrow)");
        QToolButton *a = Pick(arrows);
        const int hold = Chance(30) ? 0 : Below(40);
        QTest::mousePress(a, Qt::LeftButton);
        if (hold)
            QTest::qWait(hold);
        QTest::mouseRelease(a, Qt::LeftButton);
        what = QStringLiteral("hold %1 for %2 ms").arg(a->objectName()).arg(hold);
    } else if (kind < 86) {
        QList<QSlider *> bars;
        for (QSlider *s : {Form2->TrackBar3, Form2->TrackBar1})
            if (Usable(s))
                bars << s;
        if (bars.isEmpty())
            return QStringLiteral("nothing (no track bar)");
        QSlider *s = Pick(bars);
        if (Chance(70)) {
            // A drag: press, a few positions, release.
            QTest::mousePress(s, Qt::LeftButton, {}, QPoint(Below(std::max(1, s->width())), s->height() / 2));
            QStringList positions;
            for (int i = 0, n = 1 + Below(6); i < n; ++i) {
                const int v = s->minimum() + Below(s->maximum() - s->minimum() + 1);
                s->setValue(v);
                positions << QString::number(v);
            }
            QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(s->width() / 2, s->height() / 2));
            what = QStringLiteral("drag %1 to %2").arg(s->objectName(), positions.join(QLatin1Char(',')));
        } else {
            s->setFocus(Qt::TabFocusReason);
            const auto key = Pick(QList<Qt::Key>{Qt::Key_Left, Qt::Key_Right, Qt::Key_PageUp, Qt::Key_PageDown,
                                                 Qt::Key_Home, Qt::Key_End});
            QTest::keyClick(s, key);
            what = QStringLiteral("key %1 on %2").arg(int(key), 0, 16).arg(s->objectName());
        }
    } else if (kind < 92) {
        QList<QComboBox *> lists;
        for (QComboBox *c : {Form2->ComboBox1, Form2->ComboBox2, Form2->ComboBox3, Form2->ComboBox4})
            if (Usable(c))
                lists << c;
        if (lists.isEmpty())
            return QStringLiteral("nothing (no list)");
        QComboBox *c = Pick(lists);
        c->setFocus(Qt::TabFocusReason);
        const auto key = Pick(QList<Qt::Key>{Qt::Key_Up, Qt::Key_Down, Qt::Key_Down, Qt::Key_Home, Qt::Key_End});
        QTest::keyClick(c, key);
        what = QStringLiteral("key %1 on %2, now %3").arg(int(key), 0, 16).arg(c->objectName()).arg(c->currentIndex());
    } else if (kind < 98) {
        const int i = Below(Form2->TabControl1->count());
        QTest::mouseClick(Form2->TabControl1, Qt::LeftButton, {}, Form2->TabControl1->tabRect(i).center());
        what = QStringLiteral("tab %1 \"%2\"").arg(i).arg(Form2->TabControl1->tabText(i));
    } else {
        Form2->showMinimized();
        QCoreApplication::processEvents();
        Form2->showNormal();
        Form2->activateWindow();
        QApplication::setActiveWindow(Form2);
        QCoreApplication::processEvents();
        what = QStringLiteral("minimise and restore");
    }
    NoteBoxTexts(what);
    return what;
}

void Soak::Tour()
{
    Before();
    auto click = [](QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(7, w->height() / 2)); };
    if (!Form2->cbExtra->isChecked())
        click(Form2->cbExtra);
    for (int i = 0; i < Form2->TabControl1->count(); ++i) {
        QTest::mouseClick(Form2->TabControl1, Qt::LeftButton, {}, Form2->TabControl1->tabRect(i).center());
        if (Usable(Form2->cbShowCompare) && !Form2->cbShowCompare->isChecked())
            click(Form2->cbShowCompare);
        for (QToolButton *a : {Form2->SpeedButton1, Form2->SpeedButton2, Form2->SpeedButton3, Form2->SpeedButton4})
            if (Usable(a)) {
                QTest::mousePress(a, Qt::LeftButton);
                QTest::qWait(20);
                QTest::mouseRelease(a, Qt::LeftButton);
            }
        for (QSlider *t : {Form2->TrackBar3, Form2->TrackBar1})
            if (Usable(t))
                for (int v : {t->maximum(), t->minimum(), (t->maximum() + t->minimum()) / 2})
                    t->setValue(v);
        if (Usable(Form2->Button1))
            QTest::mouseClick(Form2->Button1, Qt::LeftButton);
    }
    Form2->showMinimized();
    QCoreApplication::processEvents();
    Form2->showNormal();
    Form2->activateWindow();
    QApplication::setActiveWindow(Form2);
    QTest::mouseClick(Form2->TabControl1, Qt::LeftButton, {}, Form2->TabControl1->tabRect(0).center());
    QTest::mouseClick(Form2->btnClear, Qt::LeftButton);
    NoteBoxTexts(QStringLiteral("calc: tour"));
    toured_ = true;
    measureSized_ = true; // Clear sizes both circles
}

QString Soak::Check()
{
    const QChar d = DecimalSymbol;
    QStringList broken;

    // Every box holds a text that its own rules accept.
    auto integerBox = [&](QLineEdit *b, int maximum) {
        if (numtext::IntegerEntryError(b->text(), QString(), maximum))
            broken << QStringLiteral("%1 holds %2").arg(b->objectName(), Quoted(b->text()));
    };
    auto floatBox = [&](QLineEdit *b, long double maximum, const QStringList &transient) {
        if (!transient.contains(b->text()) && numtext::FloatEntryError(b->text(), QString(), maximum, d))
            broken << QStringLiteral("%1 holds %2").arg(b->objectName(), Quoted(b->text()));
    };
    const QStringList distSize{QStringLiteral("0"), QString(d), QStringLiteral("0") + d + QStringLiteral("000")};
    integerBox(Form2->edDeg, 89);
    integerBox(Form2->edMin, 59);
    integerBox(Form2->edDeg1, 89);
    integerBox(Form2->edMin1, 59);
    floatBox(Form2->edSec, 59.9L, {QString(d)});
    floatBox(Form2->edSec1, 59.9L, {QString(d)});
    floatBox(Form2->edDistance, 99999999999.0L, distSize);
    floatBox(Form2->edSize, 99999999999.0L, distSize);
    floatBox(Form2->Edit1, 99999999999.0L, {});

    // The values follow their boxes, except the one showing a computed result.
    auto value = [&](QLineEdit *b, long double v, bool computed, int places) {
        const QString t = b->text();
        if (!computed) {
            const auto r = numtext::ReadDecimal(t, d);
            if (!r || *r != v)
                broken << QStringLiteral("%1 shows %2 but its value is %3")
                              .arg(b->objectName(), Quoted(t), numtext::FormatGeneral(v, d));
            return;
        }
        // A computed result too large to show, or to round, leaves the box as it was.
        const long double scale = std::pow(10.0L, places);
        if (!std::isfinite(v) || std::fabs(v * scale) >= 9.2e18L)
            return;
        const QString shown = numtext::FormatGeneral(std::nearbyint(v * scale) / scale, d);
        if (numtext::FloatEntryError(shown, QString(), 99999999999.0L, d))
            return;
        if (t != shown)
            broken << QStringLiteral("%1 shows %2, its computed value %3 rounded to %4 places is %5")
                          .arg(b->objectName(), Quoted(t), numtext::FormatGeneral(v, d))
                          .arg(places)
                          .arg(Quoted(shown));
    };
    value(Form2->edDistance, DistanceValue, computedDistance_, placesDistance_);
    value(Form2->edSize, SizeValue, computedSize_, placesSize_);
    if (SizeCalculated || DistanceCalculated)
        broken
            << QStringLiteral("SizeCalculated %1, DistanceCalculated %2").arg(SizeCalculated).arg(DistanceCalculated);

    // The overlays stay within their movement limits.
    auto limits = [&](const char *name, const TOverlayForm &p) {
        if (p.Left < OverlayMinLeft || p.Left > OverlayMaxLeft || p.Top < OverlayMinTop || p.Top > OverlayMaxTop)
            broken << QStringLiteral("%1 at %2,%3 outside %4..%5, %6..%7")
                          .arg(QString::fromLatin1(name))
                          .arg(p.Left)
                          .arg(p.Top)
                          .arg(OverlayMinLeft)
                          .arg(OverlayMaxLeft)
                          .arg(OverlayMinTop)
                          .arg(OverlayMaxTop);
    };
    limits("MainForm", *MainForm);
    limits("MeasureForm", *MeasureForm);

    // The panel shown is the one of the selected tab; the Help tab never stays selected.
    {
        const int tab = Form2->TabControl1->currentIndex();
        const bool five = Form2->TabControl1->count() == 5;
        QFrame *const pages[] = {Form2->pnlCalc, Form2->pnlMeasure, Form2->pnlCompare, Form2->pnlConvert};
        const int page = tab <= 1 ? tab : (five && tab <= 3 ? tab : -1);
        if (page < 0)
            broken << QStringLiteral("tab %1 of %2 selected").arg(tab).arg(Form2->TabControl1->count());
        for (int i = 0; i < 4; ++i)
            if (pages[i]->isVisibleTo(Form2) != (i == page))
                broken << QStringLiteral("tab %1 selected, %2 %3")
                              .arg(tab)
                              .arg(pages[i]->objectName(),
                                   pages[i]->isVisibleTo(Form2) ? QStringLiteral("shown") : QStringLiteral("hidden"));
        if (page >= 0 && CurrentPage != page)
            broken << QStringLiteral("tab %1 selected, CurrentPage %2").arg(tab).arg(CurrentPage);
    }

    // The Convert result belongs to the amount and units shown, once the amount
    // box is left or a unit picked. Typing converts nothing, and neither does a
    // focus that goes with the window (minimising) rather than leaving the box.
    {
        const bool focused = Form2->focusWidget() == Form2->Edit1;
        if (focused && Form2->Edit1->text() != amountText_)
            amountPending_ = true;
        amountText_ = Form2->Edit1->text();
        const auto amount = numtext::ReadDecimal(Form2->Edit1->text(), d);
        std::optional<long double> r;
        try {
            r = units::Convert(amount.value_or(0), Form2->ComboBox3->currentIndex(), Form2->ComboBox4->currentIndex());
        } catch (const ESigFpe &) {
        }
        const units::Copy copy = r ? units::CopyDecision(*r) : units::Copy::TooLarge;
        const QString want = copy == units::Copy::TooLarge
                                 ? QStringLiteral("############")
                                 : pattern::Format(*r, pattern::kResult, d, QLocale().groupSeparator());
        const bool copyable = copy == units::Copy::Allowed;
        const bool current = Form2->lblResult->text() == want && Form2->Button3->isEnabled() == copyable &&
                             Form2->Button4->isEnabled() == copyable;
        if (current)
            amountPending_ = false;
        const bool judged = !amountPending_ && !focused; // not typed and still unconverted
        if (judged && Form2->lblResult->text() != want)
            broken << QStringLiteral("Convert shows %1 for %2 from unit %3 to %4, not %5")
                          .arg(Quoted(Form2->lblResult->text()), Quoted(Form2->Edit1->text()))
                          .arg(Form2->ComboBox3->currentIndex())
                          .arg(Form2->ComboBox4->currentIndex())
                          .arg(Quoted(want));
        else if (judged && !current)
            broken
                << QStringLiteral("Convert copy buttons %1 for %2").arg(Form2->Button3->isEnabled()).arg(Quoted(want));
    }

    // The measured angle caption shows MeasuredAngle, unless the Calculate
    // page wrote MeasuredAngle after the last measurement that was accepted.
    {
        const QString label = Form2->lblMeasuredAngle->text();
        if (label != label_)
            calcOwnsMeasured_ = false;
        else if (MeasuredAngle != measured_)
            calcOwnsMeasured_ = true;
        if (label.contains(QLatin1Char('-')))
            broken << QStringLiteral("measured angle %1").arg(Quoted(label));
        else if (!label.isEmpty() && !calcOwnsMeasured_ && label != angle::MeasuredCaption(MeasuredAngle, d))
            broken << QStringLiteral("measured angle %1, MeasuredAngle %2")
                          .arg(Quoted(label), numtext::FormatGeneral(MeasuredAngle, d));
        label_ = label;
        measured_ = MeasuredAngle;
    }

    // The circles have the sizes their track bar positions give.
    if (toured_) {
        auto width = [](int coarse, int fine) { return std::max(0, overlay::CircleDiameter(coarse, fine)); };
        const int barWidth = width(Form2->TrackBar3->value(), Form2->TrackBar1->value());
        if (!BaseSelected)
            measureSized_ = true;
        auto circle = [&](const char *name, const TShape *s, bool selected, int coarse, int fine) {
            const int want = selected ? barWidth : width(coarse, fine);
            if (s->width() != want || s->height() != want)
                broken << QStringLiteral("%1 %2 x %3, its bars give %4")
                              .arg(QString::fromLatin1(name))
                              .arg(s->width())
                              .arg(s->height())
                              .arg(want);
        };
        circle("base circle", MainForm->shpBase, BaseSelected, BaseCoarsePosition, BaseFinePosition);
        if (measureSized_)
            circle("measure circle", MeasureForm->ShpMeasure1, !BaseSelected, MeasureCoarsePosition,
                   MeasureFinePosition);
    }

    // No arrow is held between actions: nothing moves.
    if (MainForm->Timer1->isActive() || MainForm->Timer2->isActive())
        broken << QStringLiteral("movement timers running: %1 %2")
                      .arg(MainForm->Timer1->isActive())
                      .arg(MainForm->Timer2->isActive());

    // Error boxes: the program's own messages only; anything else (such as
    // "SIGFPE") is an exception that escaped a handler.
    for (int i = 0; i < log.texts.size(); ++i) {
        if (log.kinds[i] != msgbox::Kind::Error)
            continue;
        const QString &t = log.texts[i];
        QString kind;
        if (t.contains(QStringLiteral(" is not a valid number.\rReinstating the previous value ")))
            kind = QStringLiteral("not a valid number");
        else if (t.contains(QStringLiteral(" is greater than the allowed maximum value ")))
            kind = QStringLiteral("greater than the maximum");
        else if (t.startsWith(QStringLiteral("Cannot calculate the angle subtended by the object.")))
            kind = QStringLiteral("cannot calculate the angle");
        else if (t == QStringLiteral("The result is too large to compute."))
            kind = t;
        else
            broken << QStringLiteral("unexpected error box %1").arg(Quoted(t));
        if (!kind.isEmpty())
            ++reports[kind];
    }
    log.clear();
    return broken.join(QStringLiteral("; "));
}

} // namespace

namespace {
QtMessageHandler previousHandler = nullptr;
// The offscreen platform cannot raise windows or set masks; it says so each time.
void QuietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QStringLiteral("This plugin does not support")))
        return;
    previousHandler(type, context, message);
}
} // namespace

void TstSoak::randomActions()
{
    previousHandler = qInstallMessageHandler(QuietHandler);
    // Large blocks (window images, masks) straight from and back to the
    // system, so that RSS follows what is alive rather than how the heap
    // happens to be cut up.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024);
    // The Help tab starts the desktop's viewer: a stand-in that does nothing.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    {
        QFile stub(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(stub.open(QIODevice::WriteOnly));
        stub.write("#!/bin/sh\nexit 0\n");
        stub.close();
        stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qputenv("PATH", bin.path().toLocal8Bit() + ':' + qgetenv("PATH"));

    const quint64 seed = qEnvironmentVariableIsSet("ANGULON_SOAK_SEED")
                             ? qEnvironmentVariable("ANGULON_SOAK_SEED").toULongLong()
                             : QRandomGenerator::global()->generate64();
    const int actions =
        qEnvironmentVariableIsSet("ANGULON_SOAK_ACTIONS") ? qEnvironmentVariableIntValue("ANGULON_SOAK_ACTIONS") : 3000;
    qInfo("soak seed %llu, %d actions (replay: ANGULON_SOAK_SEED=%llu)", seed, actions, seed);

    Soak soak(seed);
    Start();
    QString broken = soak.Check();
    QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("after start-up: ") + broken));

    soak.Tour();
    broken = soak.Check();
    QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("after the tour of all pages: ") + broken));

    // Memory is compared in one and the same state, the one Clear gives, after
    // a warm-up and at the end. What the heap holds then must not grow; RSS
    // also counts caches filled late and the heap's own high-water mark.
    struct Memory {
        long rssKiB;
        long smallKiB; // heap blocks below the mmap threshold
        long largeKiB; // images and other large blocks
        qsizetype objects;
    };
    auto measure = [&]() -> Memory {
        soak.Before();
        QTest::mouseClick(Form2->btnClear, Qt::LeftButton);
        QTest::mouseClick(Form2->TabControl1, Qt::LeftButton, {}, Form2->TabControl1->tabRect(0).center());
        QCoreApplication::processEvents();
        soak.NoteBoxTexts(QStringLiteral("calc: clear"));
        // The style's pixmap cache is bounded (10 MB) and fills as it likes.
        QPixmapCache::clear();
        const auto m = mallinfo2();
        return {RssKiB(), long(m.uordblks / 1024), long(m.hblkhd / 1024), ObjectCount()};
    };
    std::deque<QString> recent;
    const int warmUp = std::max(300, actions / 5);
    Memory warm{};
    long rssBefore = RssKiB();
    for (int step = 1; step <= actions; ++step) {
        recent.push_back(QStringLiteral("%1: %2").arg(step).arg(soak.Act()));
        if (recent.size() > 25)
            recent.pop_front();
        // Large one-time allocations (window images, caches) show here.
        if (const long rss = RssKiB(); rss - rssBefore >= 1024) {
            qInfo("RSS +%ld KiB to %ld KiB after %s", rss - rssBefore, rss, qPrintable(recent.back()));
            rssBefore = rss;
        }
        broken = soak.Check();
        if (!broken.isEmpty()) {
            QStringList lines(recent.begin(), recent.end());
            QFAIL(qPrintable(QStringLiteral("seed %1, after action %2: %3\nlast actions:\n  %4")
                                 .arg(seed)
                                 .arg(step)
                                 .arg(broken, lines.join(QStringLiteral("\n  ")))));
        }
        if (step == warmUp) {
            warm = measure();
            recent.push_back(QStringLiteral("%1: calc: click btnClear (warm-up measure)").arg(step));
            broken = soak.Check();
            QVERIFY2(broken.isEmpty(), qPrintable(broken));
        }
    }
    const Memory end = measure();
    broken = soak.Check();
    QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("after the final Clear: ") + broken));

    QStringList seen;
    for (const auto &[kind, n] : soak.reports)
        seen << QStringLiteral("%1 x%2").arg(kind).arg(n);
    qInfo("error boxes: %s", qPrintable(seen.join(QStringLiteral(", "))));
    qInfo("after Clear, at action %d: RSS %ld KiB, heap %ld KiB small + %ld KiB large, %lld objects", warmUp,
          warm.rssKiB, warm.smallKiB, warm.largeKiB, qlonglong(warm.objects));
    qInfo("after Clear, at the end: RSS %ld KiB, heap %ld KiB small + %ld KiB large, %lld objects", end.rssKiB,
          end.smallKiB, end.largeKiB, qlonglong(end.objects));
    QVERIFY2(end.objects <= warm.objects,
             qPrintable(
                 QStringLiteral("objects grew from %1 to %2 (seed %3)").arg(warm.objects).arg(end.objects).arg(seed)));
    if (testutil::kSanitized) {
        qInfo("memory growth not judged: the sanitizer's allocator keeps freed memory aside");
        return;
    }
    // Small blocks: a healthy run grows by about a hundred bytes per action
    // (Qt's own state, such as the boxes' edit histories); a leak of a
    // kilobyte per action would show as megabytes. Large blocks: a window image appears once per window
    // shown (a few MB each); anything beyond that is a fault.
    const long smallMargin = 2048 + actions / 4;
    QVERIFY2(end.smallKiB <= warm.smallKiB + smallMargin,
             qPrintable(QStringLiteral("heap (small blocks) grew from %1 KiB to %2 KiB (seed %3)")
                            .arg(warm.smallKiB)
                            .arg(end.smallKiB)
                            .arg(seed)));
    QVERIFY2(end.largeKiB <= warm.largeKiB + 32 * 1024,
             qPrintable(QStringLiteral("heap (large blocks) grew from %1 KiB to %2 KiB (seed %3)")
                            .arg(warm.largeKiB)
                            .arg(end.largeKiB)
                            .arg(seed)));
    QVERIFY2(
        end.rssKiB <= warm.rssKiB + std::max(16 * 1024L, warm.rssKiB / 4),
        qPrintable(
            QStringLiteral("RSS grew from %1 KiB to %2 KiB (seed %3)").arg(warm.rssKiB).arg(end.rssKiB).arg(seed)));
}

// A hatched comparison circle about twice as high as its window, built
// directly: its paint once reserved hundreds of megabytes for the clip of the
// see-through mask.
void TstSoak::largeHatchedCircle()
{
    previousHandler = qInstallMessageHandler(QuietHandler);
    MessageLog log;
    Start();
    Form2->cbExtra->setChecked(true);
    const int w = MeasureForm->ShpMeasure1->width();
    const int h = MainForm->height();
    // Kilometres against the Earth: p = w × 12756 / s, at most 2 × h.
    const int s = int(std::ceil(w * 12756.0 / (2.0 * h)));
    PasteInto(Form2->edSize, QString::number(s));
    Leave(Form2->edSize);
    Form2->TabControl1->setCurrentIndex(2);
    Form2->ComboBox2->setCurrentIndex(1);
    emit Form2->ComboBox2->activated(1);
    QCOMPARE(log.texts, QStringList());
    const TShape *circle = CompareForm->shpCompare;
    QVERIFY(CompareForm->isVisible());
    QCOMPARE(circle->brush().style(), Qt::DiagCrossPattern);
    QVERIFY2(circle->width() > 19 * h / 10 && circle->width() <= 2 * h,
             qPrintable(QStringLiteral("%1 pixels in a window %2 high").arg(circle->width()).arg(h)));

    const long before = RssKiB();
    for (int i = 0; i < 3; ++i) {
        CompareForm->repaint();
        (void)CompareForm->grab();
        QCoreApplication::processEvents();
    }
    const long growth = RssKiB() - before;
    qInfo("circle %d pixels in a window %d high: RSS +%ld KiB", circle->width(), h, growth);
    if (!testutil::kSanitized)
        QVERIFY2(growth < 64 * 1024, qPrintable(QStringLiteral("RSS grew by %1 KiB").arg(growth)));
}

QTEST_MAIN(TstSoak)
#include "tst_soak.moc"
