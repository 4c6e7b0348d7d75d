/*
 * Holds the backend-independent half of the user interface. It sorts window numbers, and it keeps
 * a recording device context that turns each drawing call into one text line, trimmed so that
 * endless drawing stays bounded. It gives UiBackend working defaults kept in memory: menus, edit
 * panes, scroll bars, window flags, labels, clipboard items and band layout, which a real backend
 * may override, with the rest returning "not supported" or cancelled. It also decides whether a
 * typed line answers a question or goes back to run as a command. Process-wide state (the chosen
 * backend, the command-line listener, the field-value test and the held given-back lines) lives in
 * file-local globals, and main must install the backend before any session uses ui().
 */
#include "platform/ui.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/field_values.h"

namespace platform {

// Only the two text windows count; every other valid number is a graphics window or another kind.
bool is_text_window(int window) {
    return window == kWindowText1 || window == kWindowText2;
}

// Both ends of the graphics range are inclusive.
bool is_graphics_window(int window) {
    return window >= kWindowGraphicsFirst && window <= kWindowGraphicsLast;
}

bool is_valid_window(int window) {
    return window >= 0 && window < kWindowCount;
}

// --- recording device context ----------------------------------------------------------------

namespace {

// Writes the number in decimal, with a minus sign when negative; 16 bytes hold any 32-bit value
// with its sign.
void append_number(std::string& s, std::int32_t v) {
    char buffer[16];
    const int n = std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(v));
    s.append(buffer, static_cast<std::size_t>(n));
}

void append_point(std::string& s, std::int32_t x, std::int32_t y) {
    append_number(s, x);
    s += ',';
    append_number(s, y);
}

// Packs a colour as 0xRRGGBB in one int so a call can store it in its value array, e.g.
// {255,128,0} becomes 0xFF8000.
std::int32_t packed(Colour c) {
    return static_cast<std::int32_t>(c.red) << 16 | static_cast<std::int32_t>(c.green) << 8 |
           static_cast<std::int32_t>(c.blue);
}

// Unpacks a colour packed by packed(), taking the low 8 bits of each channel: 0xFF8000 prints
// "255,128,0".
void append_colour(std::string& s, std::int32_t rgb) {
    append_number(s, rgb >> 16 & 0xff);
    s += ',';
    append_number(s, rgb >> 8 & 0xff);
    s += ',';
    append_number(s, rgb & 0xff);
}

}  // namespace

const char* line_style_name(LineStyle style) {
    switch (style) {
        case LineStyle::solid:
            return "solid";
        case LineStyle::dash:
            return "dash";
        case LineStyle::dot:
            return "dot";
        case LineStyle::dash_dot:
            return "dash_dot";
        case LineStyle::dash_dot_dot:
            return "dash_dot_dot";
        case LineStyle::none:
            return "none";
    }
    // Reached only for a value outside the enumerators, such as one cast from a bad integer.
    return "?";
}

RecordingDeviceContext::RecordingDeviceContext(Size size, TextMetrics metrics)
    : size_(size), metrics_(metrics) {}

// Each value goes into call.v in order; the most any caller passes is six (scroll). first and
// count stay 0 because only point and text calls use the shared pools.
void RecordingDeviceContext::add(Op op, std::initializer_list<std::int32_t> values,
                                 LineStyle style) {
    Call call{op, style, {}, 0, 0};
    std::size_t i = 0;
    for (std::int32_t v : values) call.v[i++] = v;
    calls_.push_back(call);
    keep_recent_calls();
}

// Cut back in chunks, so that a surface drawn without end (a text window that only scrolls)
// keeps its recent calls without moving them at every new one.
void RecordingDeviceContext::keep_recent_calls() {
    // Trims only once the list is a quarter over kKeptCalls, then keeps the newest kKeptCalls. If
    // kKeptCalls were 8, the cut would come at the eleventh call and leave 8.
    if (calls_.size() <= kKeptCalls + kKeptCalls / 4) return;
    std::vector<Call> kept(calls_.end() - static_cast<std::ptrdiff_t>(kKeptCalls), calls_.end());
    std::vector<Point> points;
    std::string texts;
    for (Call& call : kept) {
        // Points and text live in shared pools indexed by first and count, so each kept call's
        // slice is copied into fresh pools and its first is rebased. Without this, the dropped
        // calls' data would stay in the pools for good.
        if (call.op == Op::polyline || call.op == Op::polygon) {
            const auto first = points_.begin() + call.first;
            call.first = static_cast<std::uint32_t>(points.size());
            points.insert(points.end(), first, first + call.count);
        } else if (call.op == Op::text) {
            const std::size_t first = call.first;
            call.first = static_cast<std::uint32_t>(texts.size());
            texts.append(texts_, first, call.count);
        }
    }
    calls_ = std::move(kept);
    points_ = std::move(points);
    texts_ = std::move(texts);
    // The cached record lines were indexed by call position, which has just shifted, so records()
    // must rebuild them from the start.
    lines_.clear();
}

// Stores the points once in points_, and the call keeps only where they start and how many there
// are.
void RecordingDeviceContext::add_points(Op op, std::span<const Point> points) {
    Call call{op,
              LineStyle::solid,
              {},
              static_cast<std::uint32_t>(points_.size()),
              static_cast<std::uint32_t>(points.size())};
    points_.insert(points_.end(), points.begin(), points.end());
    calls_.push_back(call);
    keep_recent_calls();
}

