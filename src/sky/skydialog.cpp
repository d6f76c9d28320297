// The base angle from the sky: the dialog, and the Measure page's button that
// opens it and takes its diameter into the base angle boxes.

#include "sky/skydialog.h"

#include "app/angulon.h"
#include "app/msgbox.h"
#include "calc/angle.h"
#include "calc/reading.h"
#include "entry/numtext.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

// The parent goes straight to QDateTimeEdit. The typing state starts with typed_ unset, so until a
// text is typed over the whole selection the box behaves as a plain QDateTimeEdit.
TSkyTimeEdit::TSkyTimeEdit(QWidget *parent) : QDateTimeEdit(parent) {}

void TSkyTimeEdit::keyPressEvent(QKeyEvent *event)
{
    // Only Shift and the keypad may accompany a character. Ctrl or Alt combinations are therefore
    // left out of the typed text.
    const bool printable = !event->text().isEmpty() && event->text().at(0).isPrint() &&
                           !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    // Typing starts only when the whole text is selected; with one section selected, the base
    // class edits that section. before_ is saved here, once, because Type moves the box's value as
    // soon as a text reads.
    if (!typed_ && printable && lineEdit()->selectedText() == lineEdit()->text()) {
        before_ = dateTime();
        Type(event->text());
        return;
    }
    if (typed_) {
        if (printable) {
            // New characters go to the end of typed_, wherever the cursor stands: "2023-0" and "8"
            // give "2023-08".
            Type(*typed_ + event->text());
            return;
        }
        if (event->key() == Qt::Key_Backspace) {
            // Backspace on an empty text chops 0 characters, as chopped must not take more than
            // there are. The typing goes on with an empty text, so a new one can follow.
            Type(typed_->chopped(typed_->isEmpty() ? 0 : 1));
            return;
        }
        // Escape takes the typing back, not the dialog away; Enter on a text
        // that does not read would otherwise accept the old date and time.
        if (event->key() == Qt::Key_Escape) {
            EndTyping(true);
            return;
        }
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !problem_.isEmpty())
            return;
        EndTyping();
    }
    QDateTimeEdit::keyPressEvent(event);
}

// Typing is settled before the base class handles the loss of focus, so that it finds a box text
// in the display format.
void TSkyTimeEdit::focusOutEvent(QFocusEvent *event)
{
    EndTyping();
    QDateTimeEdit::focusOutEvent(event);
}

// A click may pick a section or step the value, so the typed text is first taken or dropped.
void TSkyTimeEdit::mousePressEvent(QMouseEvent *event)
{
    EndTyping();
    QDateTimeEdit::mousePressEvent(event);
}

bool TSkyTimeEdit::focusNextPrevChild(bool next)
{
    if (!typed_)
        return QDateTimeEdit::focusNextPrevChild(next);
    // Tab after a typed date and time leaves the box rather than going to a section.
    EndTyping();
    // QAbstractSpinBox is named to pass over QDateTimeEdit's own version, which would move through
    // the sections.
    return QAbstractSpinBox::focusNextPrevChild(next);
}

// Gets the whole text typed so far, not just the last key, and reads it afresh. A text that reads
// moves the box's value at once; one that doesn't leaves the value and records the reason in
// problem_.
void TSkyTimeEdit::Type(const QString &text)
{
    typed_ = text;
    QString problem;
    std::optional<QDateTime> local;
    if (const auto instant = sky::ReadInstant(text, problem)) {
        // The box holds local time, so a text with its own zone is converted: 03:36 ending in
        // +02:00 is 01:36 UTC, and shows as 02:36 where local time is UTC+1.
        local = instant->given.toLocalTime();
        if (*local < minimumDateTime() || *local > maximumDateTime())
            problem = QStringLiteral("%1 is outside %2 to %3 in local time")
                          .arg(text, textFromDateTime(minimumDateTime()), textFromDateTime(maximumDateTime()));
    }
    // problem_ is settled before setDateTime, whose dateTimeChanged runs the dialog's Recompute,
    // which asks for TypingProblem.
    problem_ = problem.isEmpty() ? QString() : QStringLiteral("Date and time: ") + problem + QLatin1Char('.');
    // An empty problem_ is taken to mean that local is set, so ReadInstant has to leave a message
    // whenever it returns nothing.
    if (problem_.isEmpty())
        setDateTime(*local); // rewrites the box's text, which the typing then gets back
    // With the line edit's signals blocked, the spin box doesn't take the unfinished text for an
    // edit of its sections.
    const QSignalBlocker blocker(lineEdit());
    lineEdit()->setText(text);
    // Sent even when the value stays, since the reason the dialog shows may have changed.
    emit typingChanged();
}

