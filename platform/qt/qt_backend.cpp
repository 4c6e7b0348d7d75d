#include "platform/qt/qt_backend.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QImage>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "platform/field_values.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "platform/paths.h"
#include "platform/qt/qt_drawing.h"
#include "platform/qt/qt_help.h"
#include "platform/qt/qt_modal.h"
#include "platform/qt/qt_placement.h"
#include "platform/qt/qt_printing.h"
#include "platform/text_file.h"

namespace platform {

namespace {

using qt::DrawingSurface;
// No window of the table: the one placed is a question.
constexpr int kNoWindow = -1;

// The command line holds this many characters.
constexpr int kCommandLineLimit = 256;

QString to_qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A title with the place where Qt shows the modified mark.
QString with_modified_mark(const QString& title) {
    return title.contains("[*]") ? title : title + "[*]";
}

// Windows whose surface shows lines of a text area, with the area's scroll bars beside it.
bool has_scroll_bars(int window) {
    return is_text_window(window) || window == kWindowSpreadsheet || window == kWindowList;
}

ScrollAction to_scroll_action(int action, bool* known) {
    *known = true;
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            return ScrollAction::line_up;
        case QAbstractSlider::SliderSingleStepAdd:
            return ScrollAction::line_down;
        case QAbstractSlider::SliderPageStepSub:
            return ScrollAction::page_up;
        case QAbstractSlider::SliderPageStepAdd:
            return ScrollAction::page_down;
        case QAbstractSlider::SliderToMinimum:
            return ScrollAction::top;
        case QAbstractSlider::SliderToMaximum:
            return ScrollAction::bottom;
        case QAbstractSlider::SliderMove:
            return ScrollAction::track;
        default:
            *known = false;
            return ScrollAction::line_down;
    }
}

// The control window (the sliders) is an MDI child like the graphics windows it steers: a
// window owned by the frame would stay above it and cover its toolbar and the children.
bool is_popup_window(int window) {
    return window == kWindowList || window == kWindowEdit || window == kWindowGraphicsText;
}

class QtBackend;

// A text as lines no wider than width in the font's measure: broken at blanks, a word wider than
// width at its characters, the text's own line breaks kept; at most max_lines lines, the last cut
// short with an ellipsis when more would follow.
QStringList lines_within(const QString& text, const QFontMetrics& metrics, int width,
                         int max_lines) {
    width = std::max(width, metrics.horizontalAdvance(u'W') * 4);
    QString flat = text;
    flat.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    flat.replace(u'\r', u'\n');
    QStringList out;
    const auto fits = [&](const QString& s) { return metrics.horizontalAdvance(s) <= width; };
    for (const QString& paragraph : flat.split(u'\n')) {
        QString line;
        for (QString word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            const QString joined = line.isEmpty() ? word : line + u' ' + word;
            if (fits(joined)) {
                line = joined;
                continue;
            }
            if (!line.isEmpty()) out << line;
            while (!fits(word)) {
                qsizetype cut = word.size() - 1;
                while (cut > 1 && !fits(word.left(cut))) --cut;
                out << word.left(cut);
                word = word.mid(cut);
            }
            line = word;
        }
        out << line;
    }
    while (out.size() > 1 && out.back().isEmpty()) out.removeLast();
    if (max_lines >= 1 && out.size() > max_lines) {
        out.resize(max_lines);
        QString& last = out.back();
        const QString ellipsis(QChar(0x2026));
        while (!last.isEmpty() && !fits(last + ellipsis)) last.chop(1);
        last += ellipsis;
    }
    return out;
}

// The status field. A message can be longer than the frame is wide; the field must never ask the
// frame for room for it (the frame would grow past the screen and stay grown), so it takes the
// width the command bar leaves, draws what does not fit cut short with an ellipsis and gives the
// whole message as its tooltip. A message of several lines (a refusal: where, then why) is drawn
// on the field's one line, its lines joined by a blank: drawn as lines, all but the first would
// fall below the bar, and the reason with them. The tooltip shows the message in lines as wide
// as the screen leaves room for, so that the whole of it lies on the screen, where the tip of a
// long line would run off its edge.
class StatusField : public QLabel {
public:
    explicit StatusField(QWidget* parent) : QLabel(" ", parent) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(0);
        setTextFormat(Qt::PlainText);
        setWordWrap(false);
    }

    // The message as it was given, line breaks and all.
    const QString& message() const { return message_; }

    void show_text(const QString& text) {
        message_ = text;
        setText(one_line(text));
        refresh_tip();
        update();
    }

    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override { return {0, QLabel::sizeHint().height()}; }

    bool is_cut_short() const {
        return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
    }

    // The lines joined by one blank, the blanks at each break and the empty lines dropped.
    static QString one_line(QString text) {
        text.replace(u'\r', u'\n');
        if (!text.contains(u'\n')) return text;
        QString joined;
        for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
            if (line.trimmed().isEmpty()) continue;
            if (joined.isEmpty()) {
                joined = line;
                continue;
            }
            while (joined.endsWith(u' ') || joined.endsWith(u'\t')) joined.chop(1);
            joined += u' ' + line.trimmed();
        }
        return joined;
    }

    // The tooltip's text for a tip shown at global point at: the message in lines that the
    // screen there holds, tip frame and all.
    QString tip_text(const QPoint& at) const {
        const QScreen* screen = QGuiApplication::screenAt(at);
        if (screen == nullptr) screen = this->screen();
        if (screen == nullptr) return message_;
        const QRect room = screen->availableGeometry();
        const QFontMetrics metrics(QToolTip::font());
        // The tip's frame and margins on each side, with a little air to the screen's edge.
        const int frame = style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this);
        const int reserve = 2 * (frame + 1 + metrics.horizontalAdvance(u'W'));
        const int max_lines = std::max(1, (room.height() - reserve) / metrics.lineSpacing());
        const QStringList lines =
            lines_within(message_, metrics, room.width() - reserve, max_lines);
        const QString joined = lines.join(u'\n');
        if (!Qt::mightBeRichText(joined)) return joined;
        // Read as plain text, line for line, never wrapped again.
        QStringList escaped;
        for (const QString& line : lines) escaped << line.toHtmlEscaped();
        return "<p style='white-space:pre'>" + escaped.join("<br>") + "</p>";
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::ToolTip) return QLabel::event(e);
        const auto* help = static_cast<QHelpEvent*>(e);
        if (!is_cut_short()) {
            QToolTip::hideText();
            e->ignore();
            return true;
        }
        QToolTip::showText(help->globalPos(), tip_text(help->globalPos()), this, rect());
        return true;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
        style()->drawItemText(&painter, area, int(alignment()) | Qt::TextSingleLine, palette(),
                              isEnabled(), shown, foregroundRole());
    }

    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        refresh_tip();
    }

private:
    void refresh_tip() { setToolTip(is_cut_short() ? message_ : QString()); }

    QString message_ = " ";
};

// The strip across the top of a child window: buttons at their own places (a negative place
// counts from the right edge), a highlight line along the top and a shadow line along the
// bottom.
class ToolStrip : public QWidget {
public:
    explicit ToolStrip(int height) {
        setObjectName("tavo_strip");
        setFixedHeight(height);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
    }
    void add(QToolButton* button, int x) {
        places_.push_back({button, x});
        place(places_.back());
    }
    void clear() {
        for (const Place& p : places_) delete p.button;
        places_.clear();
    }
    void remove(QToolButton* button) {
        std::erase_if(places_, [button](const Place& p) { return p.button == button; });
        delete button;
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        for (const Place& p : places_) place(p);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(0, 0, width() - 1, 0);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    }

private:
    struct Place {
        QToolButton* button;
        int x;
    };
    void place(const Place& p) {
        const QSize size = p.button->size();
        const int x = p.x < 0 ? width() + p.x : p.x;
        p.button->move(x, std::max(0, (height() - size.height()) / 2));
    }
    std::vector<Place> places_;
};

// A window's client area in bands: each part stands where band_rects puts it, again at every
// resize.
class BandBox : public QWidget {
public:
    explicit BandBox(const UiBackend::BandLayout& layout) : layout_(layout) {
        setObjectName("tavo_bands");
    }
    void set_layout(const UiBackend::BandLayout& layout) {
        layout_ = layout;
        place();
    }
    QWidget* surface = nullptr;
    QWidget* label = nullptr;
    QWidget* side = nullptr;
    QWidget* strip = nullptr;
    QWidget* bottom = nullptr;
    void place() {
        const UiBackend::BandRects r = UiBackend::band_rects({width(), height()}, layout_);
        const auto put = [](QWidget* w, const Rect& rect) {
            if (w != nullptr) {
                w->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
            }
        };
        put(surface, r.surface);
        put(label, r.label);
        put(side, r.side);
        put(strip, r.strip);
        put(bottom, r.bottom);
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    UiBackend::BandLayout layout_;
};

// The picture of a tool button: its pixels, on the light grey of a button where it has none.
QIcon tool_icon(const ToolButton& button) {
    QImage image(std::max(button.width, 1), std::max(button.height, 1), QImage::Format_RGB32);
    image.fill(Qt::lightGray);
    for (int y = 0; y < button.height; ++y) {
        for (int x = 0; x < button.width; ++x) {
            const Colour c = button.pixels[static_cast<std::size_t>(y) * button.width + x];
            image.setPixel(x, y, qRgb(c.red, c.green, c.blue));
        }
    }
    return QIcon(QPixmap::fromImage(image));
}

// Sees every event of the application: close and move requests of our windows go to their
// handlers, and while the Escape poll runs, key input is swallowed.
class EventFilter : public QObject {
public:
    explicit EventFilter(QtBackend& backend) : backend_(backend) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QtBackend& backend_;
};

class QtBackend : public UiBackend {
public:
    QtBackend(int& argc, char** argv);
    ~QtBackend() override;

    const char* name() const override { return "qt"; }

    int create_frame(std::string_view title, WindowHandler* handler) override;
    void set_frame_title(std::string_view title) override;
    int create_window(int window, std::string_view title, WindowHandler* handler) override;
    int destroy_window(int window) override;
    bool window_exists(int window) const override;
    int show_window(int window, bool visible) override;
    bool window_visible(int window) const override;
    int set_window_title(int window, std::string_view title) override;
    int activate_window(int window) override;
    std::string shown_title(int window) const override;
    int active_window() const override { return active_; }

    DeviceContext* device_context(int window) override;
    int invalidate(int window) override;

    int add_text_line(int window, std::string_view line) override;
    int clear_text(int window) override;

    void set_status_text(std::string_view text) override;
    std::string status_text() const override;

    bool take_command_line(std::string& line) override;
    // A line typed at a question in the command box that was no answer to it runs next.
    void give_back_line(std::string line) override { entered_lines_.push_front(std::move(line)); }
    void set_command_line_text(std::string_view text) override;
    std::string command_line_text() const override;
    int set_command_line_selection(int start, int end) override;
    std::pair<int, int> command_line_selection() const override;
    bool clipboard_data(std::string_view mime_type,
                        std::vector<std::uint8_t>& bytes) const override;
    bool input_ended() const override { return false; }

    MessageAnswer message_box(const MessageBoxRequest& request) override;
    void beep() override { QApplication::beep(); }

    int set_timer(int window, int timer_id, int interval_ms) override;
    int kill_timer(int window, int timer_id) override;

    bool process_one_event(bool wait) override;
    bool poll_escape() override;
    void update_now() override;

    void set_clipboard_text(std::string_view text) override;
    int set_clipboard_items(std::vector<ClipboardItem> items) override;
    std::string clipboard_text() const override;

    void menu_bar_changed(int window) override;
    int listen_for_text(const std::string& path, ExternalTextHandler on_text) override;
    int set_close_enabled(int window, bool enabled) override;
    int set_scroll_info(int window, ScrollBar bar, const ScrollInfo& info) override;
    int set_window_maximised(int window, bool maximised) override;
    int open_about(const SplashPicture& picture, std::string_view text, Point at) override;
    bool about_open() const override { return about_ != nullptr; }
    bool show_help_page(const std::string& path, const std::string& anchor) override {
        return qt::show_help_browser(frame_, path, anchor);
    }
    void close_about();
    std::unique_ptr<PrintJob> start_print(const PrintRequest& request,
                                          DialogResult* result) override {
        return qt::start_qt_print(request, frame_, result);
    }
    std::unique_ptr<PrintJob> start_print_offering_selection(const PrintRequest& request,
                                                             DialogResult* result,
                                                             bool* selection_only) override {
        return qt::start_qt_print(request, frame_, result, selection_only);
    }
    DialogResult file_dialog(FileDialogRequest& request) override;
    DialogResult font_dialog(const std::string& caption, FontDescription& font) override;

    bool frame_closed() const override { return frame_closed_; }
    void close_frame() override;

    // The frame's strip is a QToolBar of tool buttons named "tavo_tool_<id>"; a child window's
    // is a ToolStrip ("tavo_strip_<window>") of buttons "tavo_tool_<window>_<id>".
    int add_tool_button(int window, const ToolButton& button) override;
    int clear_tool_strip(int window) override;
    int remove_tool_button(int window, int id) override;
    int enable_tool_button(int window, int id, bool enabled) override;
    bool tool_button_enabled(int window, int id) const override;
    int create_tool_strip(int window, int height) override;
    int tool_strip_height(int window) const override;
    Colour system_colour(SystemColour which) const override;

    void show_choice_list(const std::vector<std::string>& items, int selected,
                          const std::vector<std::string>& numbers) override;
    void hide_choice_list() override;
    void set_choice_list_size(Size client) override;
    void select_choice_item(int index) override;
    int selected_choice_item() const override {
        return choice_list_ != nullptr ? choice_list_->currentRow() : -1;
    }
    int track_popup_menu(int menu, int window, Point at, bool right_button,
                         PopupMenuEnd* end) override;

    int create_edit_pane(int window, int tab_columns) override;
    bool has_edit_pane(int window) const override {
        return window_exists(window) && slots_[window].editor != nullptr;
    }
    int set_edit_text(int window, std::string_view text) override;
    int append_edit_text(int window, std::string_view text) override;
    std::string edit_text(int window) const override;
    int set_edit_selection(int window, int start, int end) override;
    std::pair<int, int> edit_selection(int window) const override;
    bool edit_can_undo(int window) const override;
    int replace_edit_selection(int window, std::string_view text) override;
    int edit_undo(int window) override;
    int set_edit_top_line(int window, int line) override;
    int edit_top_line(int window) const override;
    int set_edit_modified(int window, bool modified) override;
    bool edit_modified(int window) const override;
    void focus_edit_pane(int window) override;
    DialogResult text_fields_dialog(TextFieldsDialog& dialog) override;
    int set_size_limits(int window, Size minimum, Size maximum) override;
    int set_system_menu_items(const std::vector<MenuEntry>& items) override;
    DialogResult page_setup_dialog(const std::string& caption, PageSetup& setup) override {
        return qt::page_setup_dialog(caption, setup, frame_);
    }
    int open_print_cancel_box(std::string_view title, std::string_view text) override;
    void set_print_cancel_text(std::string_view text) override;
    bool print_cancel_requested() override;
    void close_print_cancel_box() override;
    void arrange_icons() override;
    void tile_windows() override;
    void cascade_windows(std::span<const Size> least) override;
    void set_command_history(const std::vector<std::string>& newest_first) override;

    int set_window_rect(int window, Rect outer) override;
    int offer_window_rect(int window, Rect outer, Size least = {}) override;
    void shown_anew(int window) override;
    Rect window_rect(int window) const override;
    Rect normal_window_rect(int window) const override;
    Size screen_size() const override;
    Size mdi_client_size() const override;

    // A top-level label named "tavo_splash".
    int open_splash(SplashPicture picture) override;
    void close_splash() override;
    bool splash_open() const override { return splash_ != nullptr; }

    // From the event filter: true when the event was taken.
    bool filter(QObject* watched, QEvent* event);

