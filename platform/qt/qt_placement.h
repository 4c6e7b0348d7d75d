// Windows of their own (the edit window, the help window, the frame) placed by their outer
// rectangle, title bar included, whatever the window system has done with them yet.
#pragma once

#include <QMargins>
#include <QRect>
#include <vector>

class QWidget;

namespace platform::qt {

// The border and title bar the window system puts around w: as measured once it has framed w;
// before that (not shown yet, or just shown) those of framed, a window it has framed already.
// None for a widget inside another, nor without a window manager.
QMargins window_decoration(const QWidget* w, const QWidget* framed);
QRect outer_rect(const QWidget* w, const QWidget* framed);
// Places w by its outer rectangle. The inside is placed, not the frame: a window system places
// the frame of a window it has not framed yet where the inside was asked, which would put the
// title bar of a window asked at the top of the screen above it.
void set_outer_rect(QWidget* w, const QRect& outer, const QWidget* framed);
// The rectangle outer moved as little as needed, and cut where it is larger, to lie inside
// area; it is never cut below least.
QRect fitted_into(const QRect& outer, const QRect& area, const QSize& least);
// Where a window of `size` goes beside the windows taken, inside room: of the places that touch a
// window taken (right of it, below it, left of it or above it, in line with one of its edges)
// or a corner of room, the first from the top, then from the left, that covers none of them.
// Without such a place, the one that covers the least of them; `otherwise` when none of those
// places fits in room (a window larger than room).
QRect place_beside(const QSize& size, const std::vector<QRect>& taken, const QRect& room,
                   const QRect& otherwise);
// w, shown and framed, moved and cut into its screen's free area by its own border and title
// bar; a maximised or full-screen window stays as it is.
void fit_into_screen(QWidget* w);
// Once the window system has framed w and shows it (w's first paint after it is shown), w is
// moved and cut into its screen's free area by its own border and title bar. Placed before
// they were known, a window could reach past the screen's edge by them, or lie lower by them
// where the system put its frame at the place asked for its inside.
void fit_once_framed(QWidget* w);

}  // namespace platform::qt
