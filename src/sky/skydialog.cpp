// The base angle from the sky: the dialog, and the Measure page's button that
// opens it and takes its diameter into the base angle boxes.

#include "sky/skydialog.h"

#include "app/angulon.h"
#include "app/msgbox.h"
#include "calc/angle.h"
#include "calc/reading.h"
#include "entry/numtext.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr long double kLatitudeLimit = 90;
constexpr long double kLongitudeLimit = 180;
} // namespace

TSkyDialog::TSkyDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgBaseFromSky"));
    setWindowTitle(QStringLiteral("Base angle from the sky"));
    setFont(parent->font()); // a window of its own takes no font from its parent
    setFixedSize(460, 226);
    MakeLabel(this, "Label34", QStringLiteral("Body"), 12, 14, 96, 16, true);
    cbSkyBody = Make<QComboBox>(this, "cbSkyBody", 112, 10, 110, 22);
    for (sky::Body b : sky::kBodies)
        cbSkyBody->addItem(sky::BodyName(b));
    MakeLabel(this, "Label35", QStringLiteral("Date and time"), 12, 42, 96, 16, true);
    dtSkyTime = Make<QDateTimeEdit>(this, "dtSkyTime", 112, 38, 220, 22);
    dtSkyTime->setTimeSpec(Qt::LocalTime);
    dtSkyTime->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss t"));
    dtSkyTime->setDateTimeRange(QDateTime(QDate(sky::kFirstYear, 1, 1), QTime(0, 0), Qt::LocalTime),
                                QDateTime(QDate(sky::kLastYear, 12, 31), QTime(23, 59, 59), Qt::LocalTime));
    dtSkyTime->setCalendarPopup(true);
    MakeLabel(this, "Label36", QStringLiteral("Latitude"), 12, 72, 96, 16, true);
    edLatitude = MakeEdit(this, "edLatitude", QString(), 112, 68, 80, 23);
    MakeLabel(this, "Label37", QStringLiteral("° north positive"), 198, 72, 150, 16);
    MakeLabel(this, "Label38", QStringLiteral("Longitude"), 12, 100, 96, 16, true);
    edLongitude = MakeEdit(this, "edLongitude", QString(), 112, 96, 80, 23);
    MakeLabel(this, "Label39", QStringLiteral("° east positive"), 198, 100, 150, 16);
    MakeLabel(this, "Label40", QStringLiteral("Both empty: seen from the Earth's centre."), 112, 124, 336, 16);
    lblSkyResult = MakeLabel(this, "lblSkyResult", QString(), 12, 148, 436, 42);
    lblSkyResult->setWordWrap(true);
    lblSkyResult->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblSkyResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnSkyOK = Make<QPushButton>(this, "btnSkyOK", 280, 194, 80, 25);
    btnSkyOK->setText(QStringLiteral("OK"));
    btnSkyOK->setDefault(true);
    btnSkyCancel = Make<QPushButton>(this, "btnSkyCancel", 368, 194, 80, 25);
    btnSkyCancel->setText(QStringLiteral("Cancel"));

    const auto guarded = [this](auto fn) { return [this, fn] { Guard([this, fn] { (this->*fn)(); }); }; };
    connect(cbSkyBody, &QComboBox::activated, this, guarded(&TSkyDialog::Recompute));
    connect(dtSkyTime, &QDateTimeEdit::dateTimeChanged, this, guarded(&TSkyDialog::Recompute));
    for (const auto &[box, limit] : {std::pair{edLatitude, kLatitudeLimit}, std::pair{edLongitude, kLongitudeLimit}}) {
        connect(box, &QLineEdit::textChanged, this,
                [this, box, limit] { Guard([=, this] { PlaceBoxChange(box, limit); }); });
        OnEvent(box, QEvent::FocusIn, [box](QEvent *e) {
            if (!IsWindowFocusChange(e))
                PrevText = box->text();
        });
    }
    connect(btnSkyOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnSkyCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Now, to the second the box shows.
    const QDateTime now = QDateTime::currentDateTime();
    dtSkyTime->setDateTime(now.addMSecs(-now.time().msec()));
    Recompute();
}

void TSkyDialog::PlaceBoxChange(QLineEdit *box, long double limit)
{
    const QString text = box->text();
    if (!text.isEmpty()) {
        if (const auto message = numtext::FloatRangeError(text, PrevText, -limit, limit, DecimalSymbol)) {
            msgbox::Error(*message);
            box->setText(PrevText); // checked again, nested
            return;
        }
    }
    Recompute();
}

bool TSkyDialog::ReadPlace(std::optional<sky::Place> &place) const
{
    place.reset();
    if (edLatitude->text().isEmpty() != edLongitude->text().isEmpty())
        return false;
    if (!edLatitude->text().isEmpty())
        place = sky::Place{static_cast<double>(numtext::ToNumber(edLatitude->text(), DecimalSymbol)),
                           static_cast<double>(numtext::ToNumber(edLongitude->text(), DecimalSymbol)), 0};
    return true;
}

void TSkyDialog::Recompute()
{
    diameter_.reset();
    std::optional<sky::Place> place;
    if (!ReadPlace(place)) {
        lblSkyResult->setText(QStringLiteral("Give both the latitude and the longitude, or neither."));
    } else {
        const auto body = sky::kBodies[static_cast<std::size_t>(cbSkyBody->currentIndex())];
        const sky::AngularSize size = sky::Compute(body, {dtSkyTime->dateTime(), sky::Instant::Zone::Local}, place);
        diameter_ = size.degrees;
        lblSkyResult->setText(size.line);
    }
    btnSkyOK->setEnabled(diameter_.has_value());
}

// ---- the Measure page's button

void TForm2::BuildBaseFromSky()
{
    btnBaseFromSky = Make<QPushButton>(pnlBase, "btnBaseFromSky", 4, 6, 90, 24);
    btnBaseFromSky->setText(QStringLiteral("From the sky…"));
    btnBaseFromSky->setToolTip(
        QStringLiteral("The base angle: the Moon's, the Sun's or a planet's diameter for a date and place"));
    dlgBaseFromSky = nullptr;
    Wire(btnBaseFromSky, &QPushButton::clicked, &TForm2::btnBaseFromSkyClick);
}

void TForm2::btnBaseFromSkyClick(QObject *)
{
    // Made on first use, not at start-up, which it would only slow down.
    if (!dlgBaseFromSky) {
        dlgBaseFromSky = new TSkyDialog(this);
        msgbox::KeepAboveOwner(dlgBaseFromSky);
        Wire(dlgBaseFromSky, &QDialog::accepted, &TForm2::dlgBaseFromSkyAccept);
    }
    dlgBaseFromSky->open();
}

void TForm2::dlgBaseFromSkyAccept(QObject *)
{
    const std::optional<long double> degrees = dlgBaseFromSky->Diameter();
    if (!degrees)
        return;
    const angle::AngleTexts texts = angle::Texts(reading::RoundedToTenths(*degrees), DecimalSymbol);
    WriteBox(edDeg1, texts.deg);
    WriteBox(edMin1, texts.min);
    WriteBox(edSec1, texts.sec);
    CalcMeasuredAngle();
}