    // --- pictures drawn off-screen, cursor shapes and mouse capture -------------------------
    int copy_picture(int window, Point at, const SplashPicture& picture) override;
    std::unique_ptr<DeviceContext> create_offscreen(Size size) override;
    int copy_offscreen(int window, Point at, DeviceContext& picture) override;
    int grab_window(int window, bool whole, SplashPicture& picture) override;
    // The vertical box of a child window's content, made on first use.
    QVBoxLayout* child_box(int window);
    int set_window_label(int window, std::string_view text) override;
    int create_pane(int window, int pane, bool vertical_bar, WindowHandler* handler) override;
    int set_band_layout(int window, const BandLayout& layout) override;
    std::map<int, QVBoxLayout*> child_boxes_;
    std::map<int, QLabel*> child_labels_;
    PrinterCapabilities printer_capabilities(const PrintJob& job) const override {
        PrinterCapabilities caps = UiBackend::printer_capabilities(job);
        qt::describe_qt_printer(job, caps);
        return caps;
    }
    // The shape is the application's override cursor, so it holds over every window until
    // the arrow is asked for again.
    void set_cursor(Cursor cursor) override;
    // The drawing surface grabs the pointer: every mouse event goes to it until released.
    int capture_mouse(int window) override;
    void release_mouse() override;

private:
    // One row of the window table: the widgets of window n and its handler.
    struct Slot {
        QWidget* outer = nullptr;      // frame, MDI sub-window or owned popup
        QMdiSubWindow* sub = nullptr;  // MDI children only
        DrawingSurface* surface = nullptr;
        QScrollBar* bars[2] = {nullptr, nullptr};  // horizontal, vertical
        QPlainTextEdit* editor = nullptr;          // the edit window's editor
        QMenuBar* menu_bar = nullptr;              // popups with a menu of their own
        WindowHandler* handler = nullptr;
        ToolStrip* strip = nullptr;  // child windows with a strip
        std::map<int, QToolButton*> strip_buttons;
        // An MDI child's last place while neither minimised nor maximised: Qt keeps the one it
        // restores to to itself.
        QRect normal;
        // The program gave the window a place, or it has been in view: else the place it has is
        // the one the window area chose when it was made, with other windows in sight.
        bool placed = false;
        // The place it has was asked for (set_window_rect with a place, the window dragged by
        // the user): it stays. Any other (the area's, one the program offered or chose by the
        // rule) is the program's choice, made again when the window comes back into view on
        // another's title bar or controls or under a window in front.
        bool asked = false;
        // The least outer size the program makes the window to place it clear of the others'
        // title bars and controls (empty: it keeps its size), given with the place it offered.
        QSize least;
    };

    int add_strip_button(int window, const ToolButton& button);
    int window_of(const QObject* object) const;
    void activate_next_child(int hidden);
    // The numbered window a widget lies in (the frame for none).
    int window_holding(const QWidget* widget) const;
    void request_close(int window);
    void fill_qmenu(QMenu* target, int window, int menu);
    void sub_window_activated(QMdiSubWindow* sub);
    void command_line_entered();
    void keys_to_command_line_after_click(int window, const MouseEvent& e);
    // Where place_inside_area left a window: where it was, moved up from below the area's
    // bottom alone, moved into the area otherwise, or moved in from a place wholly beyond it.
    enum class Fit { kept, raised, moved, from_beyond };
    Fit place_inside_area(int window);
    bool lies_on_others(int window) const;
    bool hides_a_handle(int window) const;
    void came_into_view(int window);
    void note_normal_place(const QObject* watched);
    void note_moved_by_user(const QObject* watched);
    int handle_height(int window) const;
    // `question`, when given, is the question being placed (window is then kNoWindow).
    std::vector<qt::Neighbour> windows_in_sight(int window, bool on_screen,
                                                const QWidget* question = nullptr) const;
    std::vector<QRect> scroll_bars_of(int n, const QPoint& origin) const;
    void place_among_others(int window, bool near_its_place);
    // The screen's part of the frame's window area, where a window of its own is placed.
    QRect room_on_screen() const;
    // A question the program waits on: a modal dialog or message box of its own, or the box
    // that cancels printing.
    bool is_question(const QObject* object) const;
    void place_question(QWidget* box);
    void keep_sliders_in_front();
    bool recall_history(const QKeyEvent& key);

    std::unique_ptr<QApplication> own_app_;
    std::unique_ptr<EventFilter> filter_;
    std::array<Slot, kWindowCount + kPaneCount> slots_;
    std::map<int, class BandBox*> band_boxes_;
    QMainWindow* frame_ = nullptr;  // owned by frame_owner_
    std::unique_ptr<QMainWindow> frame_owner_;
    QMdiArea* mdi_ = nullptr;
    QComboBox* command_line_ = nullptr;
    int history_position_ = -1;  // the drop-down entry Up and Down last recalled; -1 none
    StatusField* status_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    std::map<int, QToolButton*> tool_buttons_;
    QWidget* choice_window_ = nullptr;  // owned by the frame
    QListWidget* choice_list_ = nullptr;
    bool filling_choices_ = false;
    bool choice_list_coming_ = false;  // shown, its place to be chosen once it has its size
    QWidget* cancel_box_ = nullptr;    // top-level while a document prints
    QLabel* cancel_text_ = nullptr;
    bool cancel_pressed_ = false;
    void add_system_items(int window);
    QLabel* splash_ = nullptr;  // top-level, owned here
    QLabel* about_ = nullptr;   // top-level, owned here
    std::unique_ptr<QLocalServer> text_server_;
    std::deque<std::string> entered_lines_;
    std::map<std::pair<int, int>, QTimer*> timers_;
    // Menus a menu bar no longer shows, deleted when no event is being handled (one of them may
    // be the menu whose command is running), and how deep the handling of events is now.
    std::vector<QPointer<QMenu>> retired_menus_;
    int event_depth_ = 0;
    std::string clipboard_;
    int active_ = -1;
    bool frame_closed_ = false;
    bool polling_escape_ = false;
    bool escape_seen_ = false;
};

bool EventFilter::eventFilter(QObject* watched, QEvent* event) {
    return backend_.filter(watched, event) || QObject::eventFilter(watched, event);
}

QtBackend::QtBackend(int& argc, char** argv) {
    if (QApplication::instance() == nullptr) own_app_ = std::make_unique<QApplication>(argc, argv);
    force_c_numeric_locale();
    QApplication::setQuitOnLastWindowClosed(false);
    filter_ = std::make_unique<EventFilter>(*this);
    qApp->installEventFilter(filter_.get());
}

QtBackend::~QtBackend() {
    qApp->removeEventFilter(filter_.get());
    // Windows closed from their own events (the splash, About) were left to the event loop to
    // delete; no loop may run after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete splash_;
    delete about_;
    delete cancel_box_;
    for (auto& [key, timer] : timers_) delete timer;
    // Children of the frame go with it; owned popups are deleted first.
    for (int n = kWindowCount - 1; n > 0; --n) {
        if (slots_[n].outer != nullptr && slots_[n].sub == nullptr) delete slots_[n].outer;
    }
    frame_owner_.reset();
}

// --- window table ----------------------------------------------------------------------------

int QtBackend::window_of(const QObject* object) const {
    for (int n = 0; n < kWindowCount; ++n) {
        if (slots_[n].outer != nullptr && slots_[n].outer == object) return n;
    }
    return -1;
}

int QtBackend::window_holding(const QWidget* widget) const {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        if (const int window = window_of(widget); window >= 0) return window;
    }
    return kWindowFrame;
}

int QtBackend::create_frame(std::string_view title, WindowHandler* handler) {
    if (frame_ != nullptr) return kUiWindowExists;
    frame_owner_ = std::make_unique<QMainWindow>();
    frame_ = frame_owner_.get();
    frame_->setObjectName("tavo_window_0");
    frame_->setWindowTitle(to_qstring(title));

    auto* central = new QWidget(frame_);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The command bar: the command-line combo box and the status field.
    auto* bar = new QWidget(central);
    auto* bar_layout = new QHBoxLayout(bar);
    bar_layout->setContentsMargins(2, 2, 2, 2);
    command_line_ = new QComboBox(bar);
    command_line_->setObjectName("tavo_command_line");
    command_line_->setEditable(true);
    // Entered lines are the program's to keep; the box does not collect them itself.
    command_line_->setInsertPolicy(QComboBox::NoInsert);
    // Nor does it complete a line from them as it is typed: Return would take the completion
    // and "a = 7" would not run, or run as an earlier "a = 777".
    command_line_->setCompleter(nullptr);
    command_line_->lineEdit()->setMaxLength(kCommandLineLimit);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    command_line_->setFont(fixed);
    command_line_->setMinimumContentsLength(32);
    QObject::connect(command_line_->lineEdit(), &QLineEdit::returnPressed,
                     [this] { command_line_entered(); });
    QObject::connect(command_line_->lineEdit(), &QLineEdit::textEdited,
                     [](const QString&) { notify_command_line_edited(); });
    QObject::connect(command_line_->lineEdit(), &QLineEdit::cursorPositionChanged,
                     [](int, int) { notify_command_line_edited(); });
    status_ = new StatusField(bar);
    status_->setObjectName("tavo_status");
    bar_layout->addWidget(command_line_);
    bar_layout->addWidget(status_, 1);
    layout->addWidget(bar);

    mdi_ = new QMdiArea(central);
    mdi_->setObjectName("tavo_mdi");
    // A window the program opens or brings forward comes up at its own place and size, also
    // while the user has one maximised: given the whole area, a sheet or the sliders' strip
    // kept to its size would leave the area drawn behind it, and windows placed for a layout
    // (the slider design's) would lose it.
    mdi_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    QObject::connect(mdi_, &QMdiArea::subWindowActivated,
                     [this](QMdiSubWindow* sub) { sub_window_activated(sub); });
    layout->addWidget(mdi_, 1);
    frame_->setCentralWidget(central);
    // Without a stored placement the frame fills the screen's work area: 640 x 350 has no room
    // for the bars and a text window.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        frame_->setGeometry(screen->availableGeometry());
    } else {
        frame_->resize(640, 350);
    }

    slots_[kWindowFrame] = Slot{};
    slots_[kWindowFrame].outer = frame_;
    slots_[kWindowFrame].handler = handler;
    frame_closed_ = false;
    frame_->show();
    command_line_->setFocus();
    return 0;
}

void QtBackend::set_frame_title(std::string_view title) {
    if (frame_ != nullptr) frame_->setWindowTitle(to_qstring(title));
}

int QtBackend::create_window(int window, std::string_view title, WindowHandler* handler) {
    if (!is_valid_window(window) || window == kWindowFrame) return kUiBadWindow;
    if (frame_ == nullptr) return kUiNoFrame;
    if (slots_[window].outer != nullptr) return kUiWindowExists;

    Slot slot;
    slot.handler = handler;
    QWidget* content = nullptr;
    {
        qt::SurfaceEvents events;
        events.resized = [this, window](Size size) {
            if (WindowHandler* h = slots_[window].handler) h->on_size(window, size);
        };
        events.repaint = [this, window](DeviceContext& dc) {
            if (WindowHandler* h = slots_[window].handler) h->on_paint(window, dc);
        };
        events.key = [this, window](const KeyEvent& e) {
            if (WindowHandler* h = slots_[window].handler) h->on_key(window, e);
        };
        events.mouse = [this, window](const MouseEvent& e) {
            if (WindowHandler* h = slots_[window].handler) h->on_mouse(window, e);
            keys_to_command_line_after_click(window, e);
        };
        if (has_scroll_bars(window)) {
            // Three lines a notch, as the window's own bar would scroll them.
            events.wheel = [this, window](int notches) {
                WindowHandler* h = slots_[window].handler;
                ScrollEvent e;
                e.bar = ScrollBar::vertical;
                e.action = notches > 0 ? ScrollAction::line_up : ScrollAction::line_down;
                for (int k = 0; h != nullptr && k < 3 * std::abs(notches); ++k) {
                    h->on_scroll(window, e);
                }
            };
        }
        slot.surface = new DrawingSurface(std::move(events), nullptr);
        // A surface only shows (lines, cells, a picture, the sliders, moved by the mouse):
        // showing its window or a click on it leaves the keys to the command line.
        slot.surface->setFocusPolicy(Qt::NoFocus);
        content = slot.surface;
    }
    content->setObjectName(QString("tavo_surface_%1").arg(window));
    if (has_scroll_bars(window)) {
        // The surface with the window's own bars at its right and bottom edges.
        auto* box = new QWidget;
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        grid->addWidget(content, 0, 0);
        for (int b = 0; b < 2; ++b) {
            const ScrollBar which = b == 0 ? ScrollBar::horizontal : ScrollBar::vertical;
            auto* bar = new QScrollBar(b == 0 ? Qt::Horizontal : Qt::Vertical, box);
            bar->setObjectName(QString(b == 0 ? "tavo_hscroll_%1" : "tavo_vscroll_%1").arg(window));
            bar->setRange(0, 0);
            QObject::connect(bar, &QAbstractSlider::actionTriggered,
                             [this, window, which, bar](int a) {
                                 bool known = false;
                                 ScrollEvent e;
                                 e.bar = which;
                                 e.action = to_scroll_action(a, &known);
                                 e.position = bar->sliderPosition();
                                 WindowHandler* h = slots_[window].handler;
                                 if (known && h != nullptr) h->on_scroll(window, e);
                             });
            if (b == 0) {
                grid->addWidget(bar, 1, 0);
            } else {
                grid->addWidget(bar, 0, 1);
            }
            slot.bars[b] = bar;
        }
        content = box;
    }

    if (is_popup_window(window)) {
        // Owned by the frame: stays above it, outside the MDI area. It comes into view without
        // the keyboard, which stays with the command line until the user clicks into it.
        auto* popup = new QWidget(frame_, Qt::Tool);
        popup->setAttribute(Qt::WA_ShowWithoutActivating);
        auto* layout = new QVBoxLayout(popup);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        popup->resize(200, 150);
        slot.outer = popup;
    } else {
        slot.sub = new QMdiSubWindow;
        slot.sub->setAttribute(Qt::WA_DeleteOnClose, false);
        slot.sub->setWidget(content);
        mdi_->addSubWindow(slot.sub);
        slot.sub->resize(480, 360);
        slot.outer = slot.sub;
    }
    slot.outer->setObjectName(QString("tavo_window_%1").arg(window));
    slot.outer->setWindowTitle(to_qstring(title));
    slots_[window] = slot;
    add_system_items(window);
    // A window of its own shows when the program shows it: shown and hidden again at once, the
    // window system would report the first place late and undo a placement made meanwhile.
    if (slot.sub != nullptr) slot.outer->show();
    return 0;
}