std::string RecordingDeviceContext::call_text(const Call& call) const {
    const std::int32_t* v = call.v;
    std::string s;
    switch (call.op) {
        case Op::pen:
            s = "pen ";
            append_colour(s, v[0]);
            s += ' ';
            s += line_style_name(call.style);
            s += ' ';
            append_number(s, v[1]);
            break;
        case Op::brush:
            s = "brush ";
            append_colour(s, v[0]);
            break;
        case Op::null_brush:
            s = "null_brush";
            break;
        case Op::text_colour:
            s = "text_colour ";
            append_colour(s, v[0]);
            break;
        case Op::move:
            s = "move ";
            append_point(s, v[0], v[1]);
            break;
        case Op::line:
            s = "line ";
            append_point(s, v[0], v[1]);
            s += ' ';
            append_point(s, v[2], v[3]);
            break;
        case Op::polyline:
        case Op::polygon:
            s = call.op == Op::polyline ? "polyline" : "polygon";
            for (std::uint32_t i = 0; i < call.count; ++i) {
                const Point& p = points_[call.first + i];
                s += ' ';
                append_point(s, p.x, p.y);
            }
            break;
        case Op::ellipse:
        case Op::clip:
            s = call.op == Op::ellipse ? "ellipse " : "clip ";
            append_point(s, v[0], v[1]);
            s += ' ';
            append_point(s, v[2], v[3]);
            break;
        case Op::pixel:
            s = "pixel ";
            append_point(s, v[0], v[1]);
            s += ' ';
            append_colour(s, v[2]);
            break;
        case Op::fill:
            s = "fill ";
            append_point(s, v[0], v[1]);
            s += ' ';
            append_point(s, v[2], v[3]);
            s += ' ';
            append_colour(s, v[4]);
            break;
        case Op::text:
            s = "text ";
            append_point(s, v[0], v[1]);
            s += " \"";
            s.append(texts_, call.first, call.count);
            s += '"';
            break;
        case Op::clip_none:
            s = "clip none";
            break;
        case Op::scroll:
            s = "scroll ";
            append_point(s, v[0], v[1]);
            s += ' ';
            append_point(s, v[2], v[3]);
            s += ' ';
            append_point(s, v[4], v[5]);
            break;
    }
    return s;
}

// Converts only the calls added since the last request and keeps the lines cached. After a trim or
// a clear the cache is empty, so every kept call is converted again. The returned reference
// changes with the next drawing call.
const std::vector<std::string>& RecordingDeviceContext::records() const {
    lines_.reserve(calls_.size());
    for (std::size_t i = lines_.size(); i < calls_.size(); ++i)
        lines_.push_back(call_text(calls_[i]));
    return lines_;
}

// Empties all three pools and the cache together, because any call's first index points into a
// pool.
void RecordingDeviceContext::clear_records() {
    calls_.clear();
    points_.clear();
    texts_.clear();
    lines_.clear();
}

void RecordingDeviceContext::set_pen(Colour colour, LineStyle style, int width) {
    add(Op::pen, {packed(colour), width}, style);
}

void RecordingDeviceContext::set_brush(Colour colour) {
    add(Op::brush, {packed(colour)});
}

void RecordingDeviceContext::set_null_brush() {
    add(Op::null_brush, {});
}

void RecordingDeviceContext::set_text_colour(Colour colour) {
    add(Op::text_colour, {packed(colour)});
}

// current_ is the pen position that the next line_to starts from; polyline and polygon leave it
// alone.
void RecordingDeviceContext::move_to(Point p) {
    add(Op::move, {p.x, p.y});
    current_ = p;
}

// Records both ends, so a line's text stands alone without the move before it.
void RecordingDeviceContext::line_to(Point p) {
    add(Op::line, {current_.x, current_.y, p.x, p.y});
    current_ = p;
}

void RecordingDeviceContext::polyline(std::span<const Point> points) {
    add_points(Op::polyline, points);
}

void RecordingDeviceContext::polygon(std::span<const Point> points) {
    add_points(Op::polygon, points);
}

void RecordingDeviceContext::ellipse(Rect bounds) {
    add(Op::ellipse, {bounds.left, bounds.top, bounds.right, bounds.bottom});
}

void RecordingDeviceContext::set_pixel(Point p, Colour colour) {
    add(Op::pixel, {p.x, p.y, packed(colour)});
}

// clipped_ is set by set_clip_rect and cleared by clear_clip; a fill made while a clip is set
// never clears the records.
void RecordingDeviceContext::fill_rect(Rect r, Colour colour) {
    // A fill of the whole unclipped surface wipes what was drawn: only what is on the surface
    // now is kept, so that a window drawn page after page does not keep every page.
    if (!clipped_ && r.left <= 0 && r.top <= 0 && r.right >= size_.width &&
        r.bottom >= size_.height) {
        clear_records();
    }
    // The fill itself is recorded after any clear, so it becomes the first call of what is kept.
    add(Op::fill, {r.left, r.top, r.right, r.bottom, packed(colour)});
}

// Only x and y are set in v. The string goes into texts_ and the call keeps its start and length
// there.
void RecordingDeviceContext::text_out(Point p, std::string_view text) {
    Call call{Op::text,
              LineStyle::solid,
              {p.x, p.y},
              static_cast<std::uint32_t>(texts_.size()),
              static_cast<std::uint32_t>(text.size())};
    texts_.append(text);
    calls_.push_back(call);
    keep_recent_calls();
}

// A fixed-pitch estimate from the metrics given at construction: with an average width of 7, "abc"
// is 21 pixels wide.
int RecordingDeviceContext::text_width(std::string_view text) const {
    return static_cast<int>(text.size()) * metrics_.average_width;
}

void RecordingDeviceContext::set_clip_rect(Rect r) {
    clipped_ = true;
    add(Op::clip, {r.left, r.top, r.right, r.bottom});
}

void RecordingDeviceContext::clear_clip() {
    clipped_ = false;
    add(Op::clip_none, {});
}

void RecordingDeviceContext::scroll_pixels(Rect band, int dx, int dy) {
    add(Op::scroll, {band.left, band.top, band.right, band.bottom, dx, dy});
}

// On the base class, scrolling does nothing, so a context that cannot move pixels leaves the
// caller to redraw.
void DeviceContext::scroll_pixels(Rect, int, int) {}

// --- window handler defaults -----------------------------------------------------------------

