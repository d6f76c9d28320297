/*
 * Remembers where a page's direct children were built, then works out each layout afresh from
 * those places and the labels' current texts. Repeated layouts therefore do not add up, and a
 * shorter text lets the controls move back. A layout request to the page starts this; the callback
 * comes last, when the page has its new height.
 */
#include "app/growingpage.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <vector>

GrowingPage::GrowingPage(QWidget *page, std::function<void()> resized)
    : QObject(page), page_(page), resized_(std::move(resized)), builtHeight_(page->height())
{
    for (QWidget *w : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        built_.insert(w, w->geometry());
        builtBottom_ = std::max(builtBottom_, w->geometry().bottom());
    }
    // A label's new text asks its parent for a layout.
    page->installEventFilter(this);
}

bool GrowingPage::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == page_ && e->type() == QEvent::LayoutRequest)
        LayOut();
    // The page still handles the event itself.
    return false;
}

void GrowingPage::LayOut()
{
    // How much taller than built each wrapping label must be, by its built bottom.
    std::vector<std::pair<int, int>> growth;
    for (auto it = built_.cbegin(); it != built_.cend(); ++it) {
        const auto *label = qobject_cast<const QLabel *>(it.key());
        if (label && label->wordWrap() && !label->text().isEmpty()) {
            const int extra = label->heightForWidth(it.value().width()) - it.value().height();
            if (extra > 0)
                growth.emplace_back(it.value().bottom(), extra);
        }
    }
    // Each control moves down by the growth of the labels wholly above it.
    const auto shiftAt = [&growth](const QRect &r) {
        // A label built at top 10, height 20 has bottom 29; needing 50, it moves a control built
        // at top 40 to 70.
        int shift = 0;
        for (const auto &[bottom, extra] : growth)
            if (bottom < r.top())
                shift += extra;
        return shift;
    };
    int bottom = builtBottom_;
    for (auto it = built_.cbegin(); it != built_.cend(); ++it) {
        QRect r = it.value().translated(0, shiftAt(it.value()));
        if (const auto *label = qobject_cast<const QLabel *>(it.key()); label && label->wordWrap())
            r.setHeight(std::max(r.height(), label->text().isEmpty() ? 0 : label->heightForWidth(r.width())));
        if (it.key()->geometry() != r)
            it.key()->setGeometry(r);
        bottom = std::max(bottom, r.bottom());
    }
    // Keeps the built margin below the lowest control: height 200 and bottom 179, now 209, give
    // 230.
    const int height = builtHeight_ + bottom - builtBottom_;
    if (height != page_->height()) {
        page_->resize(page_->width(), height);
        if (resized_)
            resized_();
    }
}
