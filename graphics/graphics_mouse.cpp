/*
 * Turns mouse presses and releases in graphics windows into clicks, double clicks and drags, and
 * runs a blocking wait for one click. A press in the last-opened window captures the mouse and
 * records its point and time in the shared ClickState. The matching release either completes at
 * once or starts a timer for the rest of the double-click interval. A second press within that
 * interval becomes a double click; otherwise the timer's end, through mouse_click_timer, completes
 * the single click. A completed click either zooms about the released point or calls the window's
 * mouse routine with the press and release points in world coordinates.
 */
#include "graphics/graphics_mouse.h"

#include <algorithm>

#include "graphics/draw_primitives.h"
#include "graphics/graphics_commands.h"
#include "graphics/graphics_window.h"
#include "platform/modal_wait.h"
#include "platform/state_reset.h"
#include "runtime/messages.h"

using platform::MouseAction;
using platform::MouseButton;
using platform::Point;

namespace {

// The button of a pending press.
enum PressKind : int { kPressNone = 0, kPressLeft = 1, kPressOther = 3 };  // other: right, middle

// One pending press at a time, shared by the event handler, the timer and the wait command; kind
// is kPressNone when nothing is pending.
struct ClickState {
    int kind = kPressNone;  // PressKind
    int window = 0;
    Point press;
    Point release;
    std::int64_t press_time = 0;
    // True when the release should go to gfx_zoom about the released point rather than to the
    // mouse routine: set for the waiting command and for non-left buttons.
    bool drag = false;
    // Set only while a single-click timer runs; timer_window is the graphics number it was set
    // for.
    bool timer_running = false;
    int timer_window = 0;
    // waiting is set for the length of cmd_graphics_wait_click, and wait_released ends its loop.
    bool waiting = false;
    bool wait_released = false;
    // Whether a prompt waits for a click, asked through the hook installed at start.
    bool (*prompt_waiting)() = nullptr;
} graphics_mouse_g;

platform::UiBackend* ui_or_null() {
    return platform::current_ui();
}

// Graphics numbers count from 1, so graphics 1 maps to kGraphicsFirstWindow.
int window_number(int graphics) {
    return graphics + kGraphicsFirstWindow - 1;
}

// The flag clears even with no UI, so a later press never waits on a timer that cannot fire.
void kill_timer() {
    if (graphics_mouse_g.timer_running) {
        if (platform::UiBackend* ui = ui_or_null())
            ui->kill_timer(window_number(graphics_mouse_g.timer_window), kClickTimer);
    }
    graphics_mouse_g.timer_running = false;
}

// The point as fractions of the whole (unzoomed) picture; false outside the drawing area.
bool view_fractions(const GraphicsWindow& w, Point p, double* fx, double* fy) {
    if (w.width <= 0 || w.height <= 0) return false;
    const PageRect page = graphics_page_rect(w);
    if (page.width <= 0 || page.height <= 0) return false;
    const double x = (p.x - page.left) / page.width;
    const double y = (p.y - page.top) / page.height;
    if (x < 0 || x > 1 || y < 0 || y > 1) return false;
    // zoom is in thousandths, so 1000 shows the whole picture: s is 1, a and b clamp to 0, and the
    // fractions are x and y unchanged. With zoom 2000 and zoom_centre_x 5000, s is 2 and a is 0.5,
    // so a click in the middle (x 0.5) gives fx (0.5 + 0.5) / 2 = 0.5.
    const double s = w.zoom * 0.001;
    const double a = std::clamp(w.zoom_centre_x * s * 0.0001 - 0.5, 0.0, s - 1);
    const double b = std::clamp(w.zoom_centre_y * s * 0.0001 - 0.5, 0.0, s - 1);
    *fx = (a + x) / s;
    *fy = (b + y) / s;
    return true;
}

void complete_click() {
    kill_timer();
    const int n = graphics_mouse_g.window;
    const bool drag = graphics_mouse_g.drag;
    // The press is cleared before any routine runs, so events arriving meanwhile start fresh.
    graphics_mouse_g.kind = kPressNone;
    if (n < 1 || n > 9) return;
    const int old = graphics_current();
    // The routine and the zoom act on the current graphics, so the clicked window is selected for
    // them and the old one is restored at the end.
    if (old != n) graphwin_select(n);
    GraphicsWindow& w = graphics_record(n);
    double fx = 0, fy = 0;
    if (view_fractions(w, graphics_mouse_g.release, &fx, &fy)) {
        if (drag) {
            // The y fraction is turned upward (1 - fy) for gfx_zoom.
            gfx_zoom(1.0, fx, 1 - fy);
        } else if (w.mouse_callback != nullptr && w.has_list() && w.write > 0) {
            // The world points under the pixels, through the mapping in force (zoom included).
            double rx = 0, ry = 0, px = 0, py = 0;
            gfx_device_to_world(graphics_mouse_g.release.x, graphics_mouse_g.release.y, &rx, &ry);
            gfx_device_to_world(graphics_mouse_g.press.x, graphics_mouse_g.press.y, &px, &py);
            // The press point goes first and the release point second; a non-zero result is a
            // message number.
            const int result = w.mouse_callback(px, py, rx, ry);
            if (result != 0) show_error(result);
        }
    }
    if (old != n && old >= 1) graphwin_select(old);
}

void double_click(int n, unsigned modifiers) {
    kill_timer();
    // Clearing the press time and kind leaves no pending click behind the double click.
    graphics_mouse_g.press_time = 0;
    const int kind = graphics_mouse_g.kind;
    graphics_mouse_g.kind = kPressNone;
    const int old = graphics_current();
    if (old != n) graphwin_select(n);
    if (kind == kPressOther) {
        // Shift or Control with a non-left double click halves the zoom factor; otherwise it
        // doubles it.
        const bool out = (modifiers & (platform::modifier_shift | platform::modifier_control)) != 0;
        gfx_zoom(out ? 0.5 : 2.0, -1, -1);
    } else if (kind == kPressLeft) {
        const char* text = graphics_command_text(n);
        // A window with command text runs it on a left double click; a window without passes
        // factor 0 to gfx_zoom.
        if (text != nullptr && text[0] != 0) {
            const int result = run_graphics_window_text(n);
            if (result != 0) show_error(result);
        } else {
            gfx_zoom(0, -1, -1);
        }
    }
    // The old window is restored only if the command left the clicked one current.
    if (old != n && old >= 1 && graphics_current() == n) graphwin_select(old);
}

}  // namespace