int QtBackend::destroy_window(int window) {
    if (!window_exists(window) || window == kWindowFrame || is_pane(window)) return kUiBadWindow;
    // Its panes are children of its widgets and go with them.
    for (int pane = kPaneFirst; pane < kPaneFirst + kPaneCount; ++pane) {
        if (pane_window(pane) != window) continue;
        pane_windows_[static_cast<std::size_t>(pane - kPaneFirst)] = -1;
        slots_[pane] = Slot{};
        for (auto it = timers_.begin(); it != timers_.end();) {
            if (it->first.first == pane) {
                it->second->deleteLater();
                it = timers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    band_boxes_.erase(window);
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->first.first == window) {
            it->second->deleteLater();
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
    Slot slot = slots_[window];
    slots_[window] = Slot{};
    child_boxes_.erase(window);
    child_labels_.erase(window);
    if (slot.outer == choice_window_) {
        choice_window_ = nullptr;
        choice_list_ = nullptr;
    }
    if (active_ == window) active_ = -1;
    if (slot.sub != nullptr) mdi_->removeSubWindow(slot.sub);
    delete slot.outer;
    return 0;
}

bool QtBackend::window_exists(int window) const {
    return (is_valid_window(window) || is_pane(window)) && slots_[window].outer != nullptr;
}

int QtBackend::show_window(int window, bool visible) {
    if (!window_exists(window) || is_pane(window)) return kUiBadWindow;
    QWidget* w = slots_[window].outer;
    const bool was_hidden = !w->isVisible();
    w->setVisible(visible);
    if (visible && was_hidden) came_into_view(window);
    // Shown again, a window of its own comes to the front, still without the keyboard.
    if (visible && slots_[window].sub == nullptr) w->raise();
    if (visible) keep_sliders_in_front();
    if (!visible && active_ == window) activate_next_child(window);
    return 0;
}

// The sliders' window stands above the other windows of the area, as a window the frame owns
// does: a graphics window opened or brought forward after it must not cover its sliders.
void QtBackend::keep_sliders_in_front() {
    QMdiSubWindow* sliders = slots_[kWindowControl].sub;
    if (sliders != nullptr && sliders->isVisible()) sliders->raise();
}

// A window coming into view lies where the user can reach it: an MDI child inside the MDI
// area, a window of its own inside the screen's free area. It moves as little as needed; an
// MDI child larger than the area keeps its size with its top left corner (and title bar)
// inside, a window of its own is cut to the screen (not below its least size).
QtBackend::Fit QtBackend::place_inside_area(int window) {
    if (window == kWindowFrame || !window_exists(window)) return Fit::kept;
    QWidget* w = slots_[window].outer;
    QRect area;
    if (slots_[window].sub != nullptr) {
        if (mdi_ == nullptr) return Fit::kept;
        area = QRect(QPoint(0, 0), mdi_->viewport()->size());
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    if (area.isEmpty()) return Fit::kept;
    const QRect r = qt::outer_rect(w, frame_);
    const QSize least = slots_[window].sub != nullptr
                            ? r.size()
                            : w->minimumSize().grownBy(qt::window_decoration(w, frame_));
    const QRect fitted = qt::fitted_into(r, area, least);
    if (fitted == r) return Fit::kept;
    qt::set_outer_rect(w, fitted, frame_);
    if (!r.intersects(area)) return Fit::from_beyond;
    const bool below_only =
        r.left() >= area.left() && r.top() >= area.top() && r.right() <= area.right();
    return below_only ? Fit::raised : Fit::moved;
}

// The height of the band at a window's top that holds its title bar and controls: the title
// bar (a window of its own, framed by the window system, with its menu bar) and its tool strip.
int QtBackend::handle_height(int window) const {
    if (!window_exists(window)) return 0;
    const Slot& slot = slots_[window];
    int top = 0;
    if (slot.sub != nullptr) {
        const QWidget* content = slot.sub->widget();
        top = content != nullptr ? content->geometry().top() : 0;
        if (top <= 0) {
            top = slot.sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, slot.sub) +
                  slot.sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr,
                                                 slot.sub);
        }
    } else {
        top = qt::window_decoration(slot.outer, frame_).top();
        if (slot.menu_bar != nullptr && !slot.menu_bar->isHidden()) top += slot.menu_bar->height();
    }
    if (slot.strip != nullptr && !slot.strip->isHidden()) top += slot.strip->height();
    return top;
}

// The program's other windows in sight: the MDI children neither minimised nor hidden (none
// under a maximised one, which is the ground the others lie on), the windows of its own and the
// questions it waits on, in the MDI area's coordinates or on the screen, each with its title bar
// and controls. A window of its own stays in front of a window of the area, as the sliders'
// window stays in front of the other windows of the area; a question stays in front of every
// window, and all of it is controls (its fields and buttons), which another question shown over
// it (a refusal of what was typed there) keeps clear of.
std::vector<qt::Neighbour> QtBackend::windows_in_sight(int window, bool on_screen,
                                                       const QWidget* question) const {
    std::vector<qt::Neighbour> taken;
    if (mdi_ == nullptr) return taken;
    const QPoint origin = mdi_->viewport()->mapToGlobal(QPoint(0, 0));
    const bool placed_is_window = window != kNoWindow && window_exists(window);
    const QMdiSubWindow* own_sub = placed_is_window ? slots_[window].sub : nullptr;
    const bool of_the_area = own_sub != nullptr;
    for (QMdiSubWindow* other : mdi_->subWindowList(QMdiArea::StackingOrder)) {
        if (other == own_sub || !other->isVisible() || other->isMinimized()) continue;
        if (other->isMaximized()) {
            taken.clear();
            continue;
        }
        const int n = window_of(other);
        const QRect r = on_screen ? other->geometry().translated(origin) : other->geometry();
        // The sheet of the forms and sheets is controls from top to bottom (its cells, its
        // buttons, its scroll bars): a window on any of it hides some.
        const QRect handle = n == kWindowSpreadsheet ? r : qt::handle_band(r, handle_height(n));
        taken.push_back({r, handle, of_the_area && n == kWindowControl && window != kWindowControl,
                         scroll_bars_of(n, on_screen ? QPoint() : origin)});
    }
    for (int n = 1; n < kWindowCount; ++n) {
        const Slot& other = slots_[n];
        if (n == window || other.outer == nullptr || other.sub != nullptr) continue;
        if (!other.outer->isVisible() || other.outer->isMinimized()) continue;
        const QRect outer = qt::outer_rect(other.outer, frame_);
        const QRect r = on_screen ? outer : outer.translated(-origin);
        taken.push_back({r, qt::handle_band(r, handle_height(n)), of_the_area,
                         scroll_bars_of(n, on_screen ? QPoint() : origin)});
    }
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == question || !other->isVisible() || !is_question(other)) continue;
        const QRect outer = qt::outer_rect(other, frame_);
        const QRect r = on_screen ? outer : outer.translated(-origin);
        taken.push_back({r, r, placed_is_window});
    }
    return taken;
}

// The scroll bars in sight of window n and of its panes (the edit window's editor's among them),
// on the screen less `origin`.
std::vector<QRect> QtBackend::scroll_bars_of(int n, const QPoint& origin) const {
    std::vector<QRect> bars;
    const auto add = [&](const QScrollBar* bar) {
        if (bar != nullptr && bar->isVisible()) {
            bars.emplace_back(bar->mapToGlobal(QPoint(0, 0)) - origin, bar->size());
        }
    };
    const auto add_of = [&](const Slot& slot) {
        for (const QScrollBar* bar : slot.bars) add(bar);
        if (slot.editor != nullptr) {
            add(slot.editor->horizontalScrollBar());
            add(slot.editor->verticalScrollBar());
        }
    };
    add_of(slots_[n]);
    for (int pane = kPaneFirst; pane < kPaneFirst + kPaneCount; ++pane) {
        if (pane_window(pane) == n) add_of(slots_[pane]);
    }
    return bars;
}

// Another window in sight lies under a part of window.
bool QtBackend::lies_on_others(int window) const {
    if (!window_exists(window)) return false;
    const bool on_screen = slots_[window].sub == nullptr;
    const QRect r =
        on_screen ? qt::outer_rect(slots_[window].outer, frame_) : slots_[window].sub->geometry();
    const std::vector<qt::Neighbour> taken = windows_in_sight(window, on_screen);
    return std::any_of(taken.begin(), taken.end(),
                       [&](const qt::Neighbour& t) { return t.place.intersects(r); });
}

// The window lies on another window's title bar or controls, or has any of itself under a
// window in front of it (its title bar and controls, or the fields of a sheet under the edit
// window).
bool QtBackend::hides_a_handle(int window) const {
    if (!window_exists(window)) return false;
    const bool on_screen = slots_[window].sub == nullptr;
    const QRect r =
        on_screen ? qt::outer_rect(slots_[window].outer, frame_) : slots_[window].sub->geometry();
    const std::vector<qt::Neighbour> taken = windows_in_sight(window, on_screen);
    return std::any_of(taken.begin(), taken.end(), [&](const qt::Neighbour& t) {
        if (t.in_front) return r.intersects(t.place);
        return r.intersects(t.handle) ||
               std::any_of(t.controls.begin(), t.controls.end(),
                           [&](const QRect& control) { return r.intersects(control); });
    });
}

// The one rule by which the program places a window among the others in sight: where it hides
// no title bar or controls (its own nor another's), then where it covers the least of the
// others, then nearest to its place (or, for a window whose place lay beyond the area, the first
// such place from the top). A window of its own keeps to the frame's window area too, below its
// bars.
void QtBackend::place_among_others(int window, bool near_its_place) {
    if (mdi_ == nullptr || !window_exists(window)) return;
    QWidget* w = slots_[window].outer;
    if (w->isMaximized() || w->isMinimized()) return;
    const int handle = handle_height(window);
    // The place is the program's choice: shown again where it would hide a title bar or lie
    // under a window in front, the window is placed again (came_into_view).
    slots_[window].asked = false;
    if (QMdiSubWindow* sub = slots_[window].sub) {
        const QRect room(QPoint(0, 0), mdi_->viewport()->size());
        const QRect r = sub->geometry();
        sub->setGeometry(qt::place_among(r.size(), slots_[window].least, handle,
                                         windows_in_sight(window, false), room,
                                         near_its_place ? &r : nullptr, r));
        return;
    }
    const QRect room = room_on_screen();
    if (room.isEmpty()) return;
    const QRect r = qt::outer_rect(w, frame_);
    qt::set_outer_rect(
        w,
        qt::place_among(r.size(), slots_[window].least, handle, windows_in_sight(window, true),
                        room, near_its_place ? &r : nullptr, r),
        frame_);
}

QRect QtBackend::room_on_screen() const {
    if (mdi_ == nullptr) return {};
    QRect room(mdi_->viewport()->mapToGlobal(QPoint(0, 0)), mdi_->viewport()->size());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        room = room.intersected(screen->availableGeometry());
    }
    return room;
}

bool QtBackend::is_question(const QObject* object) const {
    if (object == nullptr || !object->isWidgetType()) return false;
    if (object == cancel_box_) return true;
    const auto* dialog = qobject_cast<const QDialog*>(object);
    return dialog != nullptr && dialog->isWindow() && dialog->isModal() && window_of(dialog) < 0;
}

// A question comes up by the rule every window of its own is placed by: off the title bars,
// scroll bars and fields of the windows in sight and of the questions open before it, inside
// the frame's window area (below the command line and the status line, whose messages say why
// an answer was refused), over no window while the area has room; of the places that leave
// all of them in sight, the one nearest to where it would stand of itself (in the middle of
// the frame, or of the question it answers). Larger than the area, it stays there. Placed
// again once the window system has framed it, by the border, title bar and size it then has.
void QtBackend::place_question(QWidget* box) {
    if (box == nullptr || frame_ == nullptr || !frame_->isVisible()) return;
    const auto place = [this, box](QRect near) {
        const QRect room = room_on_screen();
        if (room.isEmpty()) return near;
        const QRect r = qt::outer_rect(box, frame_);
        near.setSize(r.size());
        const QMargins decoration = qt::window_decoration(box, frame_);
        // One the user can size (the file dialog) is made smaller where no place at its size
        // leaves the others' title bars and controls in sight, down to the size its layout
        // needs; a box of a fixed size keeps it.
        QSize least = r.size();
        if (box->minimumSize() != box->maximumSize()) {
            least = box->minimumSizeHint()
                        .expandedTo(box->minimumSize())
                        .grownBy(decoration)
                        .boundedTo(r.size());
        }
        const QRect chosen =
            qt::place_among(r.size(), least, decoration.top(),
                            windows_in_sight(kNoWindow, true, box), room, &near, near);
        if (chosen != r) qt::set_outer_rect(box, chosen, frame_);
        return chosen;
    };
    // Where it would stand of itself: in the middle of the window it belongs to.
    const QWidget* owner = box->parentWidget() != nullptr ? box->parentWidget()->window() : frame_;
    QRect middle = qt::outer_rect(box, frame_);
    middle.moveCenter(qt::outer_rect(owner, frame_).center());
    const QRect chosen = place(middle);
    // The place chosen by the border and title bar the window system gave it, the rule asked
    // again at that size: by a border guessed narrower, it would have grown out of the room
    // chosen for it and found none at its new size.
    qt::fit_once_framed(box, [this, box, place, chosen] {
        if (!box->isVisible()) return;
        qt::set_outer_rect(box, chosen, frame_);
        place(qt::outer_rect(box, frame_));
    });
}

void QtBackend::came_into_view(int window) {
    Slot& slot = slots_[window];
    const bool first = !slot.placed;
    const bool chosen_by_program = first || !slot.asked;
    slot.placed = true;
    // Its place lay beyond the area (kept from a larger screen or frame): pushed to the same
    // edge, windows opened together would lie on one another; it goes to the first place from
    // the top the rule gives. One that lay partly beyond a side or the top comes in at the
    // nearest edge, and where that puts it on another window, to the place nearest to it that
    // the rule gives. The sheet, made as tall as its rows once it shows, goes no lower than
    // the edge gave it: lower, it would have no room left to grow to. A window shown where
    // nobody placed it (a graphics window opened for the first time, which the area put where
    // it was made), the sliders' window, which shows among the windows it moves, and the sheet
    // of the forms and sheets, which shows at the size of the form it now holds where another
    // form or sheet was placed (a taller sheet may have been placed on a window the form has room
    // beside), come up clear of the others where there is room; another window at a place the
    // program chose for it (the Choices window, one at a place kept from an earlier run) at least
    // off their title bars and controls, and out from under a window in front. A place asked for
    // (graphwin_open with a place, a window moved by the user) stays.
    const Fit fit = place_inside_area(window);
    if (fit == Fit::from_beyond) {
        place_among_others(window, false);
    } else if (fit == Fit::moved && lies_on_others(window)) {
        const QRect edge = slot.outer->geometry();
        place_among_others(window, true);
        if (window == kWindowSpreadsheet && slot.outer->geometry().top() > edge.top()) {
            slot.outer->setGeometry(edge);
        }
    } else if (chosen_by_program &&
               (first || window == kWindowControl || window == kWindowSpreadsheet
                    ? lies_on_others(window)
                    : hides_a_handle(window))) {
        place_among_others(window, true);
    }
    // A window of its own is placed again by its own border and title bar, which are known
    // only once the window system has framed it: fitted into the screen, and where the program
    // chose its place, off the title bars and controls that a border guessed narrower (from the
    // frame's, which loses its borders when maximised) put it on.
    if (slot.sub == nullptr) {
        qt::fit_once_framed(slot.outer, [this, window] {
            if (window != kWindowFrame && window_exists(window) && !slots_[window].asked &&
                slots_[window].outer->isVisible() && hides_a_handle(window)) {
                place_among_others(window, true);
            }
        });
    }
}

std::string QtBackend::shown_title(int window) const {
    if (!window_exists(window) || is_pane(window)) return {};
    // The place Qt keeps in a title for the mark of unsaved changes shows as the mark or as
    // nothing, never as itself.
    const QWidget* w = slots_[window].outer;
    QString title = w->windowTitle();
    title.replace("[*]", w->isWindowModified() ? "*" : "");
    return title.toStdString();
}

void QtBackend::tile_windows() {
    if (mdi_ != nullptr) mdi_->tileSubWindows();
}

// The MDI area's own cascade gives every window its size hint, which for a window drawn by the
// program is a few pixels: each keeps its size here instead, and the next steps below its title
// bar and tool strip, so that its tools stay in sight. The sliders' window is no page of
// the stack: it is placed among the pages by the rule every window is placed by (it stays where
// it was when that lies on none of them) and in front, since behind the pages its sliders could
// not be reached.
void QtBackend::cascade_windows(std::span<const Size> least) {
    if (mdi_ == nullptr) return;
    const QSize area = mdi_->viewport()->size();
    // From the back to the front, the active window last, so that it stays in front.
    QList<QMdiSubWindow*> order = mdi_->subWindowList(QMdiArea::StackingOrder);
    QMdiSubWindow* active = active_ >= 0 ? slots_[active_].sub : nullptr;
    if (active != nullptr && order.removeOne(active)) order.append(active);
    QMdiSubWindow* sliders = slots_[kWindowControl].sub;
    int x = 0;
    int y = 0;
    for (QMdiSubWindow* sub : order) {
        if (!sub->isVisible() || sub->isMinimized() || sub == sliders) continue;
        if (sub->isMaximized()) sub->showNormal();
        const int window = window_of(sub);
        const Size asked = window >= 0 && static_cast<std::size_t>(window) < least.size()
                               ? least[static_cast<std::size_t>(window)]
                               : Size{};
        const QSize smallest = QSize(asked.width, asked.height).expandedTo(sub->minimumSize());
        // A window that would leave the bottom starts the steps again from the top.
        if (y > 0 && y + smallest.height() > area.height()) y = 0;
        QSize size = sub->size().expandedTo(smallest);
        size = size.boundedTo(QSize(area.width() - x, area.height() - y)).expandedTo(smallest);
        sub->setGeometry(x, y, size.width(), size.height());
        sub->raise();
        const int step = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub) +
                         sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
        x += step;
        // The next window comes below the title bar and the tool strip: a step of the title bar
        // alone left a graphics window's tools under the window after it, but for the first.
        y += window >= 0 ? std::max(step, handle_height(window)) : step;
        if (x + step > area.width()) x = 0;
    }
    if (active != nullptr) mdi_->setActiveSubWindow(active);
    if (sliders != nullptr && sliders->isVisible() && !sliders->isMinimized()) {
        place_among_others(kWindowControl, true);
        place_inside_area(kWindowControl);
        sliders->raise();
    }
}

bool QtBackend::window_visible(int window) const {
    return window_exists(window) && slots_[window].outer->isVisible();
}

