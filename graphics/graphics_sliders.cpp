/*
 * Holds up to kSliderCount sliders, shows them in the control window, and turns clicks and drags
 * on their bars into calls of each slider's routine. slider_create fills a free record and maps
 * the requested real range onto integer steps through set_range. slider_layout shows the window
 * and marks the set finished, so the next slider_create starts a new set. The handler's paint and
 * mouse methods place bars with slider_bar_rect and move positions through slider_scroll.
 * slider_scroll runs the routine with drawing deferred, then repaints the graphics windows it
 * marked. A record with id 0 is free.
 */
#include "graphics/graphics_sliders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics/draw_primitives.h"
#include "graphics/graphics_replay.h"
#include "graphics/graphics_window.h"
#include "platform/state_reset.h"
#include "runtime/messages.h"
#include "ui/window_table.h"

using platform::Rect;

namespace {

// Each shown slider takes a 44-pixel row: its caption, then its bar 22 pixels down. kValueWidth
// pixels are kept right of the bar for the value text.
constexpr int kPanelHeight = 44;
constexpr int kValueWidth = 96;
constexpr int kControlWindow = platform::kWindowControl;

// The control window: the sliders painted, the mouse on their bars.
class ControlHandler : public platform::WindowHandler {
public:
    void on_paint(int, platform::DeviceContext& dc) override;
    void on_mouse(int window, const platform::MouseEvent& e) override;
    // A close request removes every slider and returns false.
    bool on_close_request(int) override {
        sliders_hide();
        return false;
    }
    // A drag ends and the mouse is free again (a failed routine ends it too).
    void end_drag() {
        // Only an active drag releases the capture, so a second call does nothing.
        if (dragging_ < 0) return;
        dragging_ = -1;
        if (platform::UiBackend* ui = platform::current_ui()) ui->release_mouse();
    }
    void reset() {
        dragging_ = -1;
        set_finished = false;
    }
    // slider_layout finished the set shown: the next slider made starts a new one.
    bool set_finished = false;

private:
    // Index of the slider whose thumb is held, or -1.
    int dragging_ = -1;
};
// The sliders, whether a slider's routine is running, and the control window's handler.
struct SlidersState {
    Slider sliders[kSliderCount];
    // Set while a routine runs; slider_scroll returns at once while it is set, so a routine is
    // never re-entered through scroll events.
    bool routine_running = false;
    ControlHandler control;
};

SlidersState g_sliders_state;

platform::UiBackend* graphics_sliders_ui_or_null() {
    return platform::current_ui();
}

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int round_half_away(double v) {
    const double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
    // Kept within half the int range, so that the difference of two ends is an int too.
    return static_cast<int>(std::clamp(r, -1e9, 1e9));
}

// Where position p of a range of r lies along span pixels, and back: in 64 bits, since span
// times a position of a wide range passes the int range.
int along_span(int span, int p, int r) {
    // An empty range maps every position to 0 rather than dividing by zero.
    if (r <= 0) return 0;
    return static_cast<int>(static_cast<long long>(span) * p / r);
}

void set_range(Slider& s, int fixed_scale, double a, double b, double v) {
    // Non-finite ends fall back to 0 to 1, and a non-finite value falls back to the lower end.
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(b - a)) a = 0, b = 1;
    if (!std::isfinite(v)) v = a;
    if (a > b) std::swap(a, b);
    s.scale = 1;
    s.decimals = 0;
    // With fixed_scale set, the ends are used as given at scale 1 and shown without decimals.
    // Otherwise the range is scaled by powers of ten to between about 100 and 65000 steps.
    if (fixed_scale == 0) {
        double r = b - a;
        double m = b >= 0 ? b : -a;
        // This scales up while the range is under 100.1 steps, stopping at a magnitude of 1e8 or
        // at 9 decimals. For 0 to 1 with value 0.5 it runs three times, giving scale 1000,
        // decimals 3, range 1000, position 500 and page step 100, shown as 0.500.
        while (r < 100.1 && m < 1e8 && s.decimals < 9) {
            a *= 10, b *= 10, v *= 10, r *= 10, m *= 10, s.scale *= 10;
            ++s.decimals;
        }
        // Every finite range comes down to the bar's steps; the scale stays a normal double.
        while (r > 65000 && s.decimals > -300) {
            a *= 0.1, b *= 0.1, v *= 0.1, r *= 0.1, m *= 0.1, s.scale *= 0.1;
            --s.decimals;
        }
        // A range that was scaled down is still shown with one decimal. For example, 0 to 1e6
        // gives scale 0.01, decimals -2 and 10000 steps, then decimals is raised to 1.
        if (s.decimals < 1) s.decimals = 1;
    }
    const int lo = round_half_away(a);
    int hi = round_half_away(b);
    // A range is at least one step, so the thumb's placement never divides by zero.
    if (hi == lo) hi = lo + 1;
    const int value = std::clamp(round_half_away(v), lo, hi);
    s.range = hi - lo;
    s.position = value - lo;
    // A page is a tenth of the range, and at least one step.
    s.page_step = std::max(s.range / 10, 1);
    s.offset = lo;
}