void set_prompt_waiting_query(bool (*query)()) {
    graphics_mouse_g.prompt_waiting = query;
}

void mouse_button_event(int n, const platform::MouseEvent& e) {
    // Only graphics 1 to 6 take clicks, and moves are ignored, since a drag is judged only by its
    // press and release.
    if (n < 1 || n > 6 || e.action == MouseAction::move) return;
    platform::UiBackend* ui = ui_or_null();
    if (ui == nullptr) return;
    const int kind = e.button == MouseButton::left   ? kPressLeft
                     : e.button == MouseButton::none ? kPressNone
                                                     : kPressOther;
    if (kind == kPressNone) return;
    // During a wait only the left button counts, and outside a wait a left click yields to a
    // prompt that is waiting for one.
    if (graphics_mouse_g.waiting && kind != kPressLeft) return;
    if (!graphics_mouse_g.waiting && kind == kPressLeft &&
        graphics_mouse_g.prompt_waiting != nullptr && graphics_mouse_g.prompt_waiting())
        return;
    const bool press = e.action == MouseAction::press || e.action == MouseAction::double_click;
    if (press) {
        // A press while the timer runs is a double click when it repeats the button and window.
        // Any other press is dropped, and the first click still completes when the timer fires.
        if (graphics_mouse_g.timer_running) {
            if (kind == graphics_mouse_g.kind && n == graphics_mouse_g.window)
                double_click(n, e.modifiers);
            return;
        }
        // New presses start only in the last-opened graphics window.
        if (n != graphwin_last_opened()) return;
        graphics_mouse_g.press_time = ui->event_time_ms();
        graphics_mouse_g.press = e.position;
        graphics_mouse_g.window = n;
        graphics_mouse_g.kind = graphics_mouse_g.waiting ? kPressLeft : kind;
        ui->capture_mouse(window_number(n));
        ui->set_cursor(platform::UiBackend::Cursor::cross);
        ui->activate_window(window_number(n));
        return;
    }
    // A release of the pending kind.
    if (graphics_mouse_g.kind == kPressNone || kind != graphics_mouse_g.kind ||
        n != graphics_mouse_g.window)
        return;
    graphics_mouse_g.release = e.position;
    graphics_mouse_g.drag = graphics_mouse_g.waiting || graphics_mouse_g.kind == kPressOther;
    ui->release_mouse();
    ui->set_cursor(platform::UiBackend::Cursor::arrow);
    if (graphics_mouse_g.waiting) {
        graphics_mouse_g.wait_released = true;
        complete_click();
        return;
    }
    // This is the time left of the double-click interval, counted from the press. With a 500 ms
    // interval, a press at 1000 and a release at 1200, rest is 300 ms. Under 10 ms, or when the
    // timer cannot be set, the click completes now with no chance of a double click.
    const std::int64_t rest =
        ui->double_click_ms() + graphics_mouse_g.press_time - ui->event_time_ms();
    if (rest >= 10 && ui->set_timer(window_number(n), kClickTimer, static_cast<int>(rest)) == 0) {
        graphics_mouse_g.timer_running = true;
        graphics_mouse_g.timer_window = n;
        return;
    }
    complete_click();
}

void mouse_click_timer(int n) {
    // A timer for another window, or one that arrives after the click completed, is ignored.
    if (!graphics_mouse_g.timer_running || n != graphics_mouse_g.timer_window) return;
    complete_click();
}

int cmd_graphics_wait_click() {
    platform::UiBackend* ui = ui_or_null();
    const int n = graphwin_last_opened();
    // Returns 0 without waiting when there is no UI or the last-opened graphics window is not
    // open.
    if (ui == nullptr || n < 1 || n > 6 || !ui->window_exists(window_number(n))) return 0;
    ui->capture_mouse(window_number(n));
    ui->set_cursor(platform::UiBackend::Cursor::cross);
    graphics_mouse_g.waiting = true;
    graphics_mouse_g.wait_released = false;
    // The modal-wait hook ends the loop the same way a release does.
    platform::modal_wait_begins({platform::ModalWaitKind::pointer_click, {}, [] {
                                     graphics_mouse_g.wait_released = true;
                                 }});
    // The loop ends after the release, or when no click can come any more.
    while (!graphics_mouse_g.wait_released && ui->wait_for_pointer_event()) {
    }
    graphics_mouse_g.waiting = false;
    ui->release_mouse();
    ui->set_cursor(platform::UiBackend::Cursor::arrow);
    return 0;
}

// The prompt hook installed at start stays.
void reset_mouse_tracking() {
    const auto prompt_waiting = graphics_mouse_g.prompt_waiting;
    graphics_mouse_g = ClickState{};
    graphics_mouse_g.prompt_waiting = prompt_waiting;
}

namespace {
// Registers the reset with the graphics layer of state resets.
const platform::StateReset graphics_mouse_state_reset{
    "graphics/graphics_mouse", reset_mouse_tracking, platform::ResetLayer::graphics};
}  // namespace
