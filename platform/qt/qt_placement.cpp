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

QRect place_beside(const QSize& size, const std::vector<QRect>& taken, const QRect& room,
                   const QRect& otherwise) {
    const int w = size.width();
    const int h = size.height();
    std::vector<int> xs = {room.left(), room.right() + 1 - w};
    std::vector<int> ys = {room.top(), room.bottom() + 1 - h};
    for (const QRect& t : taken) {
        xs.insert(xs.end(), {t.right() + 1, t.left() - w, t.left(), t.right() + 1 - w});
        ys.insert(ys.end(), {t.bottom() + 1, t.top() - h, t.top(), t.bottom() + 1 - h});
    }
    // Tried in reading order: from the top, and along a row from the left.
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    // The area of the windows taken that q covers.
    const auto covered = [&](const QRect& q) {
        long long area = 0;
        for (const QRect& t : taken) {
            const QRect both = t.intersected(q);
            if (!both.isEmpty()) area += static_cast<long long>(both.width()) * both.height();
        }
        return area;
    };
    QRect best = otherwise;
    long long least = -1;
    for (const int y : ys) {
        for (const int x : xs) {
            const QRect q(x, y, w, h);
            if (!room.contains(q)) continue;
            const long long c = covered(q);
            if (c == 0) return q;
            if (least < 0 || c < least) {
                best = q;
                least = c;
            }
        }
    }
    return best;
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
