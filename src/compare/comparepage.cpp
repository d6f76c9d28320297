// The Compare page: the catalogue, the comparison and the looks of the
// comparison overlay.

#include "app/angulon.h"
#include "entry/numtext.h"

void TForm2::BuildComparePage()
{
    QWidget *p = pnlCompare;
    Panel1 = Make<QFrame>(p, "Panel1", 0, 0, p->width(), 27);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Label28 = MakeLabel(Panel1, "Label28", QStringLiteral("Currently selected object size  :"), 13, 5, 210, 16);
    lblCurrentSize = MakeLabel(Panel1, "lblCurrentSize", QStringLiteral("0"), 236, 5, 88, 16);
    lblCurrentSize->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblCurrentUnit = MakeLabel(Panel1, "lblCurrentUnit", QStringLiteral("Kilometers"), 331, 5, 130, 16);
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

    Label23 = MakeLabel(p, "Label23", QStringLiteral("Change colour"), 13, 155, 84, 16, true);
    auto swatch = [p](const char *name, int left, const QColor &c) {
        auto *s = new TShape(p, TShape::Square);
        s->setObjectName(QString::fromLatin1(name));
        s->setGeometry(left, 152, 20, 20);
        s->setBrush(QBrush(c));
        return s;
    };
    Shape10 = swatch("Shape10", 106, QColor(255, 0, 0));
    Shape9 = swatch("Shape9", 133, QColor(0, 255, 0));
    Shape6 = swatch("Shape6", 161, QColor(0, 0, 255));
    Shape5 = swatch("Shape5", 190, QColor(0, 128, 128));
    Shape8 = swatch("Shape8", 218, QColor(255, 255, 0));
    UpDown3 = new TUpDown(p, 1, 3, 1);
    UpDown3->setObjectName(QStringLiteral("UpDown3"));
    UpDown3->setGeometry(311, 147, 20, 40);
    lblThick1 = MakeLabel(p, "lblThick1", QStringLiteral("1"), 339, 163, 8, 16, true);
    Label27 = MakeLabel(p, "Label27", QStringLiteral("Line thickness"), 358, 163, 84, 16, true);

    Wire(ComboBox2, &QComboBox::activated, &TForm2::ComboBox2Change);
    Wire(cbShowCompare, &QCheckBox::toggled, &TForm2::cbShowCompareChange);
    Wire(cbShowCompareLabel, &QCheckBox::toggled, &TForm2::cbShowCompareLabelChange);
    Wire(cbShowObjectSize, &QCheckBox::toggled, &TForm2::cbShowObjectSizeChange);
    Wire(rgRadDiam, &TRadioGroup::itemClicked, &TForm2::rgRadDiamClick);
    Wire(UpDown3, &TUpDown::clicked, &TForm2::UpDown3Click);
    Wire(Shape10, &TShape::mouseDown, &TForm2::Shape10MouseDown);
    Wire(Shape9, &TShape::mouseDown, &TForm2::Shape9MouseDown);
    Wire(Shape6, &TShape::mouseDown, &TForm2::Shape6MouseDown);
    Wire(Shape5, &TShape::mouseDown, &TForm2::Shape5MouseDown);
    Wire(Shape8, &TShape::mouseDown, &TForm2::Shape8MouseDown);
}

// ---- handlers: to be completed with the comparison

void TForm2::ComboBox1Change(QObject *) {}
void TForm2::ComboBox2Change(QObject *) {}
void TForm2::CalculateComparison() {}
void TForm2::cbShowCompareChange(QObject *) {}
void TForm2::cbShowCompareLabelChange(QObject *) {}
void TForm2::cbShowObjectSizeChange(QObject *) {}
void TForm2::rgRadDiamClick(QObject *) {}
void TForm2::UpDown3Click(QObject *) {}
void TForm2::Shape10MouseDown(QObject *) {}
void TForm2::Shape9MouseDown(QObject *) {}
void TForm2::Shape6MouseDown(QObject *) {}
void TForm2::Shape5MouseDown(QObject *) {}
void TForm2::Shape8MouseDown(QObject *) {}