void WindowHandler::on_paint(int, DeviceContext&) {}
void WindowHandler::on_size(int, Size) {}
void WindowHandler::on_move(int, Point) {}
void WindowHandler::on_activate(int, bool) {}
// By default every close request is granted.
bool WindowHandler::on_close_request(int) {
    return true;
}
void WindowHandler::on_key(int, const KeyEvent&) {}
void WindowHandler::on_mouse(int, const MouseEvent&) {}
void WindowHandler::on_scroll(int, const ScrollEvent&) {}
void WindowHandler::on_command(int, int) {}
void WindowHandler::on_timer(int, int) {}

// --- message boxes ---------------------------------------------------------------------------

std::vector<MessageAnswer> message_answers(MessageButtons buttons) {
    // Each list is in the order the buttons show, and none is ever empty, which
    // default_message_answer relies on for front().
    switch (buttons) {
        case MessageButtons::ok:
            return {MessageAnswer::ok};
        case MessageButtons::ok_cancel:
            return {MessageAnswer::ok, MessageAnswer::cancel};
        case MessageButtons::yes_no:
            return {MessageAnswer::yes, MessageAnswer::no};
        case MessageButtons::yes_no_cancel:
            return {MessageAnswer::yes, MessageAnswer::no, MessageAnswer::cancel};
        case MessageButtons::retry_cancel:
            return {MessageAnswer::retry, MessageAnswer::cancel};
    }
    return {MessageAnswer::ok};
}

// Returns the requested default only when that button exists; otherwise the first button answers.
// yes_no with a default of cancel gives yes.
MessageAnswer default_message_answer(const MessageBoxRequest& request) {
    const std::vector<MessageAnswer> answers = message_answers(request.buttons);
    for (MessageAnswer a : answers) {
        if (a == request.default_answer) return a;
    }
    return answers.front();
}

const char* message_answer_name(MessageAnswer answer) {
    switch (answer) {
        case MessageAnswer::none:
            return "none";
        case MessageAnswer::ok:
            return "OK";
        case MessageAnswer::cancel:
            return "Cancel";
        case MessageAnswer::yes:
            return "Yes";
        case MessageAnswer::no:
            return "No";
        case MessageAnswer::retry:
            return "Retry";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

// --- backend choice --------------------------------------------------------------------------

namespace {

// A variable set to an empty string counts as unset.
bool is_set(const char* value) {
    return value != nullptr && value[0] != '\0';
}

// The backend the program runs on, chosen by main before any session, and the listener it
// tells of command-line edits.
struct UiChoice {
    // current is null until set_current_ui runs, and ui() needs it set.
    UiBackend* current = nullptr;
    CommandLineListener command_line_listener = nullptr;
};

UiChoice g_ui;

}  // namespace

// The checks run in order, and an earlier one decides. Without Qt the UI is always the console,
// and TAVO_UI forces the console only with the exact value "console". With no display variable and
// no Qt platform, the console is chosen even when TAVO_UI is "qt".
UiKind choose_ui_kind(const char* tavo_ui, const char* display, const char* wayland_display,
                      const char* qt_platform, bool have_qt) {
    if (!have_qt) return UiKind::console;
    if (is_set(tavo_ui) && std::strcmp(tavo_ui, "console") == 0) return UiKind::console;
    if (!is_set(display) && !is_set(wayland_display) && !is_set(qt_platform)) {
        return UiKind::console;
    }
    return UiKind::qt;
}

UiKind choose_ui_kind_from_environment(bool have_qt) {
    return choose_ui_kind(std::getenv("TAVO_UI"), std::getenv("DISPLAY"),
                          std::getenv("WAYLAND_DISPLAY"), std::getenv("QT_QPA_PLATFORM"), have_qt);
}

void set_current_ui(UiBackend* backend) {
    g_ui.current = backend;
}

UiBackend* current_ui() {
    return g_ui.current;
}

// Dereferences the installed backend without checking, so it must only be used after
// set_current_ui.
UiBackend& ui() {
    return *g_ui.current;
}

namespace {

// The cast to unsigned char keeps std::isspace defined for bytes above 127.
bool is_blank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view ui_without_blanks(std::string_view line) {
    while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
    return line;
}

// The text is a number, whole ("1.5", "-2e3").
bool is_number(const std::string& text) {
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return !text.empty() && end != nullptr && *end == '\0';
}

// A name with a folder or an extension: "DIR/A.txt", "open.len", "/tmp/x".
bool names_a_file(std::string_view name) {
    for (const char c : name) {
        if (is_blank(c) || c == '"' || c == '\'' || c == ';' || c == '{' || c == '}') return false;
    }
    if (name.find_first_of("/\\") != std::string_view::npos) return true;
    const std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && dot + 1 < name.size();
}

// Signs of a statement that a file's name hardly holds: an assignment, a call, an element, a
// comparison ("a=1.5", "print(1.5)", "rd[1]=50.5", "x=a/2").
bool holds_statement_signs(std::string_view name) {
    // Any one of these characters is enough, even inside a real file name such as "a+b.txt";
    // is_no_answer then lets is_command_line decide.
    return name.find_first_of("=()[]<>!&|*+?^~%,") != std::string_view::npos;
}

}  // namespace

namespace {

// A line that is one text in double quotes as the command line reads one (an escaped quote or
// backslash is itself), blanks and a comment after it aside: true with the text in *text.
bool read_quoted_text(std::string_view line, std::string* text) {
    const std::string_view t = ui_without_blanks(line);
    if (t.empty() || t.front() != '"') return false;
    std::string inner;
    std::size_t i = 1;
    for (; i < t.size() && t[i] != '"'; ++i) {
        if (t[i] == '\\' && i + 1 < t.size() && (t[i + 1] == '"' || t[i + 1] == '\\')) ++i;
        inner += t[i];
    }
    // The loop ran out without finding a closing quote.
    if (i >= t.size()) return false;
    const std::string_view rest = ui_without_blanks(t.substr(i + 1));
    // Only a comment may follow the closing quote; anything else makes the line more than one
    // text.
    if (!rest.empty() && rest.rfind("//", 0) != 0 && rest.rfind("/*", 0) != 0) return false;
    *text = std::move(inner);
    return true;
}

}  // namespace

namespace {

// The line before a comment that begins it or follows a blank ("nm // c" is nm), without the
// blanks around it. A "//" inside a word is a path's ("W//x"), not a comment.
std::string_view before_comment(std::string_view line) {
    const std::string_view t = ui_without_blanks(line);
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i] == '/' && (t[i + 1] == '/' || t[i + 1] == '*') && (i == 0 || is_blank(t[i - 1])))
            return ui_without_blanks(t.substr(0, i));
    }
    return t;
}

