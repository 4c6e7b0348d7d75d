#include "platform/qt/qt_placement.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace platform::qt {

namespace {

// The frame of a shown window as the window system reports it; none for a window not shown,
// whose frame is not known (Qt gives it a frame one pixel smaller than the window). Asked of the
// window system's window: the widget keeps the frame it had at its last move or resize, none
// when that came before the window system framed it, until it moves again.
QMargins measured(const QWidget* w) {
    if (w == nullptr || !w->isVisible()) return {};
    if (const QWindow* handle = w->windowHandle(); handle != nullptr && w->isWindow()) {
        const QMargins m = handle->frameMargins();
        const bool sound = m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0;
        return sound ? m : QMargins();
    }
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

QRect handle_band(const QRect& place, int height) {
    return {place.left(), place.top(), place.width(), std::clamp(height, 0, place.height())};
}

namespace {

long long area_of(const QRect& a, const QRect& b) {
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

// What a place costs, compared in this order.
struct PlaceCost {
    long long hidden = 0;  // title bars and controls hidden
    // 0 over no window and under none in front, 1 a step below a window's title bar, 2 elsewhere
    int tier = 0;
    // What is hidden of the windows: the others covered, and the window's own inside under
    // windows in front (a sheet's fields under the edit window are as lost as a window it covers)
    long long covered = 0;
    long long away = 0;  // from the place asked, or along the reading order

    bool operator<(const PlaceCost& o) const {
        if (hidden != o.hidden) return hidden < o.hidden;
        if (tier != o.tier) return tier < o.tier;
        if (covered != o.covered) return covered < o.covered;
        return away < o.away;
    }
};

}  // namespace

QRect place_among(const QSize& size, const QSize& least, int handle_height,
                  const std::vector<Neighbour>& others, const QRect& room, const QRect* near,
                  const QRect& otherwise) {
    const int w = size.width();
    const int h = size.height();
    const auto clamp_x = [&](int x) {
        return std::clamp(x, room.left(), std::max(room.left(), room.right() + 1 - w));
    };
    const auto clamp_y = [&](int y) {
        return std::clamp(y, room.top(), std::max(room.top(), room.bottom() + 1 - h));
    };
    std::vector<int> xs = {room.left(), room.right() + 1 - w};
    std::vector<int> ys = {room.top(), room.bottom() + 1 - h};
    // Where a window made smaller can end: the room's edges and the near edges of the others.
    std::vector<int> rights = {room.right() + 1};
    std::vector<int> bottoms = {room.bottom() + 1};
    if (near != nullptr) {
        xs.push_back(clamp_x(near->left()));
        ys.push_back(clamp_y(near->top()));
    }
    for (const Neighbour& o : others) {
        const QRect& t = o.place;
        xs.insert(xs.end(), {t.right() + 1, t.left() - w, t.left(), t.right() + 1 - w});
        ys.insert(ys.end(), {t.bottom() + 1, t.top() - h, t.top(), t.bottom() + 1 - h,
                             o.handle.bottom() + 1});
        rights.push_back(t.left());
        bottoms.push_back(t.top());
    }
    const auto sorted = [](std::vector<int>& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    sorted(xs);
    sorted(ys);
    const auto cost = [&](const QRect& q) {
        PlaceCost c;
        const QRect own = handle_band(q, handle_height);
        bool stepped = false;
        for (const Neighbour& o : others) {
            if (o.in_front) {
                c.hidden += area_of(own, o.place);
                c.covered += area_of(q, o.place);
                continue;
            }
            c.hidden += area_of(q, o.handle);
            for (const QRect& control : o.controls) c.hidden += area_of(q, control);
            c.covered += area_of(q, o.place);
            stepped = stepped || (q.left() == o.place.left() && q.top() == o.handle.bottom() + 1);
        }
        c.tier = c.covered == 0 ? 0 : stepped ? 1 : 2;
        if (near != nullptr) {
            const long long dx = q.left() - near->left();
            const long long dy = q.top() - near->top();
            c.away = dx * dx + dy * dy;
        } else {
            c.away = (static_cast<long long>(q.top()) - room.top()) * (room.width() + 1) +
                     (q.left() - room.left());
        }
        return c;
    };
    QRect best = otherwise;
    PlaceCost least_cost;
    bool found = false;
    for (const int y : ys) {
        for (const int x : xs) {
            const QRect q(x, y, w, h);
            if (!room.contains(q)) continue;
            const PlaceCost c = cost(q);
            if (!found || c < least_cost) {
                best = q;
                least_cost = c;
                found = true;
            }
        }
    }
    if (!found || least_cost.hidden == 0 || least.isEmpty() ||
        (least.width() >= w && least.height() >= h)) {
        return best;
    }
    // Made smaller: at each place tried, as wide and as tall as room and the others beside
    // it leave, one edge at a time, never below least nor above its own size.
    std::vector<int> left_edges = xs;
    std::vector<int> top_edges = ys;
    for (const Neighbour& o : others) {
        left_edges.push_back(o.place.right() + 1);
        top_edges.push_back(o.place.bottom() + 1);
        top_edges.push_back(o.handle.bottom() + 1);
    }
    left_edges.push_back(room.left());
    top_edges.push_back(room.top());
    sorted(left_edges);
    sorted(top_edges);
    sorted(rights);
    sorted(bottoms);
    const auto lengths = [](int from, int own, int lowest, const std::vector<int>& ends) {
        std::vector<int> v = {own};
        for (const int end : ends) {
            const int length = std::min(own, end - from);
            if (length >= lowest) v.push_back(length);
        }
        return v;
    };
    QRect smaller;
    PlaceCost smaller_cost;
    long long smaller_area = 0;
    bool any = false;
    for (const int y : top_edges) {
        const std::vector<int> heights = lengths(y, h, least.height(), bottoms);
        for (const int x : left_edges) {
            const std::vector<int> widths = lengths(x, w, least.width(), rights);
            for (const int height : heights) {
                for (const int width : widths) {
                    const QRect q(x, y, width, height);
                    if (!room.contains(q)) continue;
                    const PlaceCost c = cost(q);
                    if (c.hidden != 0) continue;
                    const long long area = static_cast<long long>(width) * height;
                    const bool better =
                        !any || c.tier < smaller_cost.tier ||
                        (c.tier == smaller_cost.tier &&
                         (area > smaller_area || (area == smaller_area && c < smaller_cost)));
                    if (better) {
                        smaller = q;
                        smaller_cost = c;
                        smaller_area = area;
                        any = true;
                    }
                }
            }
        }
    }
    return any ? smaller : best;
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
    FitOnceFramed(QWidget* w, std::function<void()> then)
        : QObject(w), window_(w), then_(std::move(then)) {
        w->setProperty(kFitPending, true);
        w->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Paint && window_->isVisible()) {
            window_->removeEventFilter(this);
            window_->setProperty(kFitPending, false);
            // Placed after the paint: a window is not moved from inside its own paint.
            QTimer::singleShot(0, window_, [w = window_, then = std::move(then_)] {
                fit_into_screen(w);
                if (then) then();
            });
            deleteLater();
        }
        return false;
    }

private:
    QWidget* window_;
    std::function<void()> then_;
};

}  // namespace

void fit_once_framed(QWidget* w, std::function<void()> then) {
    if (w == nullptr || !w->isWindow() || w->property(kFitPending).toBool()) return;
    new FitOnceFramed(w, std::move(then));
}

}  // namespace platform::qt