int QtBackend::set_window_title(int window, std::string_view title) {
    if (!window_exists(window)) return kUiBadWindow;
    const QString text = to_qstring(title);
    slots_[window].outer->setWindowTitle(has_edit_pane(window) ? with_modified_mark(text) : text);
    return 0;
}

// A hidden window is no longer the one in front: the child that was in front before it comes
// back, as the window system does for a closed one, so that output which follows (the command
// a form composed, once the form has gone) brings its own window forward as it always does.
void QtBackend::activate_next_child(int hidden) {
    if (mdi_ != nullptr && slots_[hidden].sub != nullptr) {
        const QList<QMdiSubWindow*> order = mdi_->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            const int next = window_of(*it);
            if (next >= 0 && next != hidden && (*it)->isVisible()) {
                activate_window(next);
                return;
            }
        }
    }
    active_ = -1;
}

int QtBackend::activate_window(int window) {
    if (!window_exists(window) || window == kWindowFrame || is_pane(window)) return kUiBadWindow;
    Slot& slot = slots_[window];
    const bool was_hidden = !slot.outer->isVisible();
    slot.outer->show();
    if (was_hidden) came_into_view(window);
    if (slot.sub != nullptr) {
        mdi_->setActiveSubWindow(slot.sub);
        keep_sliders_in_front();
        // Showing a child gives it the keyboard; typing goes on in the command line all the
        // same, except in the edit window, which is typed into.
        if (window != kWindowEdit && command_line_ != nullptr) command_line_->setFocus();
    } else {
        slot.outer->raise();
        slot.outer->activateWindow();
    }
    // The MDI area reports activation only when it changes and only while the frame is
    // active; make the change known either way.
    if (active_ != window) {
        const int previous = active_;
        active_ = window;
        if (previous >= 0 && slots_[previous].handler != nullptr) {
            slots_[previous].handler->on_activate(previous, false);
        }
        if (slot.handler != nullptr) slot.handler->on_activate(window, true);
    }
    return 0;
}

bool QtBackend::recall_history(const QKeyEvent& key) {
    // Up and Down step through the lines typed before, newest first, as the drop-down lists
    // them; Down past the newest gives an empty line. The spreadsheet keeps its arrow keys.
    if ((key.key() != Qt::Key_Up && key.key() != Qt::Key_Down) ||
        key.modifiers() != Qt::NoModifier || active_ == kWindowSpreadsheet) {
        return false;
    }
    const int count = command_line_->count();
    if (count == 0) return true;
    int at = history_position_;
    at = key.key() == Qt::Key_Up ? std::min(at + 1, count - 1) : at - 1;
    if (at < 0) {
        history_position_ = -1;
        command_line_->setEditText(QString());
        return true;
    }
    history_position_ = at;
    command_line_->setEditText(command_line_->itemText(at));
    command_line_->lineEdit()->end(false);
    return true;
}

void QtBackend::keys_to_command_line_after_click(int window, const MouseEvent& e) {
    // A click on a window that only shows lines or cells (a text window, a sheet) hands the
    // keyboard back to the command line, where the chosen cell's value is edited. Without
    // this the window frame around the surface takes the focus and typed keys are lost.
    if (e.action != MouseAction::press || command_line_ == nullptr) return;
    if (window < 0 || window >= kWindowCount || slots_[window].surface == nullptr) return;
    if (slots_[window].surface->focusPolicy() != Qt::NoFocus) return;
    command_line_->setFocus(Qt::MouseFocusReason);
}

void QtBackend::sub_window_activated(QMdiSubWindow* sub) {
    if (sub == nullptr) return;
    keep_sliders_in_front();
    const int window = window_of(sub);
    // Typing goes on in the command line whichever child came to the front. The child takes
    // the focus itself once it is active (a picture has no widget that would take it), so the
    // command line takes it back afterwards.
    if (window >= 0 && command_line_ != nullptr) {
        command_line_->setFocus();
        QTimer::singleShot(0, command_line_, [this] {
            QWidget* f = QApplication::focusWidget();
            if (f == nullptr || qobject_cast<QMdiSubWindow*>(f) != nullptr) {
                command_line_->setFocus();
            }
        });
    }
    if (window < 0 || window == active_) return;
    const int previous = active_;
    active_ = window;
    if (previous >= 0 && slots_[previous].handler != nullptr) {
        slots_[previous].handler->on_activate(previous, false);
    }
    if (slots_[window].handler != nullptr) slots_[window].handler->on_activate(window, true);
}

DeviceContext* QtBackend::device_context(int window) {
    if (!window_exists(window) || slots_[window].surface == nullptr) return nullptr;
    return &slots_[window].surface->context();
}

int QtBackend::invalidate(int window) {
    if (!window_exists(window) || slots_[window].surface == nullptr) return kUiBadWindow;
    slots_[window].surface->invalidate();
    return 0;
}

// --- text output, status, command line ------------------------------------------------------

// A text window is a surface its text area paints: the backend keeps no lines of its own.
int QtBackend::add_text_line(int window, std::string_view) {
    return window_exists(window) && is_text_window(window) ? 0 : kUiBadWindow;
}

int QtBackend::clear_text(int window) {
    return window_exists(window) && is_text_window(window) ? 0 : kUiBadWindow;
}

int QtBackend::set_window_maximised(int window, bool maximised) {
    const int result = UiBackend::set_window_maximised(window, maximised);
    if (result != 0) return result;
    QWidget* w = slots_[window].outer;
    // Only a shown window changes now; a hidden one keeps the state for when it shows.
    if (!w->isVisible()) return 0;
    if (maximised) {
        w->showMaximized();
    } else if (w->isMaximized()) {
        w->showNormal();
    }
    return 0;
}

int QtBackend::set_scroll_info(int window, ScrollBar bar, const ScrollInfo& info) {
    const int result = UiBackend::set_scroll_info(window, bar, info);
    if (result != 0 || !window_exists(window)) return result;
    QScrollBar* q = slots_[window].bars[bar == ScrollBar::horizontal ? 0 : 1];
    if (q == nullptr) return 0;
    // The range counts thumb positions: the last one shows the final page.
    const int page = std::max(info.page, 1);
    const int top = std::max(info.minimum, info.maximum - page + 1);
    const QSignalBlocker block(q);
    q->setRange(info.minimum, top);
    q->setPageStep(page);
    q->setSingleStep(1);
    q->setValue(std::clamp(info.position, info.minimum, top));
    // A bar with nothing to scroll stays, greyed, so the surface keeps its size.
    q->setEnabled(info.enabled && top > info.minimum);
    return 0;
}

void QtBackend::set_status_text(std::string_view text) {
    if (status_ != nullptr) status_->show_text(to_qstring(text));
}

std::string QtBackend::status_text() const {
    return status_ != nullptr ? status_->message().toStdString() : std::string();
}

void QtBackend::command_line_entered() {
    history_position_ = -1;
    const std::string text = command_line_->currentText().toStdString();
    // One Return reaches here twice, the second time with the line already cleared: that
    // empty echo is no line of its own (it would clear a line given back after a mistake).
    if (text.empty() && !entered_lines_.empty()) return;
    entered_lines_.push_back(text);
    command_line_->clearEditText();
}

bool QtBackend::take_command_line(std::string& line) {
    if (entered_lines_.empty()) return false;
    line = std::move(entered_lines_.front());
    entered_lines_.pop_front();
    return true;
}

void QtBackend::set_command_line_text(std::string_view text) {
    if (command_line_ != nullptr) command_line_->setEditText(to_qstring(text));
}

std::string QtBackend::command_line_text() const {
    return command_line_ != nullptr ? command_line_->currentText().toStdString() : std::string();
}

int QtBackend::set_command_line_selection(int start, int end) {
    QLineEdit* edit = command_line_ != nullptr ? command_line_->lineEdit() : nullptr;
    if (edit == nullptr) return UiBackend::set_command_line_selection(start, end);
    const int length = static_cast<int>(edit->text().size());
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    if (start == end) {
        edit->setCursorPosition(end);
    } else {
        // The selection runs from start with the caret at end.
        edit->setSelection(start, end - start);
    }
    return 0;
}

std::pair<int, int> QtBackend::command_line_selection() const {
    QLineEdit* edit = command_line_ != nullptr ? command_line_->lineEdit() : nullptr;
    if (edit == nullptr) return UiBackend::command_line_selection();
    if (!edit->hasSelectedText()) return {edit->cursorPosition(), edit->cursorPosition()};
    const int start = edit->selectionStart();
    const int end = start + static_cast<int>(edit->selectedText().size());
    return edit->cursorPosition() == start ? std::pair{end, start} : std::pair{start, end};
}

bool QtBackend::clipboard_data(std::string_view mime_type, std::vector<std::uint8_t>& bytes) const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    const QString type = QString::fromStdString(std::string(mime_type));
    if (data == nullptr || !data->hasFormat(type)) return false;
    const QByteArray raw = data->data(type);
    bytes.assign(reinterpret_cast<const std::uint8_t*>(raw.constData()),
                 reinterpret_cast<const std::uint8_t*>(raw.constData()) + raw.size());
    return true;
}

// --- message boxes ---------------------------------------------------------------------------

MessageAnswer QtBackend::message_box(const MessageBoxRequest& request) {
    QMessageBox box(frame_);
    box.setWindowModality(Qt::ApplicationModal);
    box.setText(to_qstring(request.text));
    box.setWindowTitle(to_qstring(request.title));
    switch (request.icon) {
        case MessageIcon::none:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case MessageIcon::information:
            box.setIcon(QMessageBox::Information);
            break;
        case MessageIcon::warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case MessageIcon::question:
            box.setIcon(QMessageBox::Question);
            break;
        case MessageIcon::error:
            box.setIcon(QMessageBox::Critical);
            break;
    }
    std::map<QAbstractButton*, MessageAnswer> answers;
    const MessageAnswer preset = default_message_answer(request);
    for (MessageAnswer a : message_answers(request.buttons)) {
        QMessageBox::StandardButton which = QMessageBox::Ok;
        switch (a) {
            case MessageAnswer::ok:
                which = QMessageBox::Ok;
                break;
            case MessageAnswer::cancel:
                which = QMessageBox::Cancel;
                break;
            case MessageAnswer::yes:
                which = QMessageBox::Yes;
                break;
            case MessageAnswer::no:
                which = QMessageBox::No;
                break;
            case MessageAnswer::retry:
                which = QMessageBox::Retry;
                break;
            case MessageAnswer::none:
                continue;
        }
        QPushButton* button = box.addButton(which);
        answers[button] = a;
        if (a == preset) box.setDefaultButton(button);
    }
    qt::exec_dialog(box, ModalWaitKind::message_box, request.text);
    // A box closed without a button (Escape, window close) counts as Cancel where it has one.
    const auto it = answers.find(box.clickedButton());
    if (it != answers.end()) return it->second;
    for (const auto& [button, answer] : answers) {
        if (answer == MessageAnswer::cancel) return answer;
    }
    return preset;
}

// --- timers and events -----------------------------------------------------------------------

int QtBackend::set_timer(int window, int timer_id, int interval_ms) {
    if (!window_exists(window)) return kUiBadWindow;
    if (interval_ms <= 0) return kUiBadArgument;
    QTimer*& timer = timers_[{window, timer_id}];
    if (timer == nullptr) {
        timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [this, window, timer_id] {
            if (WindowHandler* h = slots_[window].handler) h->on_timer(window, timer_id);
        });
    }
    timer->start(interval_ms);
    return 0;
}

int QtBackend::kill_timer(int window, int timer_id) {
    const auto it = timers_.find({window, timer_id});
    if (it == timers_.end()) return kUiBadArgument;
    // The timer may be the one whose handler is running.
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
    return 0;
}