// A blank line, or one empty text in quotes: nothing in it to run.
bool holds_nothing(std::string_view line) {
    // A quoted text with only blanks inside is not empty and so is not "nothing".
    std::string text;
    return ui_without_blanks(line).empty() || (read_quoted_text(line, &text) && text.empty());
}

// END alone leaves what is open innermost: typed at a question, the question, and not also the
// sheet, tool or lens block it was asked in, which the next END leaves.
bool leaves_the_question(std::string_view line) {
    // Matches end, End or END with only blanks around it, and no comment after it.
    const std::string_view word = ui_without_blanks(line);
    return word.size() == 3 && std::toupper(static_cast<unsigned char>(word[0])) == 'E' &&
           std::toupper(static_cast<unsigned char>(word[1])) == 'N' &&
           std::toupper(static_cast<unsigned char>(word[2])) == 'D';
}

}  // namespace

// A wholly quoted line gives its unescaped content; any other line gives the part before a
// comment, with blanks trimmed.
std::string typed_name(std::string_view line) {
    std::string text;
    if (read_quoted_text(line, &text)) return text;
    return std::string(before_comment(line));
}

// A line with a quote that does not parse as one whole quoted text, such as "a" "b" or ex"it.
bool holds_stray_quote(std::string_view line) {
    std::string text;
    return line.find('"') != std::string_view::npos && !read_quoted_text(line, &text);
}

// Finds a '*' or '?' given alone, bare or quoted, with an optional comment after it. "* // all"
// gives '*', "*x" gives '\0', and a quoted "?" gives '?' by way of typed_name.
char answer_sign(std::string_view line) {
    const std::string_view t = ui_without_blanks(line);
    if (t.empty() || (t.front() != '*' && t.front() != '?')) {
        const std::string name = typed_name(line);
        return name == "*" || name == "?" ? name.front() : '\0';
    }
    const std::string_view rest = ui_without_blanks(t.substr(1));
    if (!rest.empty() && rest.rfind("//", 0) != 0 && rest.rfind("/*", 0) != 0) return '\0';
    return t.front();
}

// The checks run in order, and the first that matches decides. text is the trimmed line and name
// the typed name.
bool UiBackend::is_no_answer(std::string_view line) const {
    const std::string_view text = ui_without_blanks(line);
    const std::string name = typed_name(line);
    if (name.empty()) return true;
    // A quote that is not one whole quoted text ("one" "two", "ex"it", "cm2" ; print "X") is
    // no name nor text: the line goes back to run as the command line it is, or to say what is
    // wrong with it, and never becomes a file name that holds quotes.
    if (holds_stray_quote(line)) return true;
    // A comment is checked before the folder: "// a comment" is no path at the root.
    if (text.rfind("//", 0) == 0 || text.rfind("/*", 0) == 0) return true;
    // END alone is the way out of every level, whatever the level's own commands make of the
    // word (in a lens block it is the block's END, which the command language alone does not
    // name), so it is never an answer: it leaves the question (give_back_unanswered).
    if (leaves_the_question(line)) return true;
    // A number answers a question of any text (a slope, a glass's index, a file "42").
    if (is_number(name)) return false;
    // A line that is wholly one quoted text is the text it quotes, whatever it would be
    // unquoted: quotes are the only way to give a name that is also a command's ("exit",
    // "plr") or a text that reads as a statement ("a = 7"). Quoted blanks are a text too.
    if (line.find('"') != std::string_view::npos) return false;
    // A name with a folder or an extension is a name ("open.len" compiles as a command line),
    // unless it is a statement that runs ("a=1.5", "print(1.5)").
    if (names_a_file(name) && (!holds_statement_signs(name) || !is_command_line(line)))
        return false;
    // Whatever is left answers only if it is not a command line, so a bare word such as "exit"
    // depends on is_command_line.
    return is_command_line(line);
}

namespace {
// Null while no FieldsTakeValues scope is open, and then field_takes_value is always false.
FieldValueTest g_field_value_test = nullptr;
}  // namespace

// Installs the new test and keeps the one it replaced. Nested scopes therefore behave as a stack,
// as long as they end in reverse order.
FieldsTakeValues::FieldsTakeValues(FieldValueTest test)
    : outer_(std::exchange(g_field_value_test, test)) {}

FieldsTakeValues::~FieldsTakeValues() {
    g_field_value_test = outer_;
}

bool field_takes_value(std::string_view line) {
    return g_field_value_test != nullptr && g_field_value_test(line);
}

namespace {
// The lines given back while a hold lasts, in the order they came, and how many holds are open.
struct HeldLines {
    // Counts nested GivenBackLinesHeld scopes; lines are only released when the outermost one
    // ends.
    int holds = 0;
    std::vector<std::string> lines;
};
HeldLines g_held;
}  // namespace

GivenBackLinesHeld::GivenBackLinesHeld() {
    ++g_held.holds;
}

GivenBackLinesHeld::~GivenBackLinesHeld() {
    // Inner scopes end without releasing anything. The lines are taken out before the backend
    // check, so with no backend they are dropped.
    if (--g_held.holds > 0) return;
    std::vector<std::string> lines = std::exchange(g_held.lines, {});
    UiBackend* ui = current_ui();
    if (ui == nullptr) return;
    // Each goes to the front of the input: the last one first, so that the first runs first.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) ui->give_back_line(*line);
}