// Does nothing when no text is being typed, so the event handlers can call it every time.
void TSkyTimeEdit::EndTyping(bool takeBack)
{
    if (!typed_)
        return;
    // Worked out before problem_ is cleared, as the answer depends on it.
    const bool taken = !takeBack && problem_.isEmpty();
    // The state is cleared before setDateTime, because the Recompute that follows its signal would
    // otherwise still show the old problem.
    typed_.reset();
    problem_.clear();
    if (!taken)
        setDateTime(before_);
    {
        // A text that was taken may still stand as typed, with its zone for instance; this
        // rewrites it in the display format.
        const QSignalBlocker blocker(lineEdit());
        lineEdit()->setText(textFromDateTime(dateTime()));
    }
    // Needed besides dateTimeChanged: when no typed text ever read, the value hasn't moved, yet
    // the message has to go.
    emit typingChanged();
}

TSkyDialog::TSkyDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgBaseFromSky"));
    setWindowTitle(QStringLiteral("Base angle from the sky"));
    setFont(parent->font()); // a window of its own takes no font from its parent
    setFixedSize(460, 226);
    MakeLabel(this, "Label34", QStringLiteral("Body"), 12, 14, 96, 16, true);
    cbSkyBody = Make<QComboBox>(this, "cbSkyBody", 112, 10, 110, 22);
    // The rows follow kBodies, because Recompute uses the row number as an index into it.
    for (sky::Body b : sky::kBodies)
        cbSkyBody->addItem(sky::BodyName(b));
    MakeLabel(this, "Label35", QStringLiteral("Date and time"), 12, 42, 96, 16, true);
    dtSkyTime = Make<TSkyTimeEdit>(this, "dtSkyTime", 112, 38, 160, 22);
    dtSkyTime->setTimeSpec(Qt::LocalTime);
    // The zone stays out of the box: read back from it (Enter, a step), a
    // summer zone's name moves the time by two hours.
    dtSkyTime->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    dtSkyTime->setDateTimeRange(QDateTime(QDate(sky::kFirstYear, 1, 1), QTime(0, 0), Qt::LocalTime),
                                QDateTime(QDate(sky::kLastYear, 12, 31), QTime(23, 59, 59), Qt::LocalTime));
    dtSkyTime->setCalendarPopup(true);
    lblSkyZone = MakeLabel(this, "lblSkyZone", QString(), 278, 42, 170, 16);
    MakeLabel(this, "Label36", QStringLiteral("Latitude"), 12, 72, 96, 16, true);
    edLatitude = MakeEdit(this, "edLatitude", QString(), 112, 68, 80, 23);
    MakeLabel(this, "Label37", QStringLiteral("° N; south: -12.5 or 12.5 S"), 198, 72, 250, 16);
    MakeLabel(this, "Label38", QStringLiteral("Longitude"), 12, 100, 96, 16, true);
    edLongitude = MakeEdit(this, "edLongitude", QString(), 112, 96, 80, 23);
    MakeLabel(this, "Label39", QStringLiteral("° E; west: -22.5 or 22.5 W"), 198, 100, 250, 16);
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

    // Wraps a method in a slot without parameters, so that it fits signals with different
    // arguments, and runs it inside Guard.
    const auto guarded = [this](auto fn) { return [this, fn] { Guard([this, fn] { (this->*fn)(); }); }; };
    connect(cbSkyBody, &QComboBox::activated, this, guarded(&TSkyDialog::Recompute));
    connect(dtSkyTime, &QDateTimeEdit::dateTimeChanged, this, guarded(&TSkyDialog::Recompute));
    connect(dtSkyTime, &TSkyTimeEdit::typingChanged, this, guarded(&TSkyDialog::Recompute));
    for (const auto &[box, axis] :
         {std::pair{edLatitude, sky::Axis::Latitude}, std::pair{edLongitude, sky::Axis::Longitude}}) {
        // box and axis are captured by value, as the loop variables are gone when the signal
        // comes.
        connect(box, &QLineEdit::textChanged, this,
                [this, box, axis] { Guard([=, this] { PlaceBoxChange(box, axis); }); });
        // Keeps the text the box had when it got the focus, for PlaceBoxChange to put back. Events
        // that IsWindowFocusChange picks out leave PrevText alone.
        OnEvent(box, QEvent::FocusIn, [box](QEvent *e) {
            if (!IsWindowFocusChange(e))
                PrevText = box->text();
        });
    }
    connect(btnSkyOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnSkyCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Now, to the second the box shows.
    const QDateTime now = QDateTime::currentDateTime();
    // Takes off the milliseconds: 12:00:05.730 becomes 12:00:05.000.
    dtSkyTime->setDateTime(now.addMSecs(-now.time().msec()));
    Recompute();
}

