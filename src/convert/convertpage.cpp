// The Convert page: an amount between the nine length units, copied into the
// distance or size box on request.

#include "app/angulon.h"
#include "entry/numtext.h"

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
    lblCannot = MakeLabel(p, "lblCannot", QString(), 59, 225, 10, 16);
    lblCannot->hide();
    setTabOrder(ComboBox3, ComboBox4);
    setTabOrder(ComboBox4, Edit1);
    setTabOrder(Edit1, Button3);
    setTabOrder(Button3, Button4);

    Wire(ComboBox3, &QComboBox::activated, &TForm2::ComboBox3Change);
    Wire(ComboBox4, &QComboBox::activated, &TForm2::ComboBox4Change);
    WireBox(Edit1, &TForm2::Edit1Enter, &TForm2::Edit1Click, &TForm2::Edit1Change, &TForm2::Edit1Exit);
    Wire(Button3, &QPushButton::clicked, &TForm2::Button3Click);
    Wire(Button4, &QPushButton::clicked, &TForm2::Button4Click);
}

// ---- handlers: to be completed with the converter

void TForm2::ComboBox3Change(QObject *) {}
void TForm2::ComboBox4Change(QObject *) {}
void TForm2::Edit1Enter(QObject *) { BoxEnter(Edit1); }
void TForm2::Edit1Click(QObject *) { BoxClick(Edit1, QStringLiteral("0")); }
void TForm2::Edit1Change(QObject *) {}
void TForm2::Edit1Exit(QObject *) {}
void TForm2::ConvertValue() {}
void TForm2::Button3Click(QObject *) {}
void TForm2::Button4Click(QObject *) {}