// A line longer than kTypedLineLimit is dropped, and END is dropped too, because it has already
// done its work by leaving the question.
void give_back_unanswered(std::string_view line, UiBackend* ui) {
    // A blank line, or an empty name in quotes, has nothing in it to run; a comment alone runs
    // as the comment it is.
    if (ui == nullptr || holds_nothing(line) || leaves_the_question(line) ||
        line.size() > kTypedLineLimit)
        return;
    // While a hold is open, lines are queued in arrival order and given back when the outermost
    // hold ends.
    if (g_held.holds > 0) {
        g_held.lines.emplace_back(line);
        return;
    }
    ui->give_back_line(std::string(line));
}

// Returns true when the user is typing, so the question is asked again. When answers come from a
// script, or there is no backend, the refused line goes back to the input and the question ends.
bool ask_again_after(std::string_view refused_line, UiBackend* ui) {
    if (ui != nullptr && !ui->answers_from_script()) return true;
    give_back_unanswered(refused_line, ui);
    return false;
}

// --- defaults of the optional backend services -----------------------------------------------

int UiBackend::add_tool_button(int, const ToolButton&) {
    return kUiBadWindow;
}
int UiBackend::clear_tool_strip(int) {
    return kUiBadWindow;
}
int UiBackend::remove_tool_button(int, int) {
    return kUiBadWindow;
}
int UiBackend::enable_tool_button(int, int, bool) {
    return kUiBadWindow;
}
bool UiBackend::tool_button_enabled(int, int) const {
    return false;
}

// The classic grey scheme, which the toolbar pictures are drawn in.
Colour UiBackend::system_colour(SystemColour which) const {
    switch (which) {
        case SystemColour::button_text:
            return {0, 0, 0};
        case SystemColour::button_shadow:
            return {128, 128, 128};
        case SystemColour::button_face:
            return {192, 192, 192};
        case SystemColour::button_highlight:
            return {255, 255, 255};
    }
    return {};
}

void UiBackend::show_choice_list(const std::vector<std::string>&, int,
                                 const std::vector<std::string>&) {}
void UiBackend::hide_choice_list() {}
void UiBackend::set_command_history(const std::vector<std::string>&) {}

// Values are kept per pair of window and bar, and only for windows that exist.
int UiBackend::set_scroll_info(int window, ScrollBar bar, const ScrollInfo& info) {
    if (!window_exists(window)) return kUiBadWindow;
    scroll_infos_[{window, static_cast<int>(bar)}] = info;
    return 0;
}

ScrollInfo UiBackend::scroll_info(int window, ScrollBar bar) const {
    const auto it = scroll_infos_.find({window, static_cast<int>(bar)});
    // A bar never set reads as a default-constructed ScrollInfo.
    return it != scroll_infos_.end() ? it->second : ScrollInfo{};
}

// --- menus ------------------------------------------------------------------------------------

int UiBackend::create_menu() {
    // Handles come from an increasing counter and are never reused by this object. operator[]
    // creates the empty entry list.
    const int handle = next_menu_++;
    menus_[handle];
    return handle;
}

int UiBackend::append_menu_command(int menu, int id, std::string_view label) {
    const auto it = menus_.find(menu);
    if (it == menus_.end()) return kUiBadArgument;
    MenuEntry entry;
    entry.kind = MenuEntry::Kind::command;
    entry.id = id;
    entry.label = label;
    it->second.push_back(entry);
    notify_menu(menu);
    return 0;
}

int UiBackend::append_menu_popup(int menu, int popup, std::string_view label) {
    const auto it = menus_.find(menu);
    // A menu cannot hold itself as its own popup, and both handles must be live.
    if (it == menus_.end() || menus_.count(popup) == 0 || popup == menu) return kUiBadArgument;
    MenuEntry entry;
    entry.kind = MenuEntry::Kind::popup;
    entry.popup = popup;
    entry.label = label;
    it->second.push_back(entry);
    notify_menu(menu);
    return 0;
}

int UiBackend::append_menu_separator(int menu) {
    const auto it = menus_.find(menu);
    if (it == menus_.end()) return kUiBadArgument;
    MenuEntry entry;
    entry.kind = MenuEntry::Kind::separator;
    it->second.push_back(entry);
    notify_menu(menu);
    return 0;
}

int UiBackend::destroy_menu(int menu) {
    const auto it = menus_.find(menu);
    if (it == menus_.end()) return kUiBadArgument;
    // The entries are copied before the erase, because the recursive calls below look up and erase
    // other map elements. Popups are destroyed depth-first, and any window showing this menu as
    // its bar drops to no bar (0).
    const std::vector<MenuEntry> entries = it->second;
    menus_.erase(it);
    for (const MenuEntry& e : entries) {
        if (e.kind == MenuEntry::Kind::popup) destroy_menu(e.popup);
    }
    for (auto& [window, bar] : menu_bars_) {
        if (bar == menu) {
            bar = 0;
            menu_bar_changed(window);
        }
    }
    return 0;
}

int UiBackend::truncate_menu(int menu, int count) {
    const auto it = menus_.find(menu);
    if (it == menus_.end() || count < 0) return kUiBadArgument;
    // A count at or past the current size changes nothing and sends no notice.
    if (static_cast<std::size_t>(count) >= it->second.size()) return 0;
    // With five entries and a count of 2, entries 2 to 4 are removed, and any popup among them is
    // destroyed with its own submenus.
    const std::vector<MenuEntry> dropped(it->second.begin() + count, it->second.end());
    it->second.resize(static_cast<std::size_t>(count));
    for (const MenuEntry& e : dropped) {
        if (e.kind == MenuEntry::Kind::popup) destroy_menu(e.popup);
    }
    notify_menu(menu);
    return 0;
}

int UiBackend::set_menu_bar(int window, int menu) {
    // A menu of 0 removes the window's bar.
    if (!window_exists(window) || (menu != 0 && menus_.count(menu) == 0)) return kUiBadArgument;
    menu_bars_[window] = menu;
    menu_bar_changed(window);
    return 0;
}

int UiBackend::menu_bar(int window) const {
    const auto it = menu_bars_.find(window);
    return it != menu_bars_.end() ? it->second : 0;
}