void TSkyDialog::PlaceBoxChange(QLineEdit *box, sky::Axis axis)
{
    const sky::PlaceEntry entry = sky::ReadPlaceEntry(box->text(), axis, PrevText, DecimalSymbol);
    if (entry.state == sky::PlaceEntry::State::Refused) {
        msgbox::Error(entry.message);
        // Returning without Recompute is enough: setText signals the change, and the nested call
        // on the old text recomputes.
        box->setText(PrevText); // checked again, nested
        return;
    }
    Recompute();
}

// The returned text is the reason for having no place. No text with place unset is a valid answer
// too: the Earth's centre.
std::optional<QString> TSkyDialog::ReadPlace(std::optional<sky::Place> &place) const
{
    using State = sky::PlaceEntry::State;
    place.reset();
    const sky::PlaceEntry latitude =
        sky::ReadPlaceEntry(edLatitude->text(), sky::Axis::Latitude, PrevText, DecimalSymbol);
    const sky::PlaceEntry longitude =
        sky::ReadPlaceEntry(edLongitude->text(), sky::Axis::Longitude, PrevText, DecimalSymbol);
    // Tested before the other cases, so that a lone sign in one box with the other empty asks for
    // the degrees, not for both boxes.
    if (latitude.state == State::Begun || longitude.state == State::Begun)
        return QStringLiteral("Type the degrees after the sign.");
    if (latitude.state == State::Empty && longitude.state == State::Empty)
        return std::nullopt;
    if (latitude.state != State::Degrees || longitude.state != State::Degrees)
        return QStringLiteral("Give both the latitude and the longitude, or neither.");
    place = sky::Place{static_cast<double>(latitude.degrees), static_cast<double>(longitude.degrees), 0};
    return std::nullopt;
}

// Clears diameter_ first, so a branch that only shows a message leaves OK disabled. A problem with
// the date is shown ahead of one with the place.
void TSkyDialog::Recompute()
{
    diameter_.reset();
    // The abbreviation belongs to the chosen date, not to today, so it can change between summer
    // and winter.
    lblSkyZone->setText(QStringLiteral("local time (%1)").arg(dtSkyTime->dateTime().timeZoneAbbreviation()));
    std::optional<sky::Place> place;
    const std::optional<QString> noPlace = ReadPlace(place);
    if (!dtSkyTime->TypingProblem().isEmpty()) {
        lblSkyResult->setText(dtSkyTime->TypingProblem());
    } else if (noPlace) {
        lblSkyResult->setText(*noPlace);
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
    // Null marks the dialog as not made yet; the click handler tests for it.
    dlgBaseFromSky = nullptr;
    Wire(btnBaseFromSky, &QPushButton::clicked, &TForm2::btnBaseFromSkyClick);
}

void TForm2::btnBaseFromSkyClick(QObject *)
{
    // Made on first use, not at start-up, which it would only slow down.
    if (!dlgBaseFromSky) {
        dlgBaseFromSky = new TSkyDialog(this);
        msgbox::KeepAboveOwner(dlgBaseFromSky);
        // Wired only when the dialog is made: wiring at each click would run the accept handler
        // once more for each earlier opening.
        Wire(dlgBaseFromSky, &QDialog::accepted, &TForm2::dlgBaseFromSkyAccept);
    }
    // open() returns at once, so the result arrives through the accepted signal.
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
    // Runs after all three boxes are written, so that it works on the whole new angle and not on a
    // mix with the old one.
    CalcMeasuredAngle();
}
