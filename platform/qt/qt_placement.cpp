#include "platform/qt/qt_placement.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QVariant>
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

QRect fitted_into(const QRect& outer, const QRect& area, const QSize& least) {
    if (area.isEmpty()) return outer;
    const int width = std::max(std::min(outer.width(), area.width()), least.width());
    const int height = std::max(std::min(outer.height(), area.height()), least.height());
    const int x = std::max(area.left(), std::min(outer.left(), area.right() + 1 - width));
    const int y = std::max(area.top(), std::min(outer.top(), area.bottom() + 1 - height));
    return {x, y, width, height};
}

void fit_into_screen(QWidget* w) {
    const QScreen* screen = w != nullptr ? w->screen() : nullptr;
    if (screen == nullptr || !w->isVisible() || w->isMaximized() || w->isFullScreen()) return;
    const QMargins frame = window_decoration(w, nullptr);
    const QRect outer = outer_rect(w, nullptr);
    const QSize least = w->minimumSize().grownBy(frame);
    const QRect fitted = fitted_into(outer, screen->availableGeometry(), least);
    if (fitted != outer) set_outer_rect(w, fitted, nullptr);
}

namespace {

constexpr const char* kFitPending = "tavo_fit_pending";

// Watches one window until its first paint after being shown, then fits it once and goes.
class FitOnceFramed : public QObject {
public:
    explicit FitOnceFramed(QWidget* w) : QObject(w), window_(w) {
        w->setProperty(kFitPending, true);
        w->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Paint && window_->isVisible()) {
            window_->removeEventFilter(this);
            window_->setProperty(kFitPending, false);
            // Placed after the paint: a window is not moved from inside its own paint.
            QTimer::singleShot(0, window_, [w = window_] { fit_into_screen(w); });
            deleteLater();
        }
        return false;
    }

private:
    QWidget* window_;
};

}  // namespace

void fit_once_framed(QWidget* w) {
    if (w == nullptr || !w->isWindow() || w->property(kFitPending).toBool()) return;
    new FitOnceFramed(w);
}

}  // namespace platform::qt
