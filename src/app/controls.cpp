/*
 * Builds the small controls the windows are made of and connects their events to handlers. Event
 * hooks, shape presses and radio selections run their handlers through Guard, so an exception ends
 * in an error box instead of unwinding through Qt's event dispatch. The widgets keep their own
 * state and report changes by signals, updating that state before they emit. Objects made here are
 * given a parent, which deletes them, so callers may keep plain pointers for as long as the parent
 * lives.
 */
#include "app/controls.h"

#include "app/msgbox.h"
#include "overlay/swatches.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QToolButton>
#include <exception>

// Returns normally even when fn threw, so the code after a Guard call runs either way and cannot
// tell that fn was cut short. The text of what() is read as UTF-8.
void Guard(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const std::exception &e) {
        msgbox::Error(QString::fromUtf8(e.what()));
    } catch (...) {
        msgbox::Error(QStringLiteral("Unexpected error"));
    }
}

namespace {
// An event filter that is also a child of the object it watches, so it lives exactly as long as
// that object needs it.
class EventHook : public QObject {
public:
    EventHook(QObject *target, QEvent::Type type, std::function<void(QEvent *)> fn)
        : QObject(target), type_(type), fn_(std::move(fn))
    {
        // Qt calls the filter installed last first, so several hooks on one object run in the
        // reverse order of their making.
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *ev) override
    {
        if (ev->type() == type_)
            Guard([&] { fn_(ev); });
        // False lets the event go on to the object, so a hook can observe an event but not swallow
        // it.
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void(QEvent *)> fn_;
};
} // namespace

void OnEvent(QObject *obj, QEvent::Type type, std::function<void(QEvent *)> fn)
{
    new EventHook(obj, type, std::move(fn));
}

// The cast is unchecked: pass only FocusIn or FocusOut events.
bool IsWindowFocusChange(const QEvent *ev)
{
    const auto reason = static_cast<const QFocusEvent *>(ev)->reason();
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text, int l, int t, int w, int h, bool bold)
{
    auto *label = Make<QLabel>(parent, name, l, t, w, h);
    label->setText(text);
    // Without this, QLabel guesses the format, and text that looks like markup would be rendered
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    return label;
}

QLineEdit *MakeEdit(QWidget *parent, const char *name, const QString &text, int l, int t, int w, int h)
{
    auto *edit = Make<QLineEdit>(parent, name, l, t, w, h);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setText(text);
    return edit;
}

QFrame *MakePanel(QWidget *parent, const char *name, int l, int t, int w, int h)
{
    auto *panel = Make<QFrame>(parent, name, l, t, w, h);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    // A child widget otherwise lets its parent's background show through.
    panel->setAutoFillBackground(true);
    return panel;
}

// ---- TUpDown ---------------------------------------------------------------

TUpDown::TUpDown(QWidget *parent, int min, int max, int position)
    : QWidget(parent), min_(min), max_(max), position_(position), up_(new QToolButton(this)),
      down_(new QToolButton(this))
{
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    up_->setObjectName(QStringLiteral("up"));
    down_->setObjectName(QStringLiteral("down"));
    // Clicking an arrow must not take the focus away from the field being edited.
    for (auto *b : {up_, down_})
        b->setFocusPolicy(Qt::NoFocus);
    connect(up_, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
}

void TUpDown::SetPosition(int p)
{
    position_ = std::clamp(p, min_, max_);
}

// The position changes before the signal, so a handler reads the new value from Position(). At a
// limit the click is still reported: with a maximum of 10, Step(+1) at 10 stays at 10 and emits
// clicked(true).
void TUpDown::Step(int delta)
{
    position_ = std::clamp(position_ + delta, min_, max_);
    emit clicked(delta > 0);
}

void TUpDown::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
        Step(+1);
        break;
    case Qt::Key_Down:
    case Qt::Key_Left:
        Step(-1);
        break;
    default:
        // The base class ignores the key, which passes it on to the parent widget.
        QWidget::keyPressEvent(e);
    }
}

void TUpDown::resizeEvent(QResizeEvent *)
{
    // The lower button takes the odd pixel: a height of 23 gives 11 and 12.
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}

// ---- TShape ----------------------------------------------------------------

TShape::TShape(QWidget *parent, Kind kind) : QWidget(parent), kind_(kind), pen_(Qt::black, 1), brush_(Qt::white)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

// The other pen setters end here, so that each change of the pen repaints and emits looksChanged.
void TShape::setPen(const QPen &p)
{
    pen_ = p;
    update();
    emit looksChanged();
}
void TShape::setBrush(const QBrush &b)
{
    brush_ = b;
    update();
    emit looksChanged();
}
void TShape::setPenColor(const QColor &c)
{
    pen_.setColor(c);
    setPen(pen_);
}
void TShape::setPenWidth(int w)
{
    pen_.setWidth(w);
    setPen(pen_);
}
// Changes the colour but not the style, so a shape with Qt::NoBrush stays unfilled.
void TShape::setBrushColor(const QColor &c)
{
    brush_.setColor(c);
    setBrush(brush_);
}

// Does not emit looksChanged, since pen and brush stay as they were.
void TShape::SetDrawn(bool drawn)
{
    drawn_ = drawn;
    update();
}

