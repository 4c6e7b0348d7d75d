#include "platform/qt/qt_placement.h"

#include <QWidget>
#include <algorithm>

namespace platform::qt {

namespace {

// The frame of a shown window as the window system reports it; none for a window not shown,
// whose frame is not known (Qt gives it a frame one pixel smaller than the window).
QMargins measured(const QWidget* w) {
    if (w == nullptr || !w->isVisible()) return {};
    const QRect outer = w->frameGeometry();
    const QRect inner = w->geometry();
    const QMargins m(inner.left() - outer.left(), inner.top() - outer.top(),
                     outer.right() - inner.right(), outer.bottom() - inner.bottom());
    const bool sound = m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0;
    return sound ? m : QMargins();
}

}  // namespace

QMargins window_decoration(const QWidget* w, const QWidget* framed) {
    if (w == nullptr || !w->isWindow()) return {};
    const QMargins own = measured(w);
    if (!own.isNull() || framed == nullptr || framed == w) return own;
    return measured(framed);
}

QRect outer_rect(const QWidget* w, const QWidget* framed) {
    return w->geometry().marginsAdded(window_decoration(w, framed));
}

void set_outer_rect(QWidget* w, const QRect& outer, const QWidget* framed) {
    const QRect inner = outer.marginsRemoved(window_decoration(w, framed));
    w->setGeometry(inner.left(), inner.top(), std::max(inner.width(), 1),
                   std::max(inner.height(), 1));
}

}  // namespace platform::qt