const std::vector<MenuEntry>* UiBackend::menu_entries(int menu) const {
    const auto it = menus_.find(menu);
    return it != menus_.end() ? &it->second : nullptr;
}

// Searches this menu's commands first and then each popup in order, depth-first, so the first
// match wins. When an id occurs twice, an entry nearer the top hides a deeper one.
MenuEntry* UiBackend::find_command_entry(int menu, int id) {
    const auto it = menus_.find(menu);
    if (it == menus_.end()) return nullptr;
    for (MenuEntry& e : it->second) {
        if (e.kind == MenuEntry::Kind::command && e.id == id) return &e;
    }
    for (MenuEntry& e : it->second) {
        if (e.kind != MenuEntry::Kind::popup) continue;
        if (MenuEntry* found = find_command_entry(e.popup, id)) return found;
    }
    return nullptr;
}

const MenuEntry* UiBackend::find_menu_command(int menu, int id) const {
    // Shares the search with the non-const version; the result is returned only as a const
    // pointer.
    return const_cast<UiBackend*>(this)->find_command_entry(menu, id);
}

int UiBackend::enable_menu_command(int menu, int id, bool enabled) {
    MenuEntry* e = find_command_entry(menu, id);
    if (e == nullptr) return kUiBadArgument;
    // Notifies only on a real change, and names the top menu even when the entry sits inside one
    // of its popups.
    if (e->enabled != enabled) {
        e->enabled = enabled;
        notify_menu(menu);
    }
    return 0;
}

// With popup set, id is a popup's handle and only direct entries of menu are searched. If the
// popup appears twice, the last entry found is the one changed.
int UiBackend::check_menu_entry(int menu, int id, bool checked, bool popup) {
    MenuEntry* e = nullptr;
    if (!popup) {
        e = find_command_entry(menu, id);
    } else if (const auto it = menus_.find(menu); it != menus_.end()) {
        for (MenuEntry& entry : it->second) {
            if (entry.kind == MenuEntry::Kind::popup && entry.popup == id) e = &entry;
        }
    }
    if (e == nullptr) return kUiBadArgument;
    if (e->checked != checked) {
        e->checked = checked;
        notify_menu(menu);
    }
    return 0;
}

// The pane is kept only in memory; the second argument is ignored here.
int UiBackend::create_edit_pane(int window, int) {
    if (!window_exists(window)) return kUiBadWindow;
    edit_panes_[window];
    return 0;
}

bool UiBackend::has_edit_pane(int window) const {
    return window_exists(window) && edit_panes_.count(window) != 0;
}

// Loading a text starts fresh: caret at 0, no undo, not modified and scrolled to the top.
int UiBackend::set_edit_text(int window, std::string_view text) {
    if (!has_edit_pane(window)) return kUiBadWindow;
    EditPane& pane = edit_panes_[window];
    pane.text = text;
    pane.start = pane.end = 0;
    pane.can_undo = false;
    pane.modified = false;
    pane.top_line = 0;
    return 0;
}

// Moves the caret to the new end but keeps the undo state and the modified flag.
int UiBackend::append_edit_text(int window, std::string_view text) {
    if (!has_edit_pane(window)) return kUiBadWindow;
    EditPane& pane = edit_panes_[window];
    pane.text += text;
    pane.start = pane.end = static_cast<int>(pane.text.size());
    return 0;
}

std::string UiBackend::edit_text(int window) const {
    const auto it = edit_panes_.find(window);
    return it != edit_panes_.end() ? it->second.text : std::string();
}

int UiBackend::set_edit_selection(int window, int start, int end) {
    if (!has_edit_pane(window)) return kUiBadWindow;
    EditPane& pane = edit_panes_[window];
    const int size = static_cast<int>(pane.text.size());
    // Orders and clamps the ends, so (10, 3) on a five-byte text becomes (3, 5).
    pane.start = std::clamp(std::min(start, end), 0, size);
    pane.end = std::clamp(std::max(start, end), 0, size);
    return 0;
}

std::pair<int, int> UiBackend::edit_selection(int window) const {
    const auto it = edit_panes_.find(window);
    return it != edit_panes_.end() ? std::pair{it->second.start, it->second.end} : std::pair{0, 0};
}

bool UiBackend::edit_can_undo(int window) const {
    const auto it = edit_panes_.find(window);
    return it != edit_panes_.end() && it->second.can_undo;
}

int UiBackend::replace_edit_selection(int window, std::string_view text) {
    if (!has_edit_pane(window)) return kUiBadWindow;
    EditPane& pane = edit_panes_[window];
    // The whole text before the edit becomes the one undo level, and the caret ends just after the
    // inserted text.
    pane.undo_text = pane.text;
    pane.text.replace(static_cast<std::size_t>(pane.start),
                      static_cast<std::size_t>(pane.end - pane.start), text);
    pane.start = pane.end = pane.start + static_cast<int>(text.size());
    pane.can_undo = true;
    pane.modified = true;
    return 0;
}

// One level, as a plain edit control has: undoing twice restores the edit.
int UiBackend::edit_undo(int window) {
    if (!has_edit_pane(window)) return kUiBadWindow;
    EditPane& pane = edit_panes_[window];
    if (!pane.can_undo) return kUiBadArgument;
    // Swapping rather than copying is what lets a second undo bring the edit back. The caret goes
    // to 0 because old offsets may not fit the other text.
    std::swap(pane.text, pane.undo_text);
    pane.start = pane.end = 0;
    pane.modified = true;
    return 0;
}

int UiBackend::set_edit_top_line(int window, int line) {
    if (!has_edit_pane(window)) return kUiBadWindow;
    edit_panes_[window].top_line = std::max(line, 0);
    return 0;
}

int UiBackend::edit_top_line(int window) const {
    const auto it = edit_panes_.find(window);
    return it != edit_panes_.end() ? it->second.top_line : 0;
}

int UiBackend::set_edit_modified(int window, bool modified) {
    if (!has_edit_pane(window)) return kUiBadWindow;
    edit_panes_[window].modified = modified;
    return 0;
}

