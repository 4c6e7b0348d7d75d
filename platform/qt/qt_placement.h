// Windows of their own (the edit window, the help window, the frame) placed by their outer
// rectangle, title bar included, whatever the window system has done with them yet.
#pragma once

#include <QMargins>
#include <QRect>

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

}  // namespace platform::qt