bool QtBackend::process_one_event(bool wait) {
    if (event_depth_ == 0) {
        for (QPointer<QMenu>& m : retired_menus_) delete m.data();
        retired_menus_.clear();
    }
    struct Deeper {
        int& depth;
        explicit Deeper(int& d) : depth(d) { ++depth; }
        ~Deeper() { --depth; }
    } deeper(event_depth_);
    QApplication::sendPostedEvents();
    QApplication::processEvents(wait ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
    // Qt may set the locale again while it handles events (e.g. a platform change).
    force_c_numeric_locale();
    return true;
}

bool QtBackend::poll_escape() {
    polling_escape_ = true;
    escape_seen_ = false;
    QApplication::sendPostedEvents();
    QApplication::processEvents(QEventLoop::AllEvents);
    polling_escape_ = false;
    return escape_seen_;
}

void QtBackend::update_now() {
    for (Slot& slot : slots_) {
        if (slot.surface != nullptr) slot.surface->repaint_if_needed();
    }
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// --- tool strip, choice list, placement ------------------------------------------------------

int QtBackend::add_tool_button(int window, const ToolButton& button) {
    if (window != kWindowFrame) return add_strip_button(window, button);
    if (frame_ == nullptr) return kUiBadWindow;
    const std::size_t pixels =
        static_cast<std::size_t>(std::max(button.width, 0)) * std::max(button.height, 0);
    if (button.pixels.size() != pixels || tool_buttons_.count(button.id) != 0) {
        return kUiBadArgument;
    }
    if (toolbar_ == nullptr) {
        toolbar_ = new QToolBar(frame_);
        toolbar_->setObjectName("tavo_toolbar");
        toolbar_->setMovable(false);
        frame_->addToolBar(Qt::TopToolBarArea, toolbar_);
    }
    auto* tool = new QToolButton(toolbar_);
    tool->setObjectName(QString("tavo_tool_%1").arg(button.id));
    tool->setIcon(tool_icon(button));
    tool->setIconSize(QSize(std::max(button.width, 1), std::max(button.height, 1)));
    tool->setToolTip(to_qstring(button.tooltip));
    tool->setAutoRaise(true);
    const int id = button.id;
    QObject::connect(tool, &QToolButton::clicked, [this, id] {
        if (WindowHandler* h = slots_[kWindowFrame].handler) h->on_command(kWindowFrame, id);
    });
    toolbar_->addWidget(tool);
    tool_buttons_[id] = tool;
    return 0;
}

int QtBackend::clear_tool_strip(int window) {
    if (window != kWindowFrame) {
        if (!window_exists(window) || slots_[window].strip == nullptr) return kUiBadWindow;
        slots_[window].strip->clear();
        slots_[window].strip_buttons.clear();
        return 0;
    }
    if (frame_ == nullptr) return kUiBadWindow;
    // The toolbar owns its buttons: clearing its actions deletes them.
    if (toolbar_ != nullptr) toolbar_->clear();
    tool_buttons_.clear();
    return 0;
}

int QtBackend::remove_tool_button(int window, int id) {
    // The frame's toolbar is built whole from its list; only a child's strip loses one button.
    if (window == kWindowFrame) return kUiBadWindow;
    if (!window_exists(window) || slots_[window].strip == nullptr) return kUiBadWindow;
    Slot& slot = slots_[window];
    const auto it = slot.strip_buttons.find(id);
    if (it == slot.strip_buttons.end()) return kUiBadArgument;
    slot.strip->remove(it->second);
    slot.strip_buttons.erase(it);
    return 0;
}

int QtBackend::enable_tool_button(int window, int id, bool enabled) {
    if (window != kWindowFrame && !window_exists(window)) return kUiBadWindow;
    const std::map<int, QToolButton*>& buttons =
        window == kWindowFrame ? tool_buttons_ : slots_[window].strip_buttons;
    const auto it = buttons.find(id);
    if (it == buttons.end()) return kUiBadArgument;
    it->second->setEnabled(enabled);
    return 0;
}

bool QtBackend::tool_button_enabled(int window, int id) const {
    if (window != kWindowFrame && !window_exists(window)) return false;
    const std::map<int, QToolButton*>& buttons =
        window == kWindowFrame ? tool_buttons_ : slots_[window].strip_buttons;
    const auto it = buttons.find(id);
    return it != buttons.end() && it->second->isEnabled();
}

int QtBackend::create_tool_strip(int window, int height) {
    if (window == kWindowFrame || !window_exists(window)) return kUiBadWindow;
    if (height <= 0) return kUiBadArgument;
    Slot& slot = slots_[window];
    if (slot.strip != nullptr) {
        slot.strip->setFixedHeight(height);
        return 0;
    }
    auto* strip = new ToolStrip(height);
    strip->setObjectName(QString("tavo_strip_%1").arg(window));
    // The strip shares the box that window labels go into, above the window's content.
    QVBoxLayout* layout = child_box(window);
    if (layout == nullptr) {
        delete strip;
        return kUiBadWindow;
    }
    layout->insertWidget(0, strip);
    slot.strip = strip;
    return 0;
}

int QtBackend::tool_strip_height(int window) const {
    if (window == kWindowFrame || !window_exists(window) || slots_[window].strip == nullptr) {
        return 0;
    }
    return slots_[window].strip->height();
}

int QtBackend::add_strip_button(int window, const ToolButton& button) {
    if (!window_exists(window)) return kUiBadWindow;
    // A window given buttons without a strip of its own gets one just high enough for them.
    if (slots_[window].strip == nullptr &&
        create_tool_strip(window, std::max(button.height, 1) + 8) != 0) {
        return kUiBadWindow;
    }
    Slot& slot = slots_[window];
    const std::size_t pixels =
        static_cast<std::size_t>(std::max(button.width, 0)) * std::max(button.height, 0);
    if (button.pixels.size() != pixels || slot.strip_buttons.count(button.id) != 0) {
        return kUiBadArgument;
    }
    auto* tool = new QToolButton(slot.strip);
    tool->setObjectName(QString("tavo_tool_%1_%2").arg(window).arg(button.id));
    tool->setToolTip(to_qstring(button.tooltip));
    tool->setFocusPolicy(Qt::NoFocus);
    if (button.pixels.empty() && !button.text.empty()) {
        // A word in place of a picture, in the strip's height less its border.
        tool->setText(to_qstring(button.text));
        tool->setToolButtonStyle(Qt::ToolButtonTextOnly);
        tool->setFixedSize(tool->sizeHint().width(), std::max(slot.strip->height() - 4, 1));
    } else {
        tool->setIcon(tool_icon(button));
        tool->setIconSize(QSize(std::max(button.width, 1), std::max(button.height, 1)));
        // The picture with a 2-pixel border all round, as the strip's buttons are drawn.
        tool->setFixedSize(std::max(button.width, 1) + 4, std::max(button.height, 1) + 4);
    }
    const int id = button.id;
    QObject::connect(tool, &QToolButton::clicked, [this, window, id] {
        if (WindowHandler* h = slots_[window].handler) h->on_command(window, id);
        // Typing goes on in the command line after a strip button.
        if (command_line_ != nullptr) command_line_->setFocus();
    });
    slot.strip->add(tool, button.x);
    tool->show();
    slot.strip_buttons[id] = tool;
    return 0;
}

Colour QtBackend::system_colour(SystemColour which) const {
    const QPalette palette = QApplication::palette();
    QColor c;
    switch (which) {
        case SystemColour::button_text:
            c = palette.color(QPalette::ButtonText);
            break;
        case SystemColour::button_shadow:
            c = palette.color(QPalette::Dark);
            break;
        case SystemColour::button_face:
            c = palette.color(QPalette::Button);
            break;
        case SystemColour::button_highlight:
            c = palette.color(QPalette::Light);
            break;
    }
    return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
            static_cast<std::uint8_t>(c.blue())};
}

// The list window is window 4: an owned popup holding the list box. Each item shows the number
// that, typed in the command box, answers for it, right-aligned in a column of its own.
void QtBackend::show_choice_list(const std::vector<std::string>& items, int selected,
                                 const std::vector<std::string>& numbers) {
    if (frame_ == nullptr) return;
    if (choice_window_ == nullptr) {
        if (slots_[kWindowList].outer != nullptr) destroy_window(kWindowList);
        choice_window_ = new QWidget(frame_, Qt::Tool);
        choice_window_->setObjectName("tavo_window_4");
        auto* layout = new QVBoxLayout(choice_window_);
        layout->setContentsMargins(0, 0, 0, 0);
        choice_list_ = new QListWidget(choice_window_);
        choice_list_->setObjectName("tavo_choice_list");
        choice_list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        layout->addWidget(choice_list_);
        QObject::connect(choice_list_, &QListWidget::itemActivated, [this](QListWidgetItem* i) {
            const int row = choice_list_->row(i);
            if (WindowHandler* h = slots_[kWindowFrame].handler) {
                h->on_command(kWindowFrame, kChoiceCommandBase + row);
            }
        });
        QObject::connect(choice_list_, &QListWidget::currentRowChanged, [this](int row) {
            if (filling_choices_ || row < 0) return;
            if (WindowHandler* h = slots_[kWindowFrame].handler) {
                h->on_command(kWindowFrame, kChoiceSelectCommandBase + row);
            }
        });
        slots_[kWindowList] = Slot{};
        slots_[kWindowList].outer = choice_window_;
        // Left to the window manager it may cover the command line and the prompt beside it:
        // it is placed near the middle of the screen by the rule every window is placed by, once
        // it has its size (set_choice_list_size).
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            choice_window_->move(screen->availableGeometry().center() - QPoint(100, 75));
        }
    }
    // Hidden, it shows once it has its size and its place (set_choice_list_size): a window
    // system places a window its own way when it maps it, where the program's place came after.
    choice_list_coming_ = !choice_window_->isVisible();
    std::size_t width = 0;
    for (const std::string& number : numbers) width = std::max(width, number.size());
    filling_choices_ = true;
    choice_list_->clear();
    for (std::size_t k = 0; k < items.size(); ++k) {
        const std::string number = k < numbers.size() ? numbers[k] : std::string();
        const std::string shown =
            width == 0 ? items[k]
                       : std::string(width - number.size(), ' ') + number + "  " + items[k];
        choice_list_->addItem(to_qstring(shown));
    }
    filling_choices_ = false;
    select_choice_item(selected);
    if (choice_list_coming_) return;
    choice_window_->raise();
}

void QtBackend::set_choice_list_size(Size client) {
    if (choice_window_ == nullptr) return;
    int width = client.width;
    int height = client.height;
    if (choice_list_ != nullptr && choice_list_->count() > 0) {
        // The program counts characters of its fixed font; the list draws its entries with
        // margins, a frame and a scroll bar of the style's own: it takes what they need, so
        // that no entry is cut and no row hides under a scroll bar.
        const int count = choice_list_->count();
        const int line = std::max(1, QFontMetrics(choice_list_->font()).height());
        const int rows = std::clamp((client.height + line / 2) / line, 1, count);
        const int frame = 2 * choice_list_->frameWidth();
        int needed = choice_list_->sizeHintForColumn(0) + frame;
        if (rows < count) needed += choice_list_->verticalScrollBar()->sizeHint().width();
        width = std::max(width, needed);
        height = std::max(height, rows * std::max(1, choice_list_->sizeHintForRow(0)) + frame);
    }
    // The window fits the list exactly: it cannot be resized.
    choice_window_->setFixedSize(std::max(width, 1), std::max(height, 1));
    if (choice_list_coming_) {
        choice_list_coming_ = false;
        came_into_view(kWindowList);
        choice_window_->show();
        choice_window_->raise();
    }
}

void QtBackend::select_choice_item(int index) {
    if (choice_list_ == nullptr) return;
    const QSignalBlocker block(choice_list_);
    if (index < 0 || index >= choice_list_->count()) {
        choice_list_->setCurrentRow(-1);
        choice_list_->clearSelection();
        return;
    }
    choice_list_->setCurrentRow(index);
    choice_list_->scrollToItem(choice_list_->currentItem());
}

void QtBackend::hide_choice_list() {
    if (choice_window_ != nullptr) choice_window_->hide();
}

namespace {

// A press outside a popup menu closes the menu, and on this window system goes no further. A
// press so on a tool button is given to the button once the menu has closed: the program's
// buttons (Leave the command levels) do what they say at the first press, also while a list
// is offered.
class PressOutsideMenu : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
            const auto* press = static_cast<QMouseEvent*>(event);
            if (!static_cast<QWidget*>(watched)->rect().contains(press->position().toPoint())) {
                at = press->globalPosition().toPoint();
                pressed = true;
            }
        }
        return false;
    }
    // The tool button the press fell on, pressed once the menu is gone.
    void pass_on() const {
        if (!pressed) return;
        auto* button = qobject_cast<QToolButton*>(QApplication::widgetAt(at));
        if (button == nullptr || !button->isEnabled() || !button->isVisible()) return;
        QTimer::singleShot(0, button, [button] { button->click(); });
    }
    QPoint at;
    bool pressed = false;
};

// Keys typed while a popup menu shows, as they would be typed into the command line: a number
// or a word is kept and shown there, and Return ends the menu with it; Escape ends the whole
// menu at once, from a sub-menu too. The arrows, and Return with nothing typed, stay the menu's.
class TypedIntoMenu : public QObject {
public:
    TypedIntoMenu(std::vector<QMenu*> menus, QComboBox* line)
        : menus_(std::move(menus)), line_(line) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Escape:
                escaped = true;
                close_all();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (typed.isEmpty()) return false;
                entered = true;
                close_all();
                return true;
            case Qt::Key_Backspace:
                typed.chop(1);
                show();
                return true;
            default:
                break;
        }
        const QString text = key->text();
        if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0 || text.isEmpty() ||
            !text.at(0).isPrint()) {
            return false;
        }
        typed += text;
        show();
        return true;
    }

    QString typed;
    bool escaped = false;
    bool entered = false;

private:
    void show() {
        if (line_ != nullptr) line_->setEditText(typed);
    }
    // The sub-menus first: the menu that runs the wait ends last, with nothing chosen.
    void close_all() {
        for (auto it = menus_.rbegin(); it != menus_.rend(); ++it) {
            if ((*it)->isVisible()) (*it)->close();
        }
    }

    std::vector<QMenu*> menus_;
    QComboBox* line_;
};

}  // namespace

int QtBackend::track_popup_menu(int menu, int window, Point at, bool, PopupMenuEnd* end) {
    if (menu_entries(menu) == nullptr || frame_ == nullptr) return 0;
    QWidget* owner = window_exists(window) ? slots_[window].outer : frame_;
    if (window_exists(window) && slots_[window].surface != nullptr) owner = slots_[window].surface;
    QMenu popup(owner);
    fill_qmenu(&popup, -1, menu);
    std::vector<QMenu*> menus{&popup};
    for (QMenu* sub : popup.findChildren<QMenu*>()) menus.push_back(sub);
    TypedIntoMenu typing(menus, end != nullptr ? command_line_ : nullptr);
    // Moving over an item tells the program, which may show it in the command line; not while
    // a line typed there would be taken.
    for (QMenu* m : menus) {
        QObject::connect(m, &QMenu::hovered, [this, window, &typing](QAction* action) {
            const int id = action != nullptr ? action->data().toInt() : 0;
            WindowHandler* h = slots_[kWindowFrame].handler;
            if (id > 0 && action->menu() == nullptr && h != nullptr && typing.typed.isEmpty()) {
                h->on_command(window, kMenuHoverCommandBase + id);
            }
        });
    }
    PressOutsideMenu outside;
    for (QMenu* m : menus) {
        m->installEventFilter(&outside);
        if (end != nullptr) m->installEventFilter(&typing);
    }
    // Either button picks an item of a Qt popup menu.
    QAction* chosen = qt::exec_menu(popup, owner->mapToGlobal(QPoint(at.x, at.y)));
    for (QMenu* m : menus) {
        m->removeEventFilter(&outside);
        m->removeEventFilter(&typing);
    }
    force_c_numeric_locale();
    if (chosen == nullptr && !typing.escaped && !typing.entered) outside.pass_on();
    if (end != nullptr && chosen == nullptr) {
        end->escaped = typing.escaped;
        if (typing.entered) end->typed = typing.typed.toStdString();
    }
    return chosen != nullptr && chosen->isEnabled() ? chosen->data().toInt() : 0;
}

void QtBackend::set_command_history(const std::vector<std::string>& newest_first) {
    if (command_line_ == nullptr) return;
    // Filling the list must not change the line being typed, nor its selection: a sheet's
    // value is offered selected so that typed keys replace it, and a lost selection would
    // append them to it instead.
    const QString typed = command_line_->currentText();
    const std::pair<int, int> selection = command_line_selection();
    const QSignalBlocker block(command_line_);
    command_line_->clear();
    history_position_ = -1;
    for (const std::string& line : newest_first) command_line_->addItem(to_qstring(line));
    command_line_->setCurrentIndex(-1);
    command_line_->setEditText(typed);
    set_command_line_selection(selection.first, selection.second);
}

int QtBackend::set_window_rect(int window, Rect outer) {
    if (!window_exists(window)) return kUiBadWindow;
    QWidget* w = slots_[window].outer;
    const QRect r(QPoint(outer.left, outer.top), QSize(std::max(outer.right - outer.left, 1),
                                                       std::max(outer.bottom - outer.top, 1)));
    QMdiSubWindow* sub = slots_[window].sub;
    // A new size alone (a graphics window's drawing area asked for) gives no place.
    if (r.topLeft() != QPoint(window_rect(window).left, window_rect(window).top)) {
        slots_[window].placed = true;
        slots_[window].asked = true;
    }
    if (w->isWindow()) {
        qt::set_outer_rect(w, r, frame_);
    } else if (sub != nullptr && sub->isMaximized()) {
        // A maximised child goes on filling the area (the window area's maximised mode gives
        // every child the user brings forward the whole area): the place is where it returns.
        const Qt::WindowStates state = sub->windowState();
        sub->setWindowState(state & ~Qt::WindowMaximized);
        sub->setGeometry(r);
        sub->setWindowState(state);
    } else {
        w->setGeometry(r);
    }
    // A window in view that the program moves or sizes keeps to the place asked as near as the
    // area lets it: a sheet grown to its rows grows where it stands.
    if (w->isVisible() && place_inside_area(window) == Fit::from_beyond) {
        place_among_others(window, false);
    }
    return 0;
}

int QtBackend::offer_window_rect(int window, Rect outer, Size least) {
    const int result = set_window_rect(window, outer);
    if (result == 0) {
        slots_[window].asked = false;
        slots_[window].least = QSize(least.width, least.height);
    }
    return result;
}

void QtBackend::shown_anew(int window) {
    if (!window_exists(window) || is_pane(window) || window == kWindowFrame) return;
    const Slot& slot = slots_[window];
    if (slot.asked || !slot.outer->isVisible()) return;
    // Grown or shrunk in place into another form (wider to its lines, back from a larger form
    // over it), the window lies where the program chose for another size: it is placed again
    // where it now lies on any window, as it would have been placed shown at this size.
    if (hides_a_handle(window) || lies_on_others(window)) place_among_others(window, true);
}

Rect QtBackend::window_rect(int window) const {
    if (!window_exists(window)) return {};
    const QWidget* w = slots_[window].outer;
    const QRect r = w->isWindow() ? qt::outer_rect(w, frame_) : w->frameGeometry();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

namespace {

constexpr Qt::WindowStates kSetAside =
    Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

}  // namespace

Rect QtBackend::normal_window_rect(int window) const {
    if (!window_exists(window)) return {};
    const Slot& slot = slots_[window];
    const QWidget* w = slot.outer;
    if ((w->windowState() & kSetAside) == 0) return window_rect(window);
    QRect r;
    if (slot.sub != nullptr) {
        r = slot.normal;
    } else if (w->isWindow() && w->normalGeometry().isValid()) {
        r = w->normalGeometry().marginsAdded(qt::window_decoration(w, frame_));
    }
    if (!r.isValid()) return window_rect(window);
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// A child moved or sized while neither minimised nor maximised: the place it goes back to.
// A child window dragged or sized by the mouse is where the user put it: its place is no longer
// the program's to choose.
void QtBackend::note_moved_by_user(const QObject* watched) {
    const int window = window_of(watched);
    if (window < 0 || slots_[window].sub != watched) return;
    if ((QGuiApplication::mouseButtons() & Qt::LeftButton) == 0) return;
    slots_[window].placed = true;
    slots_[window].asked = true;
}

void QtBackend::note_normal_place(const QObject* watched) {
    const int window = window_of(watched);
    if (window < 0) return;
    Slot& slot = slots_[window];
    if (slot.sub == nullptr || (slot.sub->windowState() & kSetAside) != 0) return;
    slot.normal = slot.sub->geometry();
}

Size QtBackend::screen_size() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return UiBackend::screen_size();
    const QRect r = screen->availableGeometry();
    return {r.width(), r.height()};
}

Size QtBackend::mdi_client_size() const {
    if (mdi_ == nullptr) return {};
    const QSize s = mdi_->viewport()->size();
    return {s.width(), s.height()};
}

int QtBackend::open_splash(SplashPicture picture) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height) {
        return kUiBadArgument;
    }
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Colour c = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
            image.setPixel(x, y, qRgb(c.red, c.green, c.blue));
        }
    }
    if (splash_ == nullptr) {
        splash_ = new QLabel(nullptr,
                             Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        splash_->setObjectName("tavo_splash");
        splash_->setFrameStyle(QFrame::Box | QFrame::Plain);
        splash_->setLineWidth(1);
    }
    splash_->setPixmap(QPixmap::fromImage(image));
    const int border = splash_->frameWidth();
    splash_->resize(picture.width + 2 * border, picture.height + 2 * border);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect placed = splash_->rect();
        placed.moveCenter(screen->availableGeometry().center());
        splash_->move(placed.topLeft());
    }
    splash_->show();
    splash_->raise();
    return 0;
}