void repaint_control() {
    platform::UiBackend* ui = graphics_sliders_ui_or_null();
    if (ui != nullptr && ui->window_exists(kControlWindow)) ui->invalidate(kControlWindow);
}

// Repaints what a slider routine drew: each marked window once.
void repaint_marked_windows() {
    const int old = graphics_current();
    for (int n = 1; n <= 9; ++n) {
        GraphicsWindow& w = graphics_record(n);
        // Windows without a display list or without a mark are left alone; the marks are cleared
        // before the repaint.
        if (!w.has_list() || (!w.clear_mark && !w.repaint_mark)) continue;
        const bool clear = w.clear_mark;
        w.clear_mark = w.repaint_mark = false;
        graphwin_select(n);
        // Deferral is switched off so the repaint reaches the window.
        set_graphics_deferred(false);
        if (platform::DeviceContext* dc = graphics_target()) {
            if (clear) graphwin_clear(dc);
            graphwin_repaint(*dc);
        }
    }
    graphwin_select(old);
}

}  // namespace

const Slider& slider(int index) {
    // An index out of range reads a default, unused record instead of failing.
    static const Slider kNone;
    return index >= 0 && index < kSliderCount ? g_sliders_state.sliders[index] : kNone;
}

std::string slider_value_text(int index) {
    const Slider& s = slider(index);
    char text[64];
    // The shown value is the step count (offset + position) divided by scale.
    const double value = (s.offset + s.position) / s.scale;
    if (std::abs(value) >= 1e15) {
        // Fixed decimals would run past the field (and a range this wide has no steps to show).
        std::snprintf(text, sizeof text, "%.6g", value);
    } else if (s.decimals > 0) {
        char format[16];
        std::snprintf(format, sizeof format, "%%.%df", s.decimals);
        std::snprintf(text, sizeof text, format, value);
    } else {
        std::snprintf(text, sizeof text, "%d", s.offset + s.position);
    }
    return text;
}

int slider_create(int fixed_scale, int live, int id, const char* caption, SliderRoutine routine,
                  double minimum, double maximum, double value) {
    platform::UiBackend* ui = graphics_sliders_ui_or_null();
    // A new slider made after slider_layout finished a visible set removes that whole set first,
    // so the new one starts in an empty window.
    if (ui != nullptr && ui->window_exists(kControlWindow) && ui->window_visible(kControlWindow) &&
        g_sliders_state.control.set_finished) {
        sliders_hide();
    }
    int index = -1;
    for (int i = 0; i < kSliderCount; ++i) {
        if (g_sliders_state.sliders[i].id == 0) {
            index = i;
            break;
        }
    }
    // A full table returns kMsgSlidersInUse; otherwise the slider's index is returned.
    if (index < 0) return kMsgSlidersInUse;
    Slider& s = g_sliders_state.sliders[index];
    s = Slider{};
    s.caption = caption != nullptr ? caption : "";
    set_range(s, fixed_scale, minimum, maximum, value);
    s.id = id != 0 ? id : -1;  // 0 marks a free record
    s.routine = routine;
    s.live = live != 0 ? 1 : 0;
    repaint_control();
    return index;
}

int slider_set_range(int id, int fixed_scale, double minimum, double maximum, double value) {
    for (Slider& s : g_sliders_state.sliders) {
        // Sliders are found by id; an id of 0 never matches, since it marks free records.
        if (s.id != 0 && s.id == id) {
            set_range(s, fixed_scale, minimum, maximum, value);
            repaint_control();
            return 0;
        }
    }
    return kMsgNoSuchSlider;
}

int slider_get_value(int id, double* value) {
    for (const Slider& s : g_sliders_state.sliders) {
        if (s.id != 0 && s.id == id) {
            *value = (s.position + s.offset) / s.scale;
            return 0;
        }
    }
    return kMsgNoSuchSlider;
}

void slider_layout() {
    // The set counts as finished only after it is shown.
    sliders_show();
    g_sliders_state.control.set_finished = true;
}

