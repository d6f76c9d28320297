#pragma once
// Small widgets and wiring helpers that give the windows the controls they are
// designed with: up-down buttons, shapes, radio groups, arrow buttons, and a way
// to run a handler on an event with exceptions kept away from Qt.

#include "overlay/geometry.h"

#include <QBrush>
#include <QColor>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QRadioButton>
#include <QWidget>
#include <functional>

class QButtonGroup;
class QLineEdit;

class QToolButton;

// Runs fn; an exception that escapes is shown in an error box with its message,
// and the program goes on (the event loop's default report).
void Guard(const std::function<void()> &fn);

// Runs fn (guarded) when obj receives an event of the given type, before obj handles it.
void OnEvent(QObject *obj, QEvent::Type type, std::function<void(QEvent *)> fn);

// True for a focus event that comes with the window being activated or
// deactivated, or with a popup, rather than with the user moving the focus.
bool IsWindowFocusChange(const QEvent *ev);

// Standard control setup: object name, parent, geometry.
template <class W> W *Make(QWidget *parent, const char *name, int l, int t, int w, int h)
{
    auto *c = new W(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setGeometry(l, t, w, h);
    return c;
}

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text, int l, int t, int w, int h,
                  bool bold = false);
QLineEdit *MakeEdit(QWidget *parent, const char *name, const QString &text, int l, int t, int w, int h = 23);
QFrame *MakePanel(QWidget *parent, const char *name, int l, int t, int w, int h);

// A pair of arrow buttons holding an integer position within [min, max], no wrap.
// clicked() is emitted only for a user's click; SetPosition runs nothing.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(QWidget *parent, int min, int max, int position);
    int Position() const { return position_; }
    void SetPosition(int p);
    int Min() const { return min_; }
    int Max() const { return max_; }
    QToolButton *upButton() const { return up_; }
    QToolButton *downButton() const { return down_; }
signals:
    void clicked(bool up);

protected:
    void resizeEvent(QResizeEvent *) override;
    // With the focus (when its focus policy allows it), the arrow keys click.
    void keyPressEvent(QKeyEvent *) override;

private:
    void Step(int delta);
    int min_, max_, position_;
    QToolButton *up_, *down_;
};

// A circle or square drawn with a pen and a brush; mouseDown() on a press.
class TShape : public QWidget {
    Q_OBJECT
public:
    enum Kind { Circle, Square };
    TShape(QWidget *parent, Kind kind);
    QPen pen() const { return pen_; }
    QBrush brush() const { return brush_; }
    void setPen(const QPen &p);
    void setBrush(const QBrush &b);
    void setPenColor(const QColor &c);
    void setPenWidth(int w);
    void setBrushColor(const QColor &c);
    // A shape whose window draws it (a ring overlay) keeps its size and looks but paints nothing.
    void SetDrawn(bool drawn);
signals:
    void mouseDown();
    void looksChanged();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;

private:
    Kind kind_;
    bool drawn_ = true;
    QPen pen_;
    QBrush brush_;
};

// A filled 20 × 20 colour swatch, in the colour of swatch 0..4 (overlay/swatches.h).
TShape *MakeSwatch(QWidget *parent, const char *name, int left, int top, int swatch);
// The colour of swatch 0..4, and the text colour of a description label in it.
QColor SwatchColour(int swatch);
QColor SwatchTextColour(int swatch);

// A group of radio buttons; ItemIndex -1 means none selected. itemClicked(i)
// runs whenever item i becomes selected, by the user or by SetItemIndex.
// The page that makes a group places its items (Item(i)->setGeometry), in
// as many columns as its design has.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(QWidget *parent, const QString &caption, const QStringList &items);
    int ItemIndex() const;
    void SetItemIndex(int index);
    QRadioButton *Item(int i) const;
    int Count() const;
signals:
    void itemClicked(int index);

protected:
    void changeEvent(QEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    QButtonGroup *group_;
    bool frameStale_ = false;
};

// A 27 × 27 button with a white arrow on a dark rounded square, pointing in the direction.
QToolButton *MakeArrowButton(QWidget *parent, const char *name, overlay::Direction direction, int l, int t);

// A surface that fills its window and leaves its drawing to a handler.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget *parent) : QWidget(parent) {}
    std::function<void(QPainter &)> OnPaint;

protected:
    void paintEvent(QPaintEvent *) override;
};