int QtBackend::listen_for_text(const std::string& path, ExternalTextHandler on_text) {
    if (on_text == nullptr) return kUiBadArgument;
    text_server_ = std::make_unique<QLocalServer>();
    // Only this user may connect; a socket left by a run that ended without closing it goes.
    text_server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(to_qstring(path));
    if (!text_server_->listen(to_qstring(path))) {
        text_server_.reset();
        return kUiBadArgument;
    }
    QObject::connect(text_server_.get(), &QLocalServer::newConnection, [this, on_text] {
        while (QLocalSocket* socket = text_server_->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket,
                             &QLocalSocket::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, on_text] {
                while (socket->canReadLine()) {
                    QByteArray line = socket->readLine();
                    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
                    on_text(line.toStdString());
                }
            });
        }
    });
    return 0;
}

int QtBackend::set_close_enabled(int window, bool enabled) {
    const int result = UiBackend::set_close_enabled(window, enabled);
    if (result != 0) return result;
    // The Close item of an MDI child's system menu, and its close button.
    if (QMdiSubWindow* sub = slots_[window].sub) {
        if (QMenu* menu = sub->systemMenu()) {
            for (QAction* action : menu->actions()) {
                if (action->shortcut() == QKeySequence::Close ||
                    action->text().contains("Close", Qt::CaseInsensitive)) {
                    action->setEnabled(enabled);
                }
            }
        }
        const bool visible = sub->isVisible();
        sub->setWindowFlag(Qt::WindowCloseButtonHint, enabled);
        if (visible) sub->show();
    }
    return 0;
}

int QtBackend::open_about(const SplashPicture& picture, std::string_view text, Point at) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height) {
        return kUiBadArgument;
    }
    close_about();
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Colour c = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
            image.setPixel(x, y, qRgb(c.red, c.green, c.blue));
        }
    }
    {
        QPainter painter(&image);
        QFont font("Arial");
        font.setPixelSize(11);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(QApplication::palette().color(QPalette::ButtonText));
        painter.drawText(at.x, at.y, to_qstring(text));  // on the baseline, transparent
    }
    about_ = new QLabel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    about_->setObjectName("tavo_about");
    about_->setWindowTitle("About TAVO");
    about_->setFrameStyle(QFrame::Box | QFrame::Plain);
    about_->setLineWidth(1);
    about_->setPixmap(QPixmap::fromImage(image));
    const int border = about_->frameWidth();
    about_->resize(picture.width + 2 * border, picture.height + 2 * border);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect placed = about_->rect();
        placed.moveCenter(screen->availableGeometry().center());
        about_->move(placed.topLeft());
    }
    if (frame_ != nullptr) frame_->setEnabled(false);
    about_->show();
    about_->raise();
    about_->setFocus();
    return 0;
}

void QtBackend::close_about() {
    if (about_ == nullptr) return;
    if (frame_ != nullptr) frame_->setEnabled(true);
    // The keyboard goes back to the command line, which the disabled frame had lost it from.
    if (frame_ != nullptr) frame_->activateWindow();
    if (command_line_ != nullptr) command_line_->setFocus();
    about_->hide();
    about_->deleteLater();  // it may be the receiver of the event that closes it
    about_ = nullptr;
}

void QtBackend::close_splash() {
    if (splash_ == nullptr) return;
    splash_->hide();
    // It may be the receiver of the event that closes it.
    splash_->deleteLater();
    splash_ = nullptr;
}

void QtBackend::close_frame() {
    frame_closed_ = true;
    if (frame_ != nullptr) frame_->hide();
}

void QtBackend::set_clipboard_text(std::string_view text) {
    clipboard_ = text;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(to_qstring(text));
}

int QtBackend::copy_picture(int window, Point at, const SplashPicture& picture) {
    if (picture.width < 0 || picture.height < 0 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height) {
        return kUiBadArgument;
    }
    if (!window_exists(window) || slots_[window].surface == nullptr) return kUiBadWindow;
    if (picture.width == 0 || picture.height == 0) return 0;
    QImage source(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(source.scanLine(y));
        const Colour* from = picture.pixels.data() + static_cast<std::size_t>(y) * picture.width;
        for (int x = 0; x < picture.width; ++x)
            line[x] = qRgb(from[x].red, from[x].green, from[x].blue);
    }
    DrawingSurface* surface = slots_[window].surface;
    {
        QPainter painter(&surface->image());
        painter.drawImage(at.x, at.y, source);
    }
    surface->update();
    return 0;
}

namespace {
// An image no widget shows, drawn through the same context as the windows' surfaces.
class OffscreenImage : public qt::ImageContext {
public:
    explicit OffscreenImage(Size size)
        : qt::ImageContext(image_storage_),
          image_storage_(std::max(size.width, 1), std::max(size.height, 1), QImage::Format_RGB32) {
        image_storage_.fill(QColor(0, 0, 0));
    }
    const QImage& image() const { return image_storage_; }

private:
    QImage image_storage_;
};
}  // namespace

std::unique_ptr<DeviceContext> QtBackend::create_offscreen(Size size) {
    return std::make_unique<OffscreenImage>(size);
}

int QtBackend::copy_offscreen(int window, Point at, DeviceContext& picture) {
    auto* offscreen = dynamic_cast<OffscreenImage*>(&picture);
    if (offscreen == nullptr) return kUiBadArgument;
    if (!window_exists(window) || slots_[window].surface == nullptr) return kUiBadWindow;
    DrawingSurface* surface = slots_[window].surface;
    {
        QPainter painter(&surface->image());
        painter.drawImage(at.x, at.y, offscreen->image());
    }
    surface->update();
    return 0;
}

int QtBackend::grab_window(int window, bool whole, SplashPicture& picture) {
    if (!window_exists(window)) return kUiBadWindow;
    QWidget* widget = whole || slots_[window].surface == nullptr
                          ? slots_[window].outer
                          : static_cast<QWidget*>(slots_[window].surface);
    if (widget == nullptr) return kUiBadWindow;
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return kUiBadWindow;
    picture.width = image.width();
    picture.height = image.height();
    picture.pixels.clear();
    picture.pixels.reserve(static_cast<std::size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < picture.width; ++x) {
            picture.pixels.push_back({static_cast<std::uint8_t>(qRed(line[x])),
                                      static_cast<std::uint8_t>(qGreen(line[x])),
                                      static_cast<std::uint8_t>(qBlue(line[x]))});
        }
    }
    return 0;
}

QVBoxLayout* QtBackend::child_box(int window) {
    if (!window_exists(window) || window == kWindowFrame) return nullptr;
    if (const auto it = child_boxes_.find(window); it != child_boxes_.end()) return it->second;
    QVBoxLayout* layout = nullptr;
    if (QMdiSubWindow* sub = slots_[window].sub) {
        // The window's content moves into a box where strips can go above and below it.
        QWidget* content = sub->widget();
        sub->setWidget(nullptr);
        auto* box = new QWidget;
        layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        if (content != nullptr) layout->addWidget(content, 1);
        sub->setWidget(box);
    } else {
        layout = qobject_cast<QVBoxLayout*>(slots_[window].outer->layout());
    }
    if (layout != nullptr) child_boxes_[window] = layout;
    return layout;
}

int QtBackend::set_window_label(int window, std::string_view text) {
    const int kept = UiBackend::set_window_label(window, text);
    if (kept != 0) return kept;
    QLabel*& label = child_labels_[window];
    if (label == nullptr) {
        QVBoxLayout* layout = child_box(window);
        if (layout == nullptr) return kUiBadWindow;
        label = new QLabel(layout->parentWidget());
        label->setObjectName(QString("tavo_label_%1").arg(window));
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
    }
    label->setText(to_qstring(text));
    return 0;
}

void QtBackend::set_cursor(Cursor cursor) {
    UiBackend::set_cursor(cursor);
    while (QGuiApplication::overrideCursor() != nullptr) QGuiApplication::restoreOverrideCursor();
    if (cursor == Cursor::wait) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    if (cursor == Cursor::cross) QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
}

int QtBackend::capture_mouse(int window) {
    const int result = UiBackend::capture_mouse(window);
    if (result != 0) return result;
    QWidget* target = slots_[window].surface != nullptr
                          ? static_cast<QWidget*>(slots_[window].surface)
                          : slots_[window].outer;
    if (target != nullptr && target->isVisible()) target->grabMouse();
    return 0;
}

void QtBackend::release_mouse() {
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    UiBackend::release_mouse();
}

int QtBackend::set_clipboard_items(std::vector<ClipboardItem> items) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return kUiBadWindow;
    auto* data = new QMimeData;
    for (const ClipboardItem& item : items) {
        data->setData(QString::fromStdString(item.mime_type),
                      QByteArray(reinterpret_cast<const char*>(item.bytes.data()),
                                 static_cast<qsizetype>(item.bytes.size())));
    }
    clipboard->setMimeData(data);
    return UiBackend::set_clipboard_items(std::move(items));
}

std::string QtBackend::clipboard_text() const {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        return clipboard->text().toStdString();
    }
    return clipboard_;
}

// --- menus -----------------------------------------------------------------------------------

void QtBackend::fill_qmenu(QMenu* target, int window, int menu) {
    const std::vector<MenuEntry>* entries = menu_entries(menu);
    if (entries == nullptr) return;
    for (const MenuEntry& e : *entries) {
        switch (e.kind) {
            case MenuEntry::Kind::separator:
                target->addSeparator();
                break;
            case MenuEntry::Kind::popup: {
                QMenu* sub = target->addMenu(to_qstring(e.label));
                sub->setEnabled(e.enabled);
                if (e.checked) {
                    sub->menuAction()->setCheckable(true);
                    sub->menuAction()->setChecked(true);
                }
                fill_qmenu(sub, window, e.popup);
                break;
            }
            case MenuEntry::Kind::command: {
                // The accelerator text after the tab is shown; the key itself goes through the
                // program's key hook, not a Qt shortcut.
                QAction* action = target->addAction(to_qstring(e.label));
                action->setEnabled(e.enabled);
                action->setData(e.id);
                if (e.checked) {
                    action->setCheckable(true);
                    action->setChecked(true);
                }
                const int id = e.id;
                if (window < 0) break;  // a tracked popup returns its choice instead
                QObject::connect(action, &QAction::triggered, [this, window, id] {
                    if (WindowHandler* h = slots_[window].handler) {
                        h->on_command(window, kMenuCommandBase + id);
                    }
                });
                break;
            }
        }
    }
}

void QtBackend::menu_bar_changed(int window) {
    if (frame_ == nullptr || !window_exists(window)) return;
    QMenuBar* bar = nullptr;
    if (window == kWindowFrame) {
        bar = frame_->menuBar();
    } else if (slots_[window].sub == nullptr && slots_[window].outer->layout() != nullptr) {
        // An owned popup (the edit window) carries its menu bar above its pane.
        if (slots_[window].menu_bar == nullptr) {
            slots_[window].menu_bar = new QMenuBar(slots_[window].outer);
            slots_[window].menu_bar->setObjectName(QString("tavo_menu_bar_%1").arg(window));
            slots_[window].outer->layout()->setMenuBar(slots_[window].menu_bar);
        }
        bar = slots_[window].menu_bar;
    }
    if (bar == nullptr) return;
    // clear() takes the actions away but leaves the bar's menus as its children: without this,
    // every change of any menu left a whole bar of hidden top-level menus behind, and the
    // program grew slower and larger with each one. A menu may be the one whose command is
    // running, so it goes when the program next waits for events.
    for (QAction* a : bar->actions()) {
        if (QMenu* m = a->menu(); m != nullptr && m->parent() == bar) {
            m->hide();
            retired_menus_.emplace_back(m);
        }
    }
    bar->clear();
    const int menu = menu_bar(window);
    const std::vector<MenuEntry>* entries = menu != 0 ? menu_entries(menu) : nullptr;
    if (entries == nullptr) return;
    for (const MenuEntry& e : *entries) {
        if (e.kind == MenuEntry::Kind::popup) {
            QMenu* popup = bar->addMenu(to_qstring(e.label));
            popup->setEnabled(e.enabled);
            fill_qmenu(popup, window, e.popup);
        } else if (e.kind == MenuEntry::Kind::command) {
            QAction* action = bar->addAction(to_qstring(e.label));
            action->setEnabled(e.enabled);
            const int id = e.id;
            QObject::connect(action, &QAction::triggered, [this, window, id] {
                if (WindowHandler* h = slots_[window].handler) {
                    h->on_command(window, kMenuCommandBase + id);
                }
            });
        }
    }
}

// --- the edit window, limits, system menus, the Cancel box ---------------------------------

int QtBackend::create_edit_pane(int window, int tab_columns) {
    if (!window_exists(window)) return kUiBadWindow;
    Slot& slot = slots_[window];
    if (slot.editor != nullptr) return 0;
    QLayout* layout = slot.outer->layout();
    if (layout == nullptr || slot.sub != nullptr) return kUiBadWindow;
    auto* editor = new QPlainTextEdit(slot.outer);
    editor->setObjectName(QString("tavo_editor_%1").arg(window));
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    editor->setFont(fixed);
    editor->setTabStopDistance(QFontMetricsF(fixed).horizontalAdvance('X') *
                               std::max(tab_columns, 1));
    // The editor takes the place of the drawing surface.
    if (slot.surface != nullptr) slot.surface->hide();
    layout->addWidget(editor);
    slot.editor = editor;
    // The title marks unsaved changes with a '*', as editors do: Qt puts it where the title
    // holds its "[*]".
    QWidget* outer = slot.outer;
    QObject::connect(editor->document(), &QTextDocument::modificationChanged,
                     [outer](bool modified) { outer->setWindowModified(modified); });
    outer->setWindowTitle(with_modified_mark(outer->windowTitle()));
    UiBackend::create_edit_pane(window, tab_columns);
    return 0;
}

int QtBackend::set_edit_text(int window, std::string_view text) {
    if (!has_edit_pane(window)) return kUiBadWindow;
    slots_[window].editor->setPlainText(to_qstring(text));
    return 0;
}

int QtBackend::append_edit_text(int window, std::string_view text) {
    if (!has_edit_pane(window)) return kUiBadWindow;
    QPlainTextEdit* editor = slots_[window].editor;
    QTextCursor cursor = editor->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(to_qstring(text));
    editor->setTextCursor(cursor);
    return 0;
}

std::string QtBackend::edit_text(int window) const {
    if (!has_edit_pane(window)) return {};
    return slots_[window].editor->toPlainText().toStdString();
}