bool UiBackend::edit_modified(int window) const {
    const auto it = edit_panes_.find(window);
    return it != edit_panes_.end() && it->second.modified;
}

void UiBackend::focus_edit_pane(int) {}

DialogResult UiBackend::text_fields_dialog(TextFieldsDialog&) {
    return DialogResult::cancelled;
}

// Checks only that the window exists, and stores no limits.
int UiBackend::set_size_limits(int window, Size, Size) {
    return window_exists(window) ? 0 : kUiBadWindow;
}

int UiBackend::set_system_menu_items(const std::vector<MenuEntry>& items) {
    system_items_ = items;
    return 0;
}

DialogResult UiBackend::page_setup_dialog(const std::string&, PageSetup&) {
    return DialogResult::cancelled;
}

int UiBackend::open_print_cancel_box(std::string_view, std::string_view) {
    return 0;
}

void UiBackend::set_print_cancel_text(std::string_view) {}

bool UiBackend::print_cancel_requested() {
    return false;
}

void UiBackend::close_print_cancel_box() {}

void UiBackend::arrange_icons() {}
void UiBackend::tile_windows() {}
void UiBackend::cascade_windows(std::span<const Size>) {}
std::string UiBackend::shown_title(int) const {
    return {};
}

int UiBackend::create_tool_strip(int, int) {
    return kUiBadWindow;
}
int UiBackend::tool_strip_height(int) const {
    return 0;
}
// A backend that cannot offer printing a selection always reports the whole document.
std::unique_ptr<PrintJob> UiBackend::start_print_offering_selection(const PrintRequest& request,
                                                                    DialogResult* result,
                                                                    bool* selection_only) {
    if (selection_only != nullptr) *selection_only = false;
    return start_print(request, result);
}

void UiBackend::set_choice_list_size(Size) {}

// Every negative index is stored as -1, meaning no selection.
void UiBackend::select_choice_item(int index) {
    choice_selection_ = index < 0 ? -1 : index;
}

int UiBackend::track_popup_menu(int, int, Point, bool, PopupMenuEnd*) {
    return 0;
}

// Notifies even when the label did not change.
int UiBackend::set_menu_command_label(int menu, int id, std::string_view label) {
    MenuEntry* e = find_command_entry(menu, id);
    if (e == nullptr) return kUiBadArgument;
    e->label = label;
    notify_menu(menu);
    return 0;
}

// Works by position, counting separators and popups, which a search by command id cannot reach.
int UiBackend::enable_menu_position(int menu, int position, bool enabled) {
    const auto it = menus_.find(menu);
    if (it == menus_.end() || position < 0 || position >= static_cast<int>(it->second.size())) {
        return kUiBadArgument;
    }
    MenuEntry& e = it->second[static_cast<std::size_t>(position)];
    if (e.enabled != enabled) {
        e.enabled = enabled;
        notify_menu(menu);
    }
    return 0;
}

void UiBackend::menu_bar_changed(int) {}

// The menu argument is not used: any change may be part of a shown bar, since popups nest, so each
// window with a non-zero bar is told.
void UiBackend::notify_menu(int) {
    // A change anywhere may concern a shown bar: every window with a bar hears of it.
    for (const auto& [window, bar] : menu_bars_) {
        if (bar != 0) menu_bar_changed(window);
    }
}

// With no printing support, the caller sees a failed dialog and no job.
std::unique_ptr<PrintJob> UiBackend::start_print(const PrintRequest&, DialogResult* result) {
    if (result != nullptr) *result = DialogResult::failed;
    return nullptr;
}

int UiBackend::listen_for_text(const std::string&, ExternalTextHandler) {
    return kUiBadWindow;
}

int UiBackend::open_about(const SplashPicture&, std::string_view, Point) {
    return kUiBadWindow;
}

DialogResult UiBackend::file_dialog(FileDialogRequest&) {
    return DialogResult::cancelled;
}

DialogResult UiBackend::font_dialog(const std::string&, FontDescription&) {
    return DialogResult::cancelled;
}

int UiBackend::set_window_maximised(int window, bool maximised) {
    if (!window_exists(window)) return kUiBadWindow;
    maximised_[window] = maximised;
    return 0;
}

bool UiBackend::window_maximised(int window) const {
    const auto it = maximised_.find(window);
    return it != maximised_.end() && it->second;
}

int UiBackend::set_close_enabled(int window, bool enabled) {
    if (!window_exists(window)) return kUiBadWindow;
    // Stored as "disabled", so a window never set reads as able to close.
    close_disabled_[window] = !enabled;
    return 0;
}

bool UiBackend::close_enabled(int window) const {
    const auto it = close_disabled_.find(window);
    return it == close_disabled_.end() || !it->second;
}

int UiBackend::set_window_rect(int window, Rect) {
    return window_exists(window) ? 0 : kUiBadWindow;
}
// By default the size hint is ignored and the outer rectangle is applied as it is.
int UiBackend::offer_window_rect(int window, Rect outer, Size) {
    return set_window_rect(window, outer);
}

Rect UiBackend::window_rect(int) const {
    return {};
}
Size UiBackend::screen_size() const {
    // A fixed size used when the backend cannot measure the screen.
    return {1024, 768};
}
Size UiBackend::mdi_client_size() const {
    return {};
}

int UiBackend::open_splash(SplashPicture) {
    return kUiBadWindow;
}
void UiBackend::close_splash() {}
bool UiBackend::splash_open() const {
    return false;
}

std::int64_t UiBackend::event_time_ms() const {
    return static_cast<std::int64_t>(tick_count_ms());
}
// Only one window holds the mouse at a time, and -1 means none does.
int UiBackend::capture_mouse(int window) {
    if (!window_exists(window)) return kUiBadWindow;
    mouse_capture_ = window;
    return 0;
}
void UiBackend::release_mouse() {
    mouse_capture_ = -1;
}
int UiBackend::set_clipboard_items(std::vector<ClipboardItem> items) {
    clipboard_items_ = std::move(items);
    return 0;
}