void TShape::paintEvent(QPaintEvent *)
{
    if (!drawn_ || width() <= 0 || height() <= 0)
        return;
    QPainter p(this);
    // No anti-aliasing: every drawn pixel must be far from the see-through key colour.
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen = pen_;
    pen.setJoinStyle(Qt::MiterJoin);
    // Qt draws a pen of width 0 as a one-pixel line, so no outline has to be asked for with NoPen.
    p.setPen(pen.width() > 0 ? pen : QPen(Qt::NoPen));
    p.setBrush(brush_);
    // The outline lies inside the bounds, as a framed shape does.
    const int pw = pen.width();
    // A drawn rectangle covers its own size plus the pen width. For a 20-pixel shape and a pen of
    // 3, the insets are 1 and 2, leaving 17, and 17 + 3 fills the 20 exactly.
    const QRect r = rect().adjusted(pw / 2, pw / 2, -(pw + 1) / 2, -(pw + 1) / 2);
    if (kind_ == Circle)
        p.drawEllipse(r);
    else
        p.drawRect(r);
}

// The base handler is not called, as it would ignore the press and so pass it on to the parent.
void TShape::mousePressEvent(QMouseEvent *)
{
    Guard([this] { emit mouseDown(); });
}

TShape *MakeSwatch(QWidget *parent, const char *name, int left, int top, int swatch)
{
    auto *s = new TShape(parent, TShape::Square);
    s->setObjectName(QString::fromLatin1(name));
    s->setGeometry(left, top, 20, 20);
    s->setBrush(QBrush(SwatchColour(swatch)));
    return s;
}

// The index goes straight into the table, so it must be within 0..4.
QColor SwatchColour(int swatch)
{
    const swatch::Rgb c = swatch::kSwatches[swatch].colour;
    return QColor(c.red, c.green, c.blue);
}

QColor SwatchTextColour(int swatch)
{
    if (!swatch::kSwatches[swatch].yellowText)
        return QApplication::palette().color(QPalette::WindowText);
    const swatch::Rgb c = swatch::kYellowText;
    return QColor(c.red, c.green, c.blue);
}

// ---- TRadioGroup -----------------------------------------------------------

TRadioGroup::TRadioGroup(QWidget *parent, const QString &caption, const QStringList &items)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this))
{
    for (int i = 0; i < int(items.size()); ++i) {
        auto *rb = new QRadioButton(items[i], this);
        rb->setObjectName(QStringLiteral("item%1").arg(i));
        // The button's id is its index, which is what lets ItemIndex, SetItemIndex and Item work
        // with plain positions.
        group_->addButton(rb, i);
    }
    // Moving from one item to another toggles two buttons, one off and one on. Only the one going
    // on is reported.
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            Guard([&] { emit itemClicked(id); });
    });
}

void TRadioGroup::changeEvent(QEvent *e)
{
    // A group box measures its caption on every font change, which loads the
    // font; for a group on a page not shown yet that waits until it is shown.
    if (e->type() == QEvent::FontChange && !isVisible()) {
        frameStale_ = true;
        QWidget::changeEvent(e);
        return;
    }
    QGroupBox::changeEvent(e);
}

// Makes up for the font changes put off by changeEvent. One replay is enough however many there
// were, because the group box measures with its current font.
void TRadioGroup::showEvent(QShowEvent *e)
{
    if (frameStale_) {
        frameStale_ = false;
        QEvent fontChange(QEvent::FontChange);
        QGroupBox::changeEvent(&fontChange);
    }
    QGroupBox::showEvent(e);
}

int TRadioGroup::ItemIndex() const
{
    return group_->checkedId();
}

// An index out of range clears the selection, without itemClicked. Choosing the item already
// selected changes nothing, so no signal comes then either.
void TRadioGroup::SetItemIndex(int index)
{
    if (index < 0 || index >= Count()) {
        if (auto *b = group_->checkedButton()) {
            // An exclusive group does not let its checked button be unchecked, so exclusiveness is
            // lifted for a moment.
            group_->setExclusive(false);
            b->setChecked(false);
            group_->setExclusive(true);
        }
        return;
    }
    group_->button(index)->setChecked(true);
}

// Null when there is no item i.
QRadioButton *TRadioGroup::Item(int i) const
{
    return qobject_cast<QRadioButton *>(group_->button(i));
}
int TRadioGroup::Count() const
{
    return int(group_->buttons().size());
}

// ---- arrow buttons ---------------------------------------------------------

QToolButton *MakeArrowButton(QWidget *parent, const char *name, overlay::Direction direction, int l, int t)
{
    auto *b = Make<QToolButton>(parent, name, l, t, 27, 27);
    QPixmap pm(23, 23);
    pm.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the icon.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(48, 48, 48));
        p.drawRoundedRect(QRectF(0.5, 0.5, 22, 22), 5, 5);
        QPolygonF arrow{QPointF(11.5, 4), QPointF(19, 14), QPointF(14, 14), QPointF(14, 19),
                        QPointF(9, 19),   QPointF(9, 14),  QPointF(4, 14)};
        QTransform rot;
        // Turns the upward arrow about the pixmap's centre, 11.5, instead of its corner. For
        // Right, the tip at (11.5, 4) becomes (0, -7.5) from the centre, then (7.5, 0) after 90
        // degrees, and ends at (19, 11.5).
        rot.translate(11.5, 11.5);
        using overlay::Direction;
        rot.rotate(direction == Direction::Left    ? -90
                   : direction == Direction::Right ? 90
                   : direction == Direction::Down  ? 180
                                                   : 0);
        rot.translate(-11.5, -11.5);
        p.setBrush(Qt::white);
        p.drawPolygon(rot.map(arrow));
    }
    b->setIcon(QIcon(pm));
    b->setIconSize(QSize(23, 23));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void TPaintBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // With no handler set, nothing is drawn; calling an empty std::function would throw.
    if (OnPaint)
        OnPaint(p);
}