void sliders_show() {
    int used = 0;
    // Only records in use count; with none, no window is made.
    for (const Slider& s : g_sliders_state.sliders) used += s.id != 0 ? 1 : 0;
    if (used == 0) return;
    // The handler is installed before the window is created.
    set_control_window_handler(&g_sliders_state.control);
    if (create_control_window() != 0) return;
    platform::UiBackend* ui = graphics_sliders_ui_or_null();
    const int height = used * kPanelHeight;
    WindowRecord& rec = window_record(kControlWindow);
    // Minimum and maximum height are equal, so the height is fixed at one row per slider plus
    // caption and sizing borders, and only the width can change. A window with no stored width
    // starts 400 pixels wide.
    rec.min_height = rec.max_height = height + kCaptionHeight + 2 * kSizingBorder;
    int x = 0, y = 0, w = 0, h = 0;
    get_window_placement(kControlWindow, &x, &y, &w, &h);
    w = w > 0 ? w : 400;
    set_window_placement(kControlWindow, x, y, w, height);
    ui->set_size_limits(kControlWindow, {rec.min_width, rec.min_height},
                        {rec.max_width, rec.max_height});
    // As tall as its sliders and wide enough to move them, placed before it shows: showing
    // keeps it clear of the windows already open where the frame has room, and in front.
    ui->offer_window_rect(
        kControlWindow,
        placement_in_view(kControlWindow, {x, y, x + w, y + rec.min_height}, ui->screen_size()));
    ui->show_window(kControlWindow, true);
    ui->invalidate(kControlWindow);
    update_graphics_flags();
}

void sliders_remove() {
    platform::UiBackend* ui = graphics_sliders_ui_or_null();
    if (ui != nullptr && ui->window_exists(kControlWindow)) ui->show_window(kControlWindow, false);
    for (Slider& s : g_sliders_state.sliders) s = Slider{};
    // A drag in progress ends so the mouse is released once the sliders are gone.
    g_sliders_state.control.end_drag();
    g_sliders_state.control.set_finished = false;
    update_graphics_flags();
}

void sliders_hide() {
    sliders_remove();
}

void slider_scroll(int index, int code, int thumb) {
    // Codes 0 and 1 move a step down or up, and 2 and 3 move a page. Code 4 sets the thumb's final
    // position and code 5 tracks it during a drag. Positions stay within 0 to range.
    if (g_sliders_state.routine_running || index < 0 || index >= kSliderCount) return;
    Slider& s = g_sliders_state.sliders[index];
    if (s.id == 0) return;
    int p = s.position;
    switch (code) {
        case 0:
            p = std::max(p - 1, 0);
            break;
        case 1:
            p = p < s.range ? p + 1 : s.range;
            break;
        case 2:
            p = std::max(p - s.page_step, 0);
            break;
        case 3:
            // Comparing the room left with the page step keeps p + page_step from passing range.
            p = s.range - p < s.page_step ? s.range : p + s.page_step;
            break;
        case 4:
        case 5:
            p = std::clamp(thumb, 0, s.range);
            break;
        default:
            return;
    }
    // Tracking moves run the routine only for live sliders; the final position at release (code 4)
    // always runs it.
    if (code == 5 && s.live == 0) return;
    // An unchanged position runs nothing.
    if (p == s.position) return;
    g_sliders_state.routine_running = true;
    set_slider_routine_running(true);
    const int last_opened = graphwin_last_opened();
    s.position = p;
    const double value = (s.offset + p) / s.scale;
    // Marks are cleared in all nine windows, so afterwards only what this routine marks is
    // repainted.
    for (int n = 1; n <= 9; ++n)
        graphics_record(n).clear_mark = graphics_record(n).repaint_mark = false;
    if (GraphicsWindow* current = graphics_current_record()) {
        // A current window with a negative mark has its drawing deferred and is marked for
        // repainting.
        if (current->mark < 0) {
            set_graphics_deferred(true);
            current->repaint_mark = true;
        }
    }
    const int result = s.routine != nullptr ? s.routine(index, s.id, value) : 0;
    flush_pending_polyline();
    set_slider_routine_running(false);
    repaint_marked_windows();
    // The last-opened graphics window is put back as it was before the routine.
    set_graphwin_last_opened(last_opened);
    set_graphics_deferred(false);
    repaint_control();
    if (result != 0) {
        // Shown once: the drag ends before the message, whose box takes the mouse.
        g_sliders_state.control.end_drag();
        show_error(result);
    }
    // The flag is cleared only after any error message, so scroll calls made before then return at
    // once.
    g_sliders_state.routine_running = false;
}

