// Windows of their own (the edit window, the help window, the frame) placed by their outer
// rectangle, title bar included, whatever the window system has done with them yet.
#pragma once

#include <QMargins>
#include <QRect>
#include <functional>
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
// A window in sight as a window placed among them meets it: its place, the band at its top that
// holds its title bar and controls (the buttons of its title bar, its tool strip, the sheet's
// OK and Cancel), and whether it stays in front of the window placed (a window of its own over
// a window of the frame's area, the sliders' window over the others).
struct Neighbour {
    QRect place;
    QRect handle;
    bool in_front = false;
    // Its controls below that band: its scroll bars, which a window over them takes from the
    // user as much as a title bar.
    std::vector<QRect> controls = {};
};
// The band of a window's place that holds its title bar and controls: its top `height` pixels.
QRect handle_band(const QRect& place, int height);
// Where a window of `size`, whose title bar and controls are its top `handle_height` pixels,
// goes among the windows in sight, inside room. Of the places tried (`near` moved into room,
// the corners of room, and the places beside each window, right of it, below it, left of it or
// above it in line with one of its edges, and below its title bar and controls), the one that
// hides the least of a title bar or controls (another's under it, its own under a window in
// front); of those, one over no other window and with nothing of itself under a window in
// front; else one a step below a window's title bar and controls, as a cascade stacks windows
// (covering only what lies below them, it leaves the room below for the next window a step
// lower, where windows spread over the area would leave none); else the one that hides the least
// of the others and of itself (under windows in front). Between equals, the one nearest to
// `near`, or without it the first from the top and then from the left. `otherwise` when none of
// them fits in room (a window larger than room).
// Where every place at its size hides a title bar or controls, the window is made smaller, down
// to `least` (the size it can still be used at; an empty size: not smaller), when that gives it
// a place that hides none: of those places, by the same order, the largest before the others
// of a tier, so that it gives up no more of its size than the room in sight asks.
QRect place_among(const QSize& size, const QSize& least, int handle_height,
                  const std::vector<Neighbour>& others, const QRect& room, const QRect* near,
                  const QRect& otherwise);
// w, shown and framed, moved and cut into its screen's free area by its own border and title
// bar; a maximised or full-screen window stays as it is.
void fit_into_screen(QWidget* w);
// Once the window system has framed w and shows it (w's first paint after it is shown), w is
// moved and cut into its screen's free area by its own border and title bar. Placed before
// they were known, a window could reach past the screen's edge by them, or lie lower by them
// where the system put its frame at the place asked for its inside. `then` runs after the fit,
// when it is given: the place can be chosen again by the border and title bar now known.
void fit_once_framed(QWidget* w, std::function<void()> then = {});

}  // namespace platform::qt