int QtBackend::set_edit_selection(int window, int start, int end) {
    if (!has_edit_pane(window)) return kUiBadWindow;
    QPlainTextEdit* editor = slots_[window].editor;
    const QString text = editor->toPlainText();
    // Byte offsets of the UTF-8 text to character positions.
    auto position = [&](int bytes) {
        const QByteArray utf8 = text.toUtf8().left(std::max(bytes, 0));
        return static_cast<int>(QString::fromUtf8(utf8).size());
    };
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(position(std::min(start, end)));
    cursor.setPosition(position(std::max(start, end)), QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    return 0;
}

std::pair<int, int> QtBackend::edit_selection(int window) const {
    if (!has_edit_pane(window)) return {0, 0};
    const QTextCursor cursor = slots_[window].editor->textCursor();
    const QString text = slots_[window].editor->toPlainText();
    const auto bytes = [&](int chars) {
        return static_cast<int>(text.left(chars).toUtf8().size());
    };
    return {bytes(cursor.selectionStart()), bytes(cursor.selectionEnd())};
}

bool QtBackend::edit_can_undo(int window) const {
    return has_edit_pane(window) && slots_[window].editor->document()->isUndoAvailable();
}

int QtBackend::replace_edit_selection(int window, std::string_view text) {
    if (!has_edit_pane(window)) return kUiBadWindow;
    QPlainTextEdit* editor = slots_[window].editor;
    QTextCursor cursor = editor->textCursor();
    cursor.insertText(to_qstring(text));
    editor->setTextCursor(cursor);
    return 0;
}

int QtBackend::edit_undo(int window) {
    if (!has_edit_pane(window)) return kUiBadWindow;
    QPlainTextEdit* editor = slots_[window].editor;
    if (!editor->document()->isUndoAvailable()) return kUiBadArgument;
    editor->undo();
    return 0;
}

// The editor scrolls by whole lines: its vertical scroll value is the top line.
int QtBackend::set_edit_top_line(int window, int line) {
    if (!has_edit_pane(window)) return kUiBadWindow;
    slots_[window].editor->verticalScrollBar()->setValue(std::max(line, 0));
    return 0;
}

int QtBackend::edit_top_line(int window) const {
    if (!has_edit_pane(window)) return 0;
    return slots_[window].editor->verticalScrollBar()->value();
}

int QtBackend::set_edit_modified(int window, bool modified) {
    if (!has_edit_pane(window)) return kUiBadWindow;
    slots_[window].editor->document()->setModified(modified);
    return 0;
}

bool QtBackend::edit_modified(int window) const {
    return has_edit_pane(window) && slots_[window].editor->document()->isModified();
}

void QtBackend::focus_edit_pane(int window) {
    if (has_edit_pane(window)) slots_[window].editor->setFocus();
}

DialogResult QtBackend::text_fields_dialog(TextFieldsDialog& request) {
    QDialog dialog(frame_);
    dialog.setObjectName(QString("tavo_dialog_%1").arg(request.id));
    dialog.setWindowTitle(to_qstring(request.title));
    auto* layout = new QGridLayout(&dialog);
    std::vector<QLineEdit*> fields;
    for (std::size_t k = 0; k < request.labels.size(); ++k) {
        const int row = static_cast<int>(k);
        layout->addWidget(new QLabel(to_qstring(request.labels[k]), &dialog), row, 0);
        auto* field = new QLineEdit(&dialog);
        field->setObjectName(QString("tavo_dialog_field_%1").arg(row));
        field->setMaxLength(std::max(request.max_length, 1));
        if (k < request.values.size()) field->setText(to_qstring(request.values[k]));
        if (k == 0) field->selectAll();
        layout->addWidget(field, row, 1);
        fields.push_back(field);
    }
    auto* column = new QVBoxLayout;
    int pressed = 0;
    // A text is read by the rule of every question: a line the command language would run
    // ("a = 7", "list_radii", "// c") is no text and is refused, the dialog staying open for it
    // to be put right; in quotes it is the text it quotes. Blanks alone are an empty text.
    const auto refused_field = [this, &fields]() -> QLineEdit* {
        for (QLineEdit* field : fields) {
            const std::string typed = field->text().toStdString();
            if (field_takes_value(typed)) continue;
            if (typed.find_first_not_of(" \t") != std::string::npos && is_no_answer(typed))
                return field;
        }
        return nullptr;
    };
    auto add_button = [&](const std::string& label, int code, bool is_default) {
        auto* button = new QPushButton(to_qstring(label), &dialog);
        button->setDefault(is_default);
        button->setObjectName(QString("tavo_dialog_button_%1").arg(code));
        QObject::connect(button, &QPushButton::clicked, [&dialog, &pressed, &refused_field, code] {
            if (QLineEdit* field = code >= 0 ? refused_field() : nullptr) {
                const std::string reason = "Not a text: " + field->text().toStdString() +
                                           " is a line the program runs; in quotes it is a text";
                QMessageBox box(QMessageBox::Warning, dialog.windowTitle(), to_qstring(reason),
                                QMessageBox::Ok, &dialog);
                qt::exec_dialog(box, ModalWaitKind::message_box, reason);
                field->setFocus();
                field->selectAll();
                return;
            }
            pressed = code;
            if (code < 0)
                dialog.reject();
            else
                dialog.accept();
        });
        column->addWidget(button);
    };
    add_button("OK", 0, true);
    for (std::size_t k = 0; k < request.buttons.size(); ++k) {
        add_button(request.buttons[k], static_cast<int>(k) + 1, false);
    }
    add_button("Cancel", -1, false);
    column->addStretch(1);
    layout->addLayout(column, 0, 2, std::max(static_cast<int>(fields.size()), 1), 1);
    if (!fields.empty()) fields.front()->setFocus();
    if (qt::exec_dialog(dialog, ModalWaitKind::text_fields_dialog) != QDialog::Accepted) {
        return DialogResult::cancelled;
    }
    request.values.clear();
    for (QLineEdit* field : fields)
        request.values.push_back(typed_name(field->text().toStdString()));
    request.button = pressed;
    return DialogResult::ok;
}

int QtBackend::set_size_limits(int window, Size minimum, Size maximum) {
    if (!window_exists(window)) return kUiBadWindow;
    QWidget* w = slots_[window].outer;
    w->setMinimumSize(std::max(minimum.width, 0), std::max(minimum.height, 0));
    w->setMaximumSize(maximum.width > 0 ? maximum.width : QWIDGETSIZE_MAX,
                      maximum.height > 0 ? maximum.height : QWIDGETSIZE_MAX);
    return 0;
}

void QtBackend::add_system_items(int window) {
    QMdiSubWindow* sub = slots_[window].sub;
    if (sub == nullptr || sub->systemMenu() == nullptr) return;
    QMenu* menu = sub->systemMenu();
    for (QAction* a : menu->actions()) {
        if (a->property("tavo_system_item").toBool()) {
            menu->removeAction(a);
            a->deleteLater();
        }
    }
    if (system_menu_items().empty()) return;
    QAction* separator = menu->addSeparator();
    separator->setProperty("tavo_system_item", true);
    for (const MenuEntry& e : system_menu_items()) {
        if (e.kind != MenuEntry::Kind::command) continue;
        QAction* action = menu->addAction(to_qstring(e.label));
        action->setProperty("tavo_system_item", true);
        action->setCheckable(true);
        action->setChecked(e.checked);
        action->setEnabled(e.enabled);
        const int id = e.id;
        // System-menu items are the program's, not the window's: the frame takes them.
        QObject::connect(action, &QAction::triggered, [this, window, id] {
            if (WindowHandler* h = slots_[kWindowFrame].handler) {
                h->on_command(window, kSystemMenuCommandBase + id);
            }
        });
    }
}

int QtBackend::set_system_menu_items(const std::vector<MenuEntry>& items) {
    UiBackend::set_system_menu_items(items);
    for (int n = 1; n < kWindowCount; ++n) add_system_items(n);
    return 0;
}

int QtBackend::open_print_cancel_box(std::string_view title, std::string_view text) {
    close_print_cancel_box();
    cancel_pressed_ = false;
    auto* box = new QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    box->setObjectName("tavo_print_cancel");
    box->setWindowTitle(to_qstring(title));
    auto* layout = new QVBoxLayout(box);
    cancel_text_ = new QLabel(to_qstring(text), box);
    cancel_text_->setObjectName("tavo_print_cancel_text");
    auto* button = new QPushButton(QObject::tr("Cancel"), box);
    button->setObjectName("tavo_print_cancel_button");
    layout->addWidget(cancel_text_);
    layout->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, [this] { cancel_pressed_ = true; });
    cancel_box_ = box;
    if (frame_ != nullptr) frame_->setEnabled(false);
    box->adjustSize();
    // Where no frame shows (printing from a script), in the middle of the screen; else the
    // question's place is chosen as it shows.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        box->move(screen->availableGeometry().center() - box->rect().center());
    }
    box->show();
    modal_wait_begins({ModalWaitKind::print_cancel_box, std::string(title),
                       [this] { cancel_pressed_ = true; }, false});
    return 0;
}

void QtBackend::set_print_cancel_text(std::string_view text) {
    if (cancel_text_ != nullptr) cancel_text_->setText(to_qstring(text));
}

bool QtBackend::print_cancel_requested() {
    if (cancel_box_ == nullptr) return false;
    QApplication::processEvents(QEventLoop::AllEvents);
    force_c_numeric_locale();
    return cancel_pressed_;
}

void QtBackend::close_print_cancel_box() {
    if (frame_ != nullptr) frame_->setEnabled(true);
    delete cancel_box_;
    cancel_box_ = nullptr;
    cancel_text_ = nullptr;
}

void QtBackend::arrange_icons() {
    if (mdi_ == nullptr) return;
    // Minimised children in a row along the bottom edge, left to right in window order.
    int x = 0;
    for (int n = 1; n < kWindowCount; ++n) {
        QMdiSubWindow* sub = slots_[n].sub;
        if (sub == nullptr || !sub->isVisible() || !sub->isMinimized()) continue;
        const QSize size = sub->size();
        if (x > 0 && x + size.width() > mdi_->viewport()->width()) x = 0;
        sub->move(x, mdi_->viewport()->height() - size.height());
        x += size.width();
    }
}

// --- dialogs ---------------------------------------------------------------------------------

namespace {

// The folder a file dialog shows first: the request's. A folder not made yet would be taken by
// the dialog for a file in its parent, its last part offered as the name ("len"), and Return
// would save beside the folder: a Save dialog makes the folder its file goes to, as the save
// would, and an Open dialog shows the nearest folder there is.
std::string shown_folder(const FileDialogRequest& request) {
    std::string folder = request.folder;
    if (request.save && !folder.empty()) make_folder(folder);
    while (!folder.empty() && !is_folder(folder)) {
        const std::size_t slash = folder.find_last_of('/');
        folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
    }
    return folder;
}

// The file dialog that completes a typed name by the rule the console's dialog follows
// (complete_dialog_name) just before it takes it: the name field then holds the full file
// meant, so that the dialog's own checks (a file that must be there, a file it would replace)
// are made on that file, and the caller learns whether the name was completed.
class CompletingFileDialog : public QFileDialog {
public:
    CompletingFileDialog(QWidget* parent, const FileDialogRequest& request,
                         const QStringList& filters)
        : QFileDialog(parent, to_qstring(request.title), to_qstring(shown_folder(request))),
          request_(request),
          filters_(filters) {}

    bool completed() const { return completed_; }
    // The dialog's own New Folder, Rename and Delete are off while it shows a folder the caller
    // keeps as it is, and on again elsewhere: the user's own folders stay theirs to sort.
    void follow_kept_folder() {
        if (!request_.keep_folder) return;
        const bool kept = request_.keep_folder(directory().absolutePath().toStdString());
        if (testOption(QFileDialog::ReadOnly) != kept) setOption(QFileDialog::ReadOnly, kept);
        // Read-only leaves the list's own New Folder action as it was, and the folder it makes
        // is made whatever the option says.
        if (auto* make = findChild<QAction*>("qt_new_folder_action")) make->setEnabled(!kept);
    }
    int chosen_filter() const {
        return std::max(0, static_cast<int>(filters_.indexOf(selectedNameFilter())));
    }
    // The extension the dialog itself adds follows the chosen type, so that Open is offered for
    // a name typed without the extension of a file that is there.
    void follow_chosen_type() {
        setDefaultSuffix(to_qstring(file_dialog_extension(request_, chosen_filter())));
    }

    void accept() override {
        completed_ = false;
        auto* edit = findChild<QLineEdit*>("fileNameEdit");
        const QString typed = edit != nullptr ? edit->text() : QString();
        if (typed.isEmpty()) {
            QFileDialog::accept();
            return;
        }
        // The name meant, as the console's dialog reads it: blanks around it are no part of it
        // (a blank typed last would otherwise end up before the extension), one quoted name is
        // the name inside its quotes, blanks and all, and "~/" is the home folder. Each is
        // checked and completed as any other name is, so that no quote or '~' takes a name past
        // the rules. A quote elsewhere would part the field into several names, of which the
        // dialog would take one the user did not type: refused, as one dialog chooses one file.
        // "~user" is the dialog's own.
        const QString trimmed = typed.trimmed();
        QString name = trimmed;
        if (trimmed.isEmpty()) {
            refuse("Not a file name: \"" + typed.toStdString() + "\"");
            return;
        }
        // A name given as "" names no file, as on a command line.
        if (trimmed == u"\"\"") {
            refuse(std::string("\"\" names no file: nothing is ") +
                   (request_.save ? "written" : "read"));
            return;
        }
        if (trimmed.contains(u'"')) {
            if (trimmed.size() < 3 || !trimmed.startsWith(u'"') || !trimmed.endsWith(u'"') ||
                trimmed.mid(1, trimmed.size() - 2).contains(u'"')) {
                refuse("Not a file name: " + typed.toStdString());
                return;
            }
            name = trimmed.mid(1, trimmed.size() - 2);
        } else if (trimmed == u"~" || trimmed.startsWith(u"~/")) {
            name = QDir::homePath() + trimmed.mid(1);
        } else if (trimmed.startsWith(u'~')) {
            QFileDialog::accept();
            return;
        }
        const QString full =
            QDir::cleanPath(QDir::isAbsolutePath(name) ? name : directory().filePath(name));
        // A folder to go into: the dialog's own.
        if (QFileInfo(full).isDir()) {
            QFileDialog::accept();
            return;
        }
        // A name that holds no file's name is refused as the console's dialog refuses it, named
        // as read, and the dialog stays open for the name to be put right.
        if (names_no_file(name.toStdString())) {
            refuse("Not a file name: " + name.toStdString());
            return;
        }
        const std::string named =
            complete_dialog_name(request_, chosen_filter(), full.toStdString(), &completed_);
        if (const std::string refused =
                request_.save ? make_save_folder(named) : dialog_name_too_long(named);
            !refused.empty()) {
            refuse(refused);
            return;
        }
        if (request_.refuse_file) {
            if (const std::string refused = request_.refuse_file(named); !refused.empty()) {
                refuse(refused);
                return;
            }
        }
        // The field holds the file meant, and no file picked in the list stands for it instead.
        if (auto* list = findChild<QAbstractItemView*>("listView");
            list != nullptr && list->selectionModel() != nullptr) {
            list->selectionModel()->clearSelection();
        }
        {
            const QSignalBlocker quiet(edit);
            edit->setText(to_qstring(named));
        }
        // A file that is there is replaced only when the user says so. Asked in a box of the
        // program's own, as the console's dialog asks, and not in the dialog's: every question
        // the program waits on is one its waits tell of, and the dialog's is none. A file the
        // program writes nothing into is not asked about: its command refuses the name.
        if (const QFileInfo there(to_qstring(named));
            request_.save && there.exists() && !there.isDir()) {
            if (write_refusal(named).empty() && !replace_answered_yes(named)) return;
            setOption(QFileDialog::DontConfirmOverwrite, true);
            QFileDialog::accept();
            setOption(QFileDialog::DontConfirmOverwrite, false);
            return;
        }
        QFileDialog::accept();
    }

private:
    // Asked over the dialog, No the answer Return gives; the dialog stays open on No.
    bool replace_answered_yes(const std::string& path) {
        const std::string question = replace_file_question(path);
        QMessageBox box(QMessageBox::Warning, windowTitle(), to_qstring(question),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setDefaultButton(QMessageBox::No);
        return qt::exec_dialog(box, ModalWaitKind::message_box, question) == QMessageBox::Yes;
    }

    // Told in a box over the dialog, which stays open.
    void refuse(const std::string& reason) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), to_qstring(reason), QMessageBox::Ok,
                        this);
        qt::exec_dialog(box, ModalWaitKind::message_box, reason);
    }

    const FileDialogRequest& request_;
    const QStringList& filters_;
    bool completed_ = false;
};

}  // namespace