Rect slider_bar_rect(int index, int client_width) {
    int row = 0;
    // Rows count only the sliders in use before index, so bars pack with no gaps. With a client
    // width of 400, the second used slider's bar runs from x 6 to 298 and from y 66 to 80. The
    // right end is never less than 60.
    for (int i = 0; i < index && i < kSliderCount; ++i)
        row += g_sliders_state.sliders[i].id != 0 ? 1 : 0;
    const int top = row * kPanelHeight + 22;
    return {6, top, std::max(client_width - kValueWidth - 6, 60), top + 14};
}

void ControlHandler::on_paint(int, platform::DeviceContext& dc) {
    const platform::Size size = dc.size();
    const platform::Colour face{212, 208, 200}, dark{64, 64, 64}, text{0, 0, 0};
    dc.fill_rect({0, 0, size.width, size.height}, face);
    dc.set_text_colour(text);
    for (int i = 0; i < kSliderCount; ++i) {
        const Slider& s = g_sliders_state.sliders[i];
        if (s.id == 0) continue;
        const Rect bar = slider_bar_rect(i, size.width);
        dc.text_out({6, bar.top - 20}, s.caption);
        dc.fill_rect(bar, {255, 255, 255});
        dc.set_pen(dark, platform::LineStyle::solid, 1);
        const platform::Point outline[5] = {{bar.left, bar.top},
                                            {bar.right - 1, bar.top},
                                            {bar.right - 1, bar.bottom - 1},
                                            {bar.left, bar.bottom - 1},
                                            {bar.left, bar.top}};
        dc.polyline(outline);
        // The thumb is 10 pixels wide and travels span pixels, so at a position equal to range it
        // ends at the bar's right edge.
        const int span = bar.right - bar.left - 10;
        const int x = bar.left + along_span(span, s.position, s.range);
        dc.fill_rect({x, bar.top + 1, x + 10, bar.bottom - 1}, dark);
        dc.text_out({bar.right + 8, bar.top - 1}, slider_value_text(i));
    }
}

void ControlHandler::on_mouse(int window, const platform::MouseEvent& e) {
    platform::UiBackend* ui = graphics_sliders_ui_or_null();
    if (ui == nullptr) return;
    platform::DeviceContext* dc = ui->device_context(window);
    // Without a device context the width is taken as 400.
    const int width = dc != nullptr ? dc->size().width : 400;
    auto position_at = [&](int i, int x) {
        const Rect bar = slider_bar_rect(i, width);
        const int span = std::max(bar.right - bar.left - 10, 1);
        // This is the reverse mapping: pixels past the bar's start, less half the thumb, scaled by
        // range over span. With a bar from 6 to 298 (span 282) and range 1000, x 147 gives 1000 *
        // 136 / 282 = 482. Results outside 0 to range are clamped by slider_scroll.
        return along_span(g_sliders_state.sliders[i].range, x - bar.left - 5, span);
    };
    if (e.action == platform::MouseAction::move) {
        // Moves only matter while a thumb is held, and they go out as tracking (code 5).
        if (dragging_ >= 0) slider_scroll(dragging_, 5, position_at(dragging_, e.position.x));
        return;
    }
    if (e.action == platform::MouseAction::release) {
        // A release ends the drag with the final position (code 4), then frees the mouse whichever
        // button was released.
        if (dragging_ >= 0) slider_scroll(dragging_, 4, position_at(dragging_, e.position.x));
        dragging_ = -1;
        ui->release_mouse();
        return;
    }
    if (e.button != platform::MouseButton::left) return;
    for (int i = 0; i < kSliderCount; ++i) {
        if (g_sliders_state.sliders[i].id == 0) continue;
        const Rect bar = slider_bar_rect(i, width);
        if (e.position.y < bar.top || e.position.y >= bar.bottom || e.position.x < bar.left ||
            e.position.x >= bar.right) {
            continue;
        }
        const int span = bar.right - bar.left - 10;
        const int thumb = bar.left + along_span(span, g_sliders_state.sliders[i].position,
                                                g_sliders_state.sliders[i].range);
        // A press left of the thumb pages down, a press right of it pages up, and a press on it
        // starts a drag with the mouse captured.
        if (e.position.x < thumb) {
            slider_scroll(i, 2, 0);
        } else if (e.position.x >= thumb + 10) {
            slider_scroll(i, 3, 0);
        } else {
            dragging_ = i;
            ui->capture_mouse(window);
        }
        return;
    }
}

void reset_sliders() {
    // Clears the table, the running flag and the handler's drag and set state; unlike
    // sliders_remove, it leaves the window alone.
    for (Slider& s : g_sliders_state.sliders) s = Slider{};
    g_sliders_state.routine_running = false;
    g_sliders_state.control.reset();
}

namespace {
const platform::StateReset graphics_sliders_state_reset{"graphics/graphics_sliders", reset_sliders,
                                                        platform::ResetLayer::graphics};
}  // namespace
