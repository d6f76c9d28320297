/*
 * Builds the comparison overlay and keeps its parts lined up: a hatched circle, a small Sun disc
 * at its centre and two text labels below it. The constructor creates the widgets, hands the
 * circle and the Sun to the base form and then runs FormCreate, which reads MainForm.
 * PositionLabel reads the choices made on Form2, so each of those forms must exist before the
 * method that uses it runs.
 */
#include "compare/compareform.h"

#include "app/angulon.h"
#include "compare/comparison.h"

namespace {
const QColor kLime(0, 255, 0);
constexpr int kDesignCircleSize = 200;
constexpr int kSunSize = 10;
} // namespace

TCompareForm::TCompareForm() : TOverlayForm("CompareForm")
{
    setWindowTitle(QStringLiteral("CompareForm"));
    shpCompare = new TShape(this, TShape::Circle);
    shpCompare->setObjectName(QStringLiteral("shpCompare"));
    shpCompare->setPen(QPen(kLime, 1));
    shpCompare->setBrush(QBrush(kLime, Qt::DiagCrossPattern));
    shpCompare->resize(kDesignCircleSize, kDesignCircleSize);
    QFont bold(QStringLiteral("Arial"));
    bold.setPixelSize(12);
    bold.setBold(true);
    lblCompareUnitDisplay = new QLabel(this);
    lblCompareUnitDisplay->setObjectName(QStringLiteral("lblCompareUnitDisplay"));
    lblCompareUnitDisplay->setFont(bold);
    lblCompareUnitDisplay->setAlignment(Qt::AlignCenter);
    // A child label does not paint its background by itself; without this the Window colour set
    // below would not show.
    lblCompareUnitDisplay->setAutoFillBackground(true);
    {
        QPalette pal = lblCompareUnitDisplay->palette();
        pal.setColor(QPalette::Window, kLime);
        lblCompareUnitDisplay->setPalette(pal);
    }
    lblObjectSize = new QLabel(this);
    lblObjectSize->setObjectName(QStringLiteral("lblObjectSize"));
    lblObjectSize->setFont(bold);
    lblObjectSize->setAutoFillBackground(true);
    {
        QPalette pal = lblObjectSize->palette();
        pal.setColor(QPalette::Window, QColor(0, 0, 255));
        pal.setColor(QPalette::WindowText, QColor(255, 255, 0));
        lblObjectSize->setPalette(pal);
    }
    shpSun = new TShape(this, TShape::Circle);
    shpSun->setObjectName(QStringLiteral("shpSun"));
    shpSun->setPen(QPen(Qt::black, 2));
    shpSun->setBrush(QBrush(QColor(255, 255, 0)));
    shpSun->resize(kSunSize, kSunSize);
    SetCircle(shpCompare);
    KeyFollows(shpSun);
    // Comes last because it colours and centres the circle, so the widgets must already exist.
    FormCreate(this);
}

void TCompareForm::FormCreate(QObject *)
{
    SetSquare(MainForm->Square());
    shpCompare->setBrushColor(kLime);
    PositionCircle();
}

void TCompareForm::FormShow(QObject *)
{
    PositionLabel();
}

void TCompareForm::PositionCircle()
{
    CentreCircle();
}

void TCompareForm::PlaceCircle()
{
    TOverlayForm::PlaceCircle();
    // The base class has to place the circle first, since the marker is derived from its position.
    // A circle 200 wide at x = 50 puts the 10 wide marker at 100 + 50 - 5 = 145, centred on 150.
    shpSun->move(shpCompare->width() / 2 + shpCompare->x() - shpSun->width() / 2,
                 shpCompare->height() / 2 + shpCompare->y() - shpSun->height() / 2);
}

void TCompareForm::PositionLabel()
{
    const int c = Form2->ComboBox2->currentIndex();
    lblCompareUnitDisplay->setText(
        comparison::DescriptionText(Form2->ComboBox2->itemText(c), c, Form2->rgRadDiam->ItemIndex() == 0));
    // Both labels are as wide as their texts.
    lblCompareUnitDisplay->adjustSize();
    // Text, then size, then position: centring uses the label widths, so a changed text needs this
    // whole sequence again.
    lblObjectSize->adjustSize();
    const int overlayWidth = width();
    lblCompareUnitDisplay->move(overlayWidth / 2 - lblCompareUnitDisplay->width() / 2,
                                shpCompare->y() + shpCompare->height() + 15);
    // Hangs from the description label even when that one is hidden, so switching a label on or
    // off never moves the other.
    lblObjectSize->move(overlayWidth / 2 - lblObjectSize->width() / 2,
                        lblCompareUnitDisplay->y() + lblCompareUnitDisplay->height() + 5);
    lblCompareUnitDisplay->setVisible(Form2->cbShowCompareLabel->isChecked());
    lblObjectSize->setVisible(Form2->cbShowObjectSize->isChecked());
    UpdateColourKey();
}