DialogResult QtBackend::file_dialog(FileDialogRequest& request) {
    QStringList filters;
    for (const FileFilter& f : request.filters) {
        // Descriptions that already name their pattern ("Lens files (*.len)") show it once.
        const std::string named = "(" + f.pattern + ")";
        const bool has_pattern =
            f.description.size() >= named.size() &&
            f.description.compare(f.description.size() - named.size(), named.size(), named) == 0;
        filters << to_qstring(has_pattern ? f.description : f.description + " " + named);
    }
    CompletingFileDialog dialog(frame_, request, filters);
    dialog.setObjectName("tavo_file_dialog");
    // Our own dialog, not the desktop's: it carries the two folder buttons.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const int index = std::clamp(request.filter_index, 0, static_cast<int>(filters.size()) - 1);
        dialog.selectNameFilter(filters[index]);
    }
    dialog.follow_chosen_type();
    // Every way into a folder (the side bar, the path list, Back, a folder typed or opened, the
    // folder buttons) sets the root of the dialog's file model, which tells of it before the
    // dialog shows the folder.
    dialog.follow_kept_folder();
    if (auto* files = dialog.findChild<QFileSystemModel*>(); files != nullptr) {
        QObject::connect(files, &QFileSystemModel::rootPathChanged,
                         [&dialog](const QString&) { dialog.follow_kept_folder(); });
    }
    QObject::connect(&dialog, &QFileDialog::directoryEntered,
                     [&dialog](const QString&) { dialog.follow_kept_folder(); });
    QObject::connect(&dialog, &QFileDialog::filterSelected,
                     [&dialog](const QString&) { dialog.follow_chosen_type(); });
    if (request.save && !request.path.empty()) {
        dialog.selectFile(QFileInfo(to_qstring(request.path)).fileName());
    }
    if (!request.ok_label.empty()) {
        dialog.setLabelText(QFileDialog::Accept, to_qstring(request.ok_label));
    }
    // The folder buttons sit in the dialog's own layout, below its buttons; without a folder
    // to offer there is no strip.
    const FileDialogFolders& common = file_dialog_folders();
    const std::string& private_label =
        request.private_label.empty() ? common.private_label : request.private_label;
    const std::string& public_label =
        request.public_label.empty() ? common.public_label : request.public_label;
    const bool folder_buttons = !private_label.empty() || !public_label.empty();
    if (auto* layout = dialog.layout(); layout != nullptr && folder_buttons) {
        auto* strip = new QWidget(&dialog);
        auto* row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 0, 0, 0);
        if (!common.row_label.empty())
            row->addWidget(new QLabel(to_qstring(common.row_label), strip));
        struct FolderButton {
            const std::string& label;
            bool is_public;
            const char* name;
            int help_topic;
        };
        const FolderButton buttons[] = {
            {private_label, false, "tavo_private_button",
             request.private_help_topic != 0 ? request.private_help_topic
                                             : common.private_help_topic},
            {public_label, true, "tavo_public_button",
             request.public_help_topic != 0 ? request.public_help_topic
                                            : common.public_help_topic}};
        for (const auto& [label, is_public, name, help_topic] : buttons) {
            if (label.empty()) continue;
            auto* button = new QPushButton(to_qstring(label), strip);
            button->setObjectName(name);
            // The name field keeps the keys: a button takes none of them, nor the focus when it
            // is clicked.
            button->setAutoDefault(false);
            button->setFocusPolicy(Qt::NoFocus);
            qt::set_control_help(button, help_topic);
            // The folder of the type chosen when the button is pressed. The name typed stays:
            // the dialog empties its field when it changes folder, and the user who typed the
            // name and then chose the folder would have lost it.
            QObject::connect(button, &QPushButton::clicked,
                             [&dialog, &request, &filters, is_public = is_public] {
                                 const int chosen =
                                     static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
                                 auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
                                 const QString typed = edit != nullptr ? edit->text() : QString();
                                 dialog.setDirectory(to_qstring(file_dialog_button_folder(
                                     request, std::max(chosen, 0), is_public)));
                                 if (edit == nullptr) return;
                                 if (!typed.isEmpty() && edit->text() != typed)
                                     edit->setText(typed);
                                 edit->setFocus(Qt::OtherFocusReason);
                             });
            row->addWidget(button);
        }
        row->addStretch(1);
        // The dialog's own layout is a grid: the strip takes a whole row of it, or it would be
        // squeezed into the narrow first column and its buttons could not be seen. The row is
        // the top one, above the folder the dialog shows: below the name field the list of
        // names completing a typed one would cover it, and a click meant for a button would
        // pick a file.
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            struct Placed {
                QLayoutItem* item;
                int row, column, rows, columns;
            };
            std::vector<Placed> placed;
            for (int k = grid->count() - 1; k >= 0; --k) {
                Placed p{};
                grid->getItemPosition(k, &p.row, &p.column, &p.rows, &p.columns);
                p.item = grid->takeAt(k);
                placed.push_back(p);
            }
            for (const Placed& p : placed)
                grid->addItem(p.item, p.row + 1, p.column, p.rows, p.columns);
            grid->addWidget(strip, 0, 0, 1, std::max(grid->columnCount(), 1));
        } else {
            layout->addWidget(strip);
        }
    }
    qt::add_dialog_help_button(dialog, request.help_topic);
    if (qt::exec_dialog(dialog, ModalWaitKind::file_dialog) != QDialog::Accepted) {
        return DialogResult::cancelled;
    }
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return DialogResult::cancelled;
    request.path = chosen.front().toStdString();
    request.filter_index = dialog.chosen_filter();
    request.completed = dialog.completed();
    return DialogResult::ok;
}

DialogResult QtBackend::font_dialog(const std::string& caption, FontDescription& font) {
    // The font in use is preselected: the one named when this system has it (and, for a
    // fixed-width choice, it is fixed-width), else the fixed font the text areas fall back to.
    const QString face = to_qstring(font.face);
    const bool known = !face.isEmpty() && QFontDatabase::hasFamily(face) &&
                       (!font.fixed_pitch || QFontDatabase::isFixedPitch(face));
    QFont initial = known || !font.fixed_pitch
                        ? QFont(face)
                        : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (font.height > 0) initial.setPixelSize(font.height);
    initial.setWeight(font.weight >= 600 ? QFont::Bold : QFont::Normal);
    initial.setItalic(font.italic);
    QFontDialog dialog(frame_);
    dialog.setObjectName("tavo_font_dialog");
    dialog.setWindowTitle(to_qstring(caption));
    dialog.setOption(QFontDialog::DontUseNativeDialog, true);
    if (font.fixed_pitch) dialog.setOption(QFontDialog::MonospacedFonts, true);
    dialog.setOption(QFontDialog::ScalableFonts, true);
    // Set once the list holds only the fonts offered, so that the choice is among them.
    dialog.setCurrentFont(initial);
    qt::add_dialog_help_button(dialog, font.help_topic);
    if (qt::exec_dialog(dialog, ModalWaitKind::font_dialog) != QDialog::Accepted) {
        return DialogResult::cancelled;
    }
    const QFont chosen = dialog.selectedFont();
    font.face = chosen.family().toStdString();
    font.height = chosen.pixelSize() > 0 ? chosen.pixelSize() : QFontMetrics(chosen).height();
    font.weight = chosen.weight() >= QFont::DemiBold ? 700 : 400;
    font.italic = chosen.italic();
    return DialogResult::ok;
}

void QtBackend::request_close(int window) {
    if (!close_enabled(window)) return;  // Close is greyed in its system menu
    WindowHandler* h = slots_[window].handler;
    if (h != nullptr && !h->on_close_request(window)) return;
    if (!window_exists(window)) return;  // the handler destroyed it
    if (window == kWindowFrame) {
        close_frame();
    } else {
        slots_[window].outer->hide();
        if (active_ == window) active_ = -1;
    }
}

bool QtBackend::filter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (splash_ != nullptr && (type == QEvent::KeyPress ||
                               (type == QEvent::MouseButtonPress &&
                                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton))) {
        close_splash();
        return true;
    }
    if (about_ != nullptr && (type == QEvent::KeyPress || type == QEvent::MouseButtonPress)) {
        close_about();
        return true;
    }
    if (polling_escape_) {
        switch (type) {
            case QEvent::KeyRelease:
                if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) escape_seen_ = true;
                return true;
            case QEvent::MouseButtonRelease: {
                // The release of a drag that holds the mouse (a slider's thumb, whose routine
                // is what polls) ends the drag, on its way through the window to the widget;
                // kept from it, the drag would go on with every later click and move.
                const QWidget* grabber = QWidget::mouseGrabber();
                if (grabber != nullptr &&
                    (watched == grabber || watched == grabber->window()->windowHandle())) {
                    return false;
                }
                return true;
            }
            case QEvent::KeyPress:
            case QEvent::ShortcutOverride:
            // A click while a command runs must not start another one inside it.
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
                return true;
            default:
                break;
        }
    }
    if (type == QEvent::KeyPress && key_hook() != nullptr && watched->isWidgetType()) {
        // Keys reach the program's accelerators before any widget sees them. Only the first
        // delivery counts: Qt offers the same event to each parent in turn.
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & Qt::ControlModifier) != 0 && !key->isAutoRepeat() &&
            static_cast<QWidget*>(watched)->hasFocus()) {
            // The window of the widget that has the focus, not the last one activated: Ctrl+S
            // in the editor saves its text, on the command line the lens.
            const int window = window_holding(static_cast<QWidget*>(watched)) == kWindowEdit
                                   ? kWindowEdit
                                   : kWindowFrame;
            if (key_hook()(window, qt::to_key_event(*key))) return true;
        }
    }
    if (type == QEvent::KeyPress && command_line_ != nullptr &&
        (watched == command_line_ || watched == command_line_->lineEdit())) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The program sees the line's keys first (a sheet's moves, Escape), once: Qt offers an
        // ignored key to the parent too.
        const bool plain = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
        if (plain && command_key_hook() != nullptr && static_cast<QWidget*>(watched)->hasFocus()) {
            const KeyEvent e = qt::to_key_event(*key);
            if (e.key != key_none && command_key_hook()(e)) return true;
        }
        if (recall_history(*key)) return true;
    }
    if (type == QEvent::KeyPress && choice_list_ != nullptr && watched == choice_list_ &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && command_key_hook() != nullptr) {
        // The Choices window belongs to the command line's question: where the window system
        // gave it the keyboard, Escape there gives the question up as on the command line, so
        // that the question does not go on waiting for an answer.
        const KeyEvent e = qt::to_key_event(*static_cast<QKeyEvent*>(event));
        if (command_key_hook()(e)) return true;
    }
    // Placed as it shows, before the window system maps it: at the place Qt would give it, in
    // the middle of the frame, it would lie on the windows' title bars and the status line.
    if (type == QEvent::Show && !event->spontaneous() && is_question(watched)) {
        place_question(static_cast<QWidget*>(watched));
    }
    if ((type == QEvent::Move || type == QEvent::Resize) && watched->isWidgetType()) {
        note_normal_place(watched);
        note_moved_by_user(watched);
    }
    if (type == QEvent::FocusIn && command_line_ != nullptr &&
        qobject_cast<QMdiSubWindow*>(watched) != nullptr && window_of(watched) >= 0) {
        // A child window's frame takes the keyboard when its title bar or the free part of its
        // strip is clicked, also with the child in front already (no activation then gives it
        // back): nothing in it is typed into, and the keys go on to the command line.
        QTimer::singleShot(0, command_line_, [this] {
            if (qobject_cast<QMdiSubWindow*>(QApplication::focusWidget()) != nullptr) {
                command_line_->setFocus();
            }
        });
    }
    if (type != QEvent::Close && type != QEvent::Move) return false;
    if (!watched->isWidgetType()) return false;
    const int window = window_of(watched);
    if (window < 0) return false;
    if (type == QEvent::Move) {
        if (WindowHandler* h = slots_[window].handler) {
            const QPoint pos = static_cast<QMoveEvent*>(event)->pos();
            h->on_move(window, {pos.x(), pos.y()});
        }
        return false;
    }
    // The handler decides; the window is hidden, never deleted, by a close request.
    event->ignore();
    request_close(window);
    return true;
}

}  // namespace

std::unique_ptr<UiBackend> make_qt_backend(int& argc, char** argv) {
    return std::make_unique<QtBackend>(argc, argv);
}

}  // namespace platform

// --- panes inside a numbered window ----------------------------------------------------------

namespace platform {
namespace {

int QtBackend::create_pane(int window, int pane, bool vertical_bar, WindowHandler* handler) {
    if (!is_pane(pane) || !window_exists(window) || window == kWindowFrame || is_pane(window)) {
        return kUiBadWindow;
    }
    if (slots_[pane].outer != nullptr) return kUiWindowExists;
    Slot slot;
    slot.handler = handler;
    qt::SurfaceEvents events;
    events.resized = [this, pane](Size size) {
        if (WindowHandler* h = slots_[pane].handler) h->on_size(pane, size);
    };
    events.repaint = [this, pane](DeviceContext& dc) {
        if (WindowHandler* h = slots_[pane].handler) h->on_paint(pane, dc);
    };
    events.key = [this, pane](const KeyEvent& e) {
        if (WindowHandler* h = slots_[pane].handler) h->on_key(pane, e);
    };
    events.mouse = [this, pane](const MouseEvent& e) {
        if (WindowHandler* h = slots_[pane].handler) h->on_mouse(pane, e);
        keys_to_command_line_after_click(pane, e);
    };
    if (vertical_bar) {
        events.wheel = [this, pane](int notches) {
            WindowHandler* h = slots_[pane].handler;
            ScrollEvent e;
            e.bar = ScrollBar::vertical;
            e.action = notches > 0 ? ScrollAction::line_up : ScrollAction::line_down;
            for (int k = 0; h != nullptr && k < 3 * std::abs(notches); ++k) h->on_scroll(pane, e);
        };
    }
    // Made inside the window so that it goes with it; a band layout gives it its place.
    QWidget* parent = slots_[window].outer;
    auto* box = new QWidget(parent);
    box->setObjectName(QString("tavo_pane_%1").arg(pane));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    slot.surface = new DrawingSurface(std::move(events), box);
    slot.surface->setObjectName(QString("tavo_surface_%1").arg(pane));
    // A click on a pane leaves the keys to the command line, as on a text window.
    slot.surface->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(slot.surface, 0, 0);
    if (vertical_bar) {
        auto* bar = new QScrollBar(Qt::Vertical, box);
        bar->setObjectName(QString("tavo_vscroll_%1").arg(pane));
        bar->setRange(0, 0);
        QObject::connect(bar, &QAbstractSlider::actionTriggered, [this, pane, bar](int a) {
            bool known = false;
            ScrollEvent e;
            e.bar = ScrollBar::vertical;
            e.action = to_scroll_action(a, &known);
            e.position = bar->sliderPosition();
            WindowHandler* h = slots_[pane].handler;
            if (known && h != nullptr) h->on_scroll(pane, e);
        });
        grid->addWidget(bar, 0, 1);
        slot.bars[1] = bar;
    }
    slot.outer = box;
    slots_[pane] = slot;
    pane_windows_[static_cast<std::size_t>(pane - kPaneFirst)] = window;
    box->show();
    return 0;
}

int QtBackend::set_band_layout(int window, const BandLayout& layout) {
    if (!window_exists(window) || window == kWindowFrame || is_pane(window)) return kUiBadWindow;
    if (const auto it = band_boxes_.find(window); it != band_boxes_.end()) {
        it->second->set_layout(layout);
        return 0;
    }
    if (layout.strip_height > 0 && create_tool_strip(window, layout.strip_height) != 0) {
        return kUiBadWindow;
    }
    if (child_labels_[window] == nullptr && set_window_label(window, window_label(window)) != 0) {
        return kUiBadWindow;
    }
    QVBoxLayout* vbox = child_box(window);
    Slot& slot = slots_[window];
    if (vbox == nullptr || slot.surface == nullptr) return kUiBadWindow;
    auto* bands = new BandBox(layout);
    bands->setObjectName(QString("tavo_bands_%1").arg(window));
    // What the box held moves into the bands: the surface (with its bars, if any), the label
    // and the strip.
    QWidget* content = slot.surface;
    while (content->parentWidget() != nullptr && vbox->indexOf(content) < 0) {
        content = content->parentWidget();
    }
    if (vbox->indexOf(content) < 0) {
        delete bands;
        return kUiBadWindow;
    }
    const auto adopt = [&](QWidget* w) -> QWidget* {
        if (w == nullptr) return nullptr;
        vbox->removeWidget(w);
        w->setParent(bands);
        w->show();
        return w;
    };
    bands->surface = adopt(content);
    bands->label = adopt(child_labels_[window]);
    // A label in a band has lines of its own: a long one wraps rather than being cut.
    child_labels_[window]->setWordWrap(true);
    child_labels_[window]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    bands->strip = adopt(slot.strip);
    if (layout.side_pane >= 0 && pane_window(layout.side_pane) == window) {
        bands->side = adopt(slots_[layout.side_pane].outer);
    }
    if (layout.bottom_pane >= 0 && pane_window(layout.bottom_pane) == window) {
        bands->bottom = adopt(slots_[layout.bottom_pane].outer);
    }
    vbox->addWidget(bands, 1);
    band_boxes_[window] = bands;
    bands->place();
    return 0;
}

}  // namespace
}  // namespace platform