std::unique_ptr<DeviceContext> UiBackend::create_offscreen(Size) {
    return nullptr;
}

int UiBackend::copy_offscreen(int, Point, DeviceContext&) {
    return kUiBadArgument;
}

int UiBackend::grab_window(int, bool, SplashPicture&) {
    return kUiBadWindow;
}

int UiBackend::set_window_label(int window, std::string_view text) {
    // The frame window never takes a label.
    if (!window_exists(window) || window == kWindowFrame) return kUiBadWindow;
    window_labels_[window] = std::string(text);
    return 0;
}

std::string UiBackend::window_label(int window) const {
    const auto it = window_labels_.find(window);
    return it != window_labels_.end() ? it->second : std::string();
}

UiBackend::PrinterCapabilities UiBackend::printer_capabilities(const PrintJob& job) const {
    PrinterCapabilities caps;
    caps.dots_per_inch = job.dots_per_inch();
    const Size page = job.page_size();
    // A square page counts as portrait.
    caps.landscape = page.width > page.height;
    return caps;
}

int UiBackend::copy_picture(int window, Point at, const SplashPicture& picture) {
    // Pixels are row-major, and their count must be exactly width times height. A 3x2 picture
    // needs 6 pixels.
    if (picture.width < 0 || picture.height < 0 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height) {
        return kUiBadArgument;
    }
    DeviceContext* dc = device_context(window);
    if (dc == nullptr) return kUiBadWindow;
    const Size size = dc->size();
    // Clips pixel by pixel to the context's size. A 2x2 picture at (-1, 0) draws only its right
    // column, at x 0.
    for (int y = 0; y < picture.height; ++y) {
        const int py = at.y + y;
        if (py < 0 || py >= size.height) continue;
        for (int x = 0; x < picture.width; ++x) {
            const int px = at.x + x;
            if (px < 0 || px >= size.width) continue;
            dc->set_pixel({px, py},
                          picture.pixels[static_cast<std::size_t>(y) * picture.width + x]);
        }
    }
    return 0;
}

}  // namespace platform

namespace platform {

// Names are matched without regard to case, so "Text" and "TEXT" share an id. The first new name
// gets 0xC000 and the next 0xC001, and ids last for the whole process. An empty name gets 0.
int register_clipboard_format(std::string_view name) {
    static std::vector<std::string> names;
    if (name.empty()) return 0;
    auto same = [&](const std::string& known) {
        if (known.size() != name.size()) return false;
        for (std::size_t i = 0; i < known.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(known[i])) !=
                std::tolower(static_cast<unsigned char>(name[i]))) {
                return false;
            }
        }
        return true;
    };
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (same(names[i])) return 0xC000 + static_cast<int>(i);
    }
    names.emplace_back(name);
    return 0xC000 + static_cast<int>(names.size() - 1);
}

int UiBackend::set_command_line_selection(int start, int end) {
    const int length = static_cast<int>(command_line_text().size());
    // Clamps each end into the current text but leaves them in the order given, unlike
    // set_edit_selection.
    start = start < 0 ? 0 : (start > length ? length : start);
    end = end < 0 ? 0 : (end > length ? length : end);
    command_line_selection_ = {start, end};
    return 0;
}

std::pair<int, int> UiBackend::command_line_selection() const {
    // Clamps again on reading, because the text may have shrunk since it was set. A selection set
    // as (0, 4) on four characters reads as (0, 2) once the text is two characters long.
    const int length = static_cast<int>(command_line_text().size());
    auto clamp = [length](int v) { return v < 0 ? 0 : (v > length ? length : v); };
    return {clamp(command_line_selection_.first), clamp(command_line_selection_.second)};
}

bool UiBackend::clipboard_data(std::string_view mime_type, std::vector<std::uint8_t>& bytes) const {
    // The first item whose MIME type matches exactly wins, and its bytes are copied out.
    for (const ClipboardItem& item : clipboard_items_) {
        if (item.mime_type == mime_type) {
            bytes = item.bytes;
            return true;
        }
    }
    return false;
}

void set_command_line_listener(CommandLineListener listener) {
    g_ui.command_line_listener = listener;
}

void notify_command_line_edited() {
    // Does nothing until a listener is installed.
    if (g_ui.command_line_listener != nullptr) g_ui.command_line_listener();
}

}  // namespace platform

// --- panes inside a numbered window ----------------------------------------------------------

namespace platform {

int UiBackend::create_pane(int, int, bool, WindowHandler*) {
    return kUiBadWindow;
}

int UiBackend::pane_window(int pane) const {
    // Panes are numbered from kPaneFirst, and any number that is not a pane gives -1.
    return is_pane(pane) ? pane_windows_[static_cast<std::size_t>(pane - kPaneFirst)] : -1;
}

// Each size is clamped into the space left for it, so the bands never overlap or pass the client
// area. With a client of 800x600, a top of 400, a side pane 200 wide, a label of 20 and a strip of
// 30, the bands are surface {0,0,600,380}, label {0,380,600,400}, side {600,0,800,400}, strip
// {0,400,800,430} and bottom {0,430,800,600}.
UiBackend::BandRects UiBackend::band_rects(Size client, const BandLayout& layout) {
    const int width = std::max(client.width, 0);
    const int height = std::max(client.height, 0);
    const int top = std::clamp(layout.top_height, 0, height);
    // A negative side_pane means no side pane, and its width then counts as 0.
    const int side = layout.side_pane >= 0 ? std::clamp(layout.side_width, 0, width) : 0;
    const int left = width - side;
    const int label = std::clamp(layout.label_height, 0, top);
    const int strip = std::clamp(layout.strip_height, 0, height - top);
    BandRects r;
    r.surface = {0, 0, left, top - label};
    r.label = {0, top - label, left, top};
    r.side = {left, 0, width, top};
    r.strip = {0, top, width, top + strip};
    r.bottom = {0, top + strip, width, height};
    return r;
}

int UiBackend::set_band_layout(int, const BandLayout&) {
    return kUiBadWindow;
}

}  // namespace platform
