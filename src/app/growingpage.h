#pragma once
// A page whose word-wrapping labels take the height their texts need: what lies
// below such a label moves down by as much, and the page grows with it, so no
// line is ever cut off. The places the controls were built at are their least.

#include <QHash>
#include <QObject>
#include <QRect>
#include <functional>

class QWidget;

class GrowingPage : public QObject {
public:
    // Takes the page's direct children where they are now; `resized` runs
    // whenever a layout changes the page's height.
    GrowingPage(QWidget *page, std::function<void()> resized);
    // Lays the page out for its labels' texts now. A text set while the page is
    // shown does so by itself, as soon as the event loop runs.
    void LayOut();

    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QWidget *page_;
    std::function<void()> resized_;
    int builtHeight_;
    int builtBottom_ = 0;
    QHash<QWidget *, QRect> built_;
};
