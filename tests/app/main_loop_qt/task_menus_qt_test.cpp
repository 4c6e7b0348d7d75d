// The frame's menus reach the designer's tasks: every item of the lens, optimisation,
// tolerancing and drawing menus runs its command, from a click and from its Ctrl key; the
// special-data item offers the surface's choices with its prompt and opens the one picked;
// Inverse sensitivity opens its form, whose OK runs it; the Window menu lists the open windows,
// brings one forward, and tiles or cascades them inside the MDI area; windows come into view
// inside it; the title marks a lens with unsaved changes, and loses the mark when a sheet's
// revert reads the saved lens back.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/main_loop.h"
#include "app/startup.h"
#include "lens/lens_data.h"
#include "platform/qt/qt_backend.h"
#include "reports/slider_design.h"
#include "runtime/command_context.h"
#include "runtime/command_history.h"
#include "runtime/command_levels.h"
#include "runtime/definitions.h"
#include "runtime/settings.h"
#include "runtime/table_messages.h"
#include "tests/app/main_loop_qt/painted_text.h"
#include "tests/support/qt_session.h"
#include "tests/support/qt_test_app.h"
#include "ui/menus.h"
#include "ui/window_table.h"

namespace {

using tavo_test::find_widget;
using tavo_test::ModalAnswers;
using Wait = platform::ModalWaitKind;

std::vector<std::string> g_submitted;

void record_submitted(const char* text) {
    g_submitted.emplace_back(text);
}

QMenu* popup(QMenuBar* bar, const QString& title) {
    for (QAction* top : bar->actions()) {
        if (top->text() == title) return top->menu();
    }
    return nullptr;
}

QAction* item(QMenuBar* bar, const QString& title, const QString& label) {
    QMenu* menu = popup(bar, title);
    if (menu == nullptr) return nullptr;
    for (QAction* a : menu->actions()) {
        if (a->text() == label) return a;
    }
    return nullptr;
}

class QtTaskMenus : public ::testing::Test {
protected:
    // With the strips' pictures, as an installation holds them, the sheets have their OK and
    // Cancel buttons.
    explicit QtTaskMenus(bool with_strips = false) : session_(with_strips) {}
    void SetUp() override {
        ASSERT_EQ(session_.start(), 0);
        ASSERT_NE(build_menu(msg_text(kMsgMainMenuList), platform::kWindowFrame, true), 0);
        frame_ = find_widget<QMainWindow>("tavo_window_0");
        ASSERT_NE(frame_, nullptr);
        settle();
    }
    void TearDown() override { set_menu_submitter(submit_command_line); }
    void settle() {
        for (int k = 0; k < 5; ++k) main_loop_pass(false);
    }
    void type(const char* line) {
        auto* combo = find_widget<QComboBox>("tavo_command_line");
        ASSERT_NE(combo, nullptr);
        combo->lineEdit()->setText(line);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(combo->lineEdit(), &enter);
        settle();
    }
    // Every shown child of the MDI area (or the ones named) lies inside its visible part.
    void expect_children_inside(const char* when, const QStringList& only = {}) {
        auto* mdi = frame_->findChild<QMdiArea*>();
        ASSERT_NE(mdi, nullptr);
        const QRect area(QPoint(0, 0), mdi->viewport()->size());
        int shown = 0;
        for (QMdiSubWindow* sub : mdi->subWindowList()) {
            if (!sub->isVisible() || (!only.isEmpty() && !only.contains(sub->objectName())))
                continue;
            ++shown;
            EXPECT_TRUE(area.contains(sub->geometry()))
                << when << ": " << sub->objectName().toStdString() << " at " << sub->geometry().x()
                << "," << sub->geometry().y() << " " << sub->geometry().width() << "x"
                << sub->geometry().height() << " in " << area.width() << "x" << area.height();
        }
        EXPECT_GE(shown, 2) << when;
    }

    // The question box that shows next gets its button pressed; what it asked is kept. A box
    // that does not come leaves the text empty, and fails the test when the answers are checked.
    void answer_next_box(QMessageBox::StandardButton button) {
        asked_.clear();
        answers_.then(Wait::message_box, tavo_test::press_box_button(button, &asked_));
    }

    // Window > Cascade from its menu: every shown child steps down from the area's top left
    // corner with its title bar inside the area, none smaller than a window can be used at (or
    // than it may be, for the sliders' window), and, where the area has room for it, none
    // smaller than before.
    void cascade_and_expect_usable_sizes(bool keep_sizes) {
        auto* mdi = frame_->findChild<QMdiArea*>();
        ASSERT_NE(mdi, nullptr);
        std::map<QString, QSize> before;
        for (QMdiSubWindow* sub : mdi->subWindowList()) {
            if (sub->isVisible()) before[sub->objectName()] = sub->size();
        }
        ASSERT_GE(before.size(), 2u);
        QAction* cascade = item(frame_->menuBar(), "&Window", "C&ascade");
        ASSERT_NE(cascade, nullptr);
        cascade->trigger();
        settle();
        const QRect area(QPoint(0, 0), mdi->viewport()->size());
        std::set<std::pair<int, int>> corners;
        for (QMdiSubWindow* sub : mdi->subWindowList()) {
            if (!sub->isVisible()) continue;
            const QRect g = sub->geometry();
            const std::string name = sub->objectName().toStdString();
            EXPECT_TRUE(area.contains(g.topLeft()) && area.contains(g.topLeft() + QPoint(60, 20)))
                << name << " at " << g.x() << "," << g.y();
            const QSize was = keep_sizes ? before[sub->objectName()] : QSize(0, 0);
            EXPECT_GE(g.width(), std::min(std::max(was.width(), 300), sub->maximumWidth())) << name;
            EXPECT_GE(g.height(), std::min(std::max(was.height(), 150), sub->maximumHeight()))
                << name;
            corners.insert({g.x(), g.y()});
        }
        EXPECT_EQ(corners.size(), before.size()) << "each window steps from the one behind it";
    }

    tavo_test::QtSession session_;
    QMainWindow* frame_ = nullptr;
    ModalAnswers answers_;
    std::string asked_;
};

TEST_F(QtTaskMenus, EveryTaskItemRunsItsCommandFromAClickAndItsKey) {
    QStringList titles;
    for (QAction* a : frame_->menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Lens", "&Analysis", "&Optimise", "&Tolerance",
                                   "&Drawing", "&Reports", "&Window", "&Help"}));
    struct Case {
        const char* menu;
        const char* label;
        const char* command;
    };
    const Case cases[] = {
        {"&Lens", "&Surface sheet\tCtrl+E", "surface_sheet"},
        {"&Lens", "&Lens listing\tCtrl+L", "len -1"},
        {"&Lens", "S&pecial data sheet...", "special_data_sheet"},
        {"&Lens", "&Wavelength sheet", "wavelength_sheet"},
        {"&Optimise", "&Operands sheet", "ose"},
        {"&Optimise", "&Variables sheet", "vse"},
        {"&Optimise", "&Iterate\tCtrl+I", "ite"},
        {"&Optimise", "&Auto focus", "auto_focus"},
        {"&Optimise", "&Slider design...", "slider_design"},
        {"&Tolerance", "&Surface tolerance sheet", "tolerance_sheet"},
        {"&Tolerance", "&Element tolerance sheet", "element_tolerance_sheet"},
        {"&Tolerance", "&Tolerance table", "tolerance_table"},
        {"&Tolerance", "Se&nsitivity", "sensitivity"},
        {"&Tolerance", "&Inverse sensitivity...", "inverse_sensitivity"},
        {"&Drawing", "&Lens drawing\tCtrl+D", "lens_picture"},
        {"&Drawing", "&Element drawing...", "element_sheet"},
        {"&Drawing", "Element drawing de&faults", "element_defaults_sheet"},
        {"&Drawing", "Export &DXF...", "export_dxf"},
        {"&Drawing", "Export &IGES...", "export_iges"},
        {"&Analysis", "Gaussian &beam...", "gaussian_beam"},
        {"&Window", "&Tile", "window_tile"},
        {"&Window", "C&ascade", "window_cascade"},
        {"&File", "E&xit\tCtrl+Q", "exit"},
    };
    set_menu_submitter(record_submitted);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QAction* a = item(frame_->menuBar(), c.menu, c.label);
        ASSERT_NE(a, nullptr);
        // The command is one the program knows.
        const std::string command = c.command;
        const std::string name = command.substr(0, command.find(' '));
        EXPECT_GE(find_name(definitions().names, name.c_str()), 0);
        g_submitted.clear();
        a->trigger();
        EXPECT_EQ(g_submitted, std::vector<std::string>{c.command});
    }
    // The Ctrl keys typed on the command line.
    auto* combo = find_widget<QComboBox>("tavo_command_line");
    ASSERT_NE(combo, nullptr);
    combo->lineEdit()->setFocus();
    for (const auto& [key, command] :
         std::vector<std::pair<int, std::string>>{{Qt::Key_E, "surface_sheet"},
                                                  {Qt::Key_L, "len -1"},
                                                  {Qt::Key_I, "ite"},
                                                  {Qt::Key_D, "lens_picture"},
                                                  {Qt::Key_Q, "exit"}}) {
        g_submitted.clear();
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
        QApplication::sendEvent(combo->lineEdit(), &press);
        EXPECT_EQ(g_submitted, std::vector<std::string>{command}) << command;
    }

    // Run for real, the listing lists the lens and leaves no lens-entry mode behind.
    set_menu_submitter(submit_command_line);
    item(frame_->menuBar(), "&Lens", "&Lens listing\tCtrl+L")->trigger();
    settle();
    const std::string shown = tavo_test::area_text(platform::kWindowText1);
    EXPECT_NE(shown.find("WAVELENGTHS"), std::string::npos) << shown;
    EXPECT_NE(command_context_letter(), 'L');
}

TEST_F(QtTaskMenus, TheWindowMenuListsTheOpenWindowsAndTilesAndCascadesThem) {
    // A small frame, so that new windows have little room.
    frame_->resize(700, 460);
    settle();
    type("graphwin_open 2");
    type("graphwin_open 8");
    type("slider 3 0 0 \"Height\" move_to 0 1 0.25");
    type("slider_layout");
    expect_children_inside("new windows", {"tavo_window_8", "tavo_window_14", "tavo_window_6"});

    QMenu* window_menu = popup(frame_->menuBar(), "&Window");
    ASSERT_NE(window_menu, nullptr);
    // The list's entries are numbered, the digit their key where no item above answers to it.
    const auto listed_entry = [](const QString& text) {
        const QString t = text.startsWith('&') ? text.mid(1) : text;
        return t.size() > 2 && t.at(0).isDigit() && t.at(1) == ' ';
    };
    QStringList listed;
    for (QAction* a : window_menu->actions()) {
        if (listed_entry(a->text())) listed << a->text();
    }
    auto* text1 = find_widget<QWidget>("tavo_window_1");
    auto* graphics2 = find_widget<QWidget>("tavo_window_8");
    auto* graphics8 = find_widget<QWidget>("tavo_window_14");
    ASSERT_NE(text1, nullptr);
    ASSERT_NE(graphics2, nullptr);
    ASSERT_NE(graphics8, nullptr);
    for (QWidget* w : {text1, graphics2, graphics8}) {
        bool found = false;
        for (const QString& label : listed) found = found || label.endsWith(w->windowTitle());
        EXPECT_TRUE(found) << w->windowTitle().toStdString() << " not in "
                           << listed.join(" | ").toStdString();
    }
    // Choosing the text window's entry brings it forward.
    for (QAction* a : window_menu->actions()) {
        if (a->text().endsWith(text1->windowTitle()) && listed_entry(a->text())) a->trigger();
    }
    settle();
    EXPECT_EQ(platform::current_ui()->active_window(), platform::kWindowText1);
    // A window closed leaves the list.
    type("graphwin_close 8");
    ASSERT_FALSE(graphics8->isVisible());
    // The bar is built again when a menu changes.
    window_menu = popup(frame_->menuBar(), "&Window");
    ASSERT_NE(window_menu, nullptr);
    for (QAction* a : window_menu->actions()) {
        EXPECT_FALSE(a->text().endsWith(graphics8->windowTitle())) << a->text().toStdString();
    }

    item(frame_->menuBar(), "&Window", "&Tile")->trigger();
    settle();
    expect_children_inside("tiled");
    // Tiled into a small frame the windows are small: Cascade gives them a usable size again,
    // though the frame is too small to hold them whole.
    cascade_and_expect_usable_sizes(false);
}

// Right after start, Window > Cascade steps the windows and leaves each
// as large as the start made it; a page drawn afterwards has its window's room.
TEST_F(QtTaskMenus, CascadeKeepsEveryWindowAtAUsableSize) {
    frame_->resize(1100, 850);
    settle();
    cascade_and_expect_usable_sizes(true);
    type("graphwin_open 2");
    type("slider 3 0 0 \"Height\" move_to 0 1 0.25");
    type("slider_layout");
    type("history");
    const int active = platform::current_ui()->active_window();
    cascade_and_expect_usable_sizes(true);
    // The window in front stays in front and active.
    auto* mdi = frame_->findChild<QMdiArea*>();
    ASSERT_NE(mdi, nullptr);
    EXPECT_EQ(platform::current_ui()->active_window(), active);
    EXPECT_EQ(mdi->subWindowList(QMdiArea::StackingOrder).back()->objectName(),
              QString("tavo_window_%1").arg(active));
}

// The sliders' window is no page of the stack: after Window > Cascade it keeps its size and
// stands beside the stepped windows, covering none of them and covered by none, its slider free
// to be dragged; the window that was active stays active.
TEST_F(QtTaskMenus, AfterCascadeTheSlidersStandBesideTheStack) {
    frame_->resize(1100, 850);
    settle();
    type("slider 3 0 0 \"Height\" move_to 0 1 0.25");
    type("slider_layout");
    type("graphwin_open 2");
    type("graphwin_open 3");
    auto* mdi = frame_->findChild<QMdiArea*>();
    auto* sliders = find_widget<QMdiSubWindow>("tavo_window_6");
    ASSERT_NE(mdi, nullptr);
    ASSERT_NE(sliders, nullptr);
    ASSERT_TRUE(sliders->isVisible());
    const QSize size = sliders->size();
    const int active = platform::current_ui()->active_window();
    ASSERT_EQ(active, platform::kWindowGraphicsFirst + 2);
    item(frame_->menuBar(), "&Window", "C&ascade")->trigger();
    settle();
    const QRect placed = sliders->geometry();
    EXPECT_EQ(placed.size(), size);
    EXPECT_TRUE(QRect(QPoint(0, 0), mdi->viewport()->size()).contains(placed));
    int others = 0;
    for (QMdiSubWindow* sub : mdi->subWindowList()) {
        if (sub == sliders || !sub->isVisible()) continue;
        ++others;
        EXPECT_FALSE(sub->geometry().intersects(placed)) << sub->objectName().toStdString();
    }
    EXPECT_GE(others, 3);
    EXPECT_EQ(mdi->subWindowList(QMdiArea::StackingOrder).back(), sliders);
    EXPECT_EQ(platform::current_ui()->active_window(), active);
}

// Shown again, the sliders' window comes into view clear of each open window, in the room they
// leave between them: it stayed over the one it was kept on when two windows in opposite corners
// had the area between them, as if their joint outline filled it.
TEST_F(QtTaskMenus, TheSlidersComeBackClearOfEachOpenWindow) {
    frame_->resize(1100, 850);
    settle();
    type("slider 3 0 0 \"Height\" move_to 0 1 0.25");
    type("slider_layout");
    type("graphwin_open 2");
    type("graphwin_open 3");
    auto* mdi = frame_->findChild<QMdiArea*>();
    auto* sliders = find_widget<QMdiSubWindow>("tavo_window_6");
    auto* first = find_widget<QMdiSubWindow>("tavo_window_8");
    auto* second = find_widget<QMdiSubWindow>("tavo_window_9");
    ASSERT_NE(mdi, nullptr);
    ASSERT_NE(sliders, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const QRect area(QPoint(0, 0), mdi->viewport()->size());
    // Where the user drags them: the graphics windows to opposite corners, the sliders onto the
    // first, and away.
    first->setGeometry(QRect(area.topLeft(), QSize(680, 420)));
    second->setGeometry(QRect(area.bottomRight() - QPoint(479, 299), QSize(480, 300)));
    sliders->move(first->geometry().topLeft() + QPoint(30, 60));
    type("sliders_hide");
    ASSERT_FALSE(sliders->isVisible());
    type("slider 3 0 0 \"Height\" move_to 0 1 0.25");
    type("slider_layout");
    ASSERT_TRUE(sliders->isVisible());
    const QRect placed = sliders->geometry();
    EXPECT_TRUE(area.contains(placed)) << placed.x() << "," << placed.y();
    for (QMdiSubWindow* sub : mdi->subWindowList()) {
        if (sub == sliders || !sub->isVisible() || sub->isMinimized()) continue;
        EXPECT_FALSE(sub->geometry().intersects(placed))
            << sub->objectName().toStdString() << " under the sliders at " << placed.x() << ","
            << placed.y();
    }
}

// The slider design shows its sliders once its lens and analysis windows are open, clear of
// both: shown before the analysis window opened, they stayed over it (in front, hiding part of
// its plot) when the user had left them where it opens.
TEST_F(QtTaskMenus, TheSliderDesignShowsItsSlidersClearOfItsWindows) {
    frame_->resize(1100, 850);
    settle();
    for (const char* line : {"LEN NEW \"Sliders\"", "EBR 5", "NXT", "SRF 50 5 N-BK7 10", "AST",
                             "SRF -50 45 AIR 10", "END"}) {
        type(line);
    }
    auto* mdi = frame_->findChild<QMdiArea*>();
    ASSERT_NE(mdi, nullptr);
    const int bottom = mdi->viewport()->height();
    // Where the analysis window opens; the windows open before the design dragged down to the
    // area's bottom, and the sliders left at the top, where the analysis window will be.
    type("graphwin_open 8");
    auto* analysis = find_widget<QMdiSubWindow>("tavo_window_14");
    ASSERT_NE(analysis, nullptr);
    const QRect opens_at = analysis->geometry();
    type("graphwin_close 8");
    type("graphwin_open 7");
    for (const char* name : {"tavo_window_1", "tavo_window_7", "tavo_window_13"}) {
        auto* sub = find_widget<QMdiSubWindow>(name);
        ASSERT_NE(sub, nullptr) << name;
        sub->move(sub->x(), bottom - sub->height());
    }
    type("slider 3 0 0 \"Height\" move_to 0 1 0.25");
    type("slider_layout");
    auto* sliders = find_widget<QMdiSubWindow>("tavo_window_6");
    ASSERT_NE(sliders, nullptr);
    sliders->move(opens_at.right() - sliders->width(), opens_at.top() + 60);
    type("sliders_hide");
    ASSERT_FALSE(sliders->isVisible());

    type("slider_design");
    ASSERT_EQ(level_count(), 1);
    const auto event = [](int code, int field, double value) {
        GridEvent e;
        e.code = code;
        e.field = field;
        e.value_type = 2;
        e.value.d = value;
        return run_command_level(e);
    };
    ASSERT_EQ(event(5, 201, 1), 0);  // surface A
    ASSERT_EQ(event(4, kSliderCurvature, 0), 0);
    ASSERT_EQ(event(5, 401, 0.005), 0);  // its half range
    ASSERT_EQ(event(4, kSliderAnalysisSpot, 0), 0);
    GridEvent ok;
    ok.code = 7;
    ok.argument = 0;
    ASSERT_EQ(run_command_level(ok), 0);
    settle();
    ASSERT_TRUE(sliders->isVisible());
    ASSERT_TRUE(analysis->isVisible());
    EXPECT_EQ(analysis->geometry(), opens_at);
    const QRect placed = sliders->geometry();
    EXPECT_TRUE(QRect(QPoint(0, 0), mdi->viewport()->size()).contains(placed));
    for (QMdiSubWindow* sub : mdi->subWindowList()) {
        if (sub == sliders || !sub->isVisible() || sub->isMinimized()) continue;
        EXPECT_FALSE(sub->geometry().intersects(placed))
            << sub->objectName().toStdString() << " under the sliders at " << placed.x() << ","
            << placed.y();
    }
}

// Every Open and Save dialog carries the Private and Public buttons, whoever opens it: Ctrl+O,
// a typed open_lens_dialog and File > Save As. Alt+U and Alt+R in the name field press them and
// the dialog shows the lens folder under the public and the private folder; no "u" or "r" is
// typed.
TEST_F(QtTaskMenus, TheFileDialogsCarryThePrivateAndPublicButtonsWithTheirKeys) {
    namespace fs = std::filesystem;
    const fs::path private_len = fs::path(get_setting_text(kSetPrivateDirectory, 0)) / "len";
    const fs::path public_len = fs::path(get_setting_text(kSetPublicDirectory, 0)) / "len";
    fs::create_directories(private_len);
    fs::create_directories(public_len);
    struct Seen {
        int dialogs = 0;
        QStringList buttons;
        QString after_alt_u, after_alt_r, name;
    };
    Seen seen;
    // Answers the file dialog: the folder buttons looked at, pressed by their keys, then the
    // dialog cancelled.
    const QString private_path = QString::fromStdString(private_len.string());
    const QString public_path = QString::fromStdString(public_len.string());
    const auto answer_dialog = [&](const platform::ModalWait&) {
        auto* dialog = tavo_test::shown_modal<QFileDialog>();
        if (dialog == nullptr) return false;
        ++seen.dialogs;
        for (const char* name : {"tavo_private_button", "tavo_public_button"}) {
            auto* b = dialog->findChild<QPushButton*>(name);
            if (b != nullptr && b->isVisible()) seen.buttons << b->text();
        }
        auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (field != nullptr) {
            // The keys reach the dialog as the window the user types into; a button pressed by
            // its key clicks a moment later, as it is shown pressed: the folder it shows is
            // read once it has clicked.
            QApplication::setActiveWindow(dialog);
            field->setFocus();
            const auto press_by_key = [&](int key, const char* button) {
                auto* b = dialog->findChild<QPushButton*>(button);
                if (b == nullptr) return QString();
                QSignalSpy clicked(b, &QAbstractButton::clicked);
                QTest::keyClick(field, key, Qt::AltModifier);
                if (clicked.isEmpty() && !clicked.wait(tavo_test::kShowsWithinMs)) return QString();
                return dialog->directory().absolutePath();
            };
            seen.after_alt_u = press_by_key(Qt::Key_U, "tavo_public_button");
            seen.after_alt_r = press_by_key(Qt::Key_R, "tavo_private_button");
            seen.name = field->text();
        }
        dialog->reject();
        return true;
    };
    auto* combo = find_widget<QComboBox>("tavo_command_line");
    ASSERT_NE(combo, nullptr);
    const std::function<void()> openers[] = {
        [&] {
            combo->lineEdit()->setFocus();
            QTest::keyClick(combo->lineEdit(), Qt::Key_O, Qt::ControlModifier);
            settle();
        },
        [&] { type("open_lens_dialog"); },
        [&] {
            item(frame_->menuBar(), "&File", "Save &As...")->trigger();
            settle();
        }};
    for (std::size_t k = 0; k < std::size(openers); ++k) {
        SCOPED_TRACE(k);
        seen = Seen{};
        answers_.then(Wait::file_dialog, answer_dialog);
        openers[k]();
        answers_.expect_all_taken();
        ASSERT_EQ(seen.dialogs, 1);
        EXPECT_EQ(seen.buttons, (QStringList{"P&rivate", "P&ublic"}));
        EXPECT_EQ(seen.after_alt_u, public_path);
        EXPECT_EQ(seen.after_alt_r, private_path);
        EXPECT_FALSE(seen.name.contains('u') || seen.name.contains('r')) << seen.name.toStdString();
    }
}

// A name typed into the Open dialog stays, with the keyboard in its field, when a folder
// button is clicked with the mouse or pressed by its key: the user who types the name first and
// then picks the folder finds the file there.
TEST_F(QtTaskMenus, ANameTypedStaysWhenAFolderButtonIsClicked) {
    namespace fs = std::filesystem;
    const fs::path private_len = fs::path(get_setting_text(kSetPrivateDirectory, 0)) / "len";
    const fs::path public_len = fs::path(get_setting_text(kSetPublicDirectory, 0)) / "len";
    fs::create_directories(private_len);
    fs::create_directories(public_len);
    struct Step {
        const char* button;
        bool by_mouse;
        fs::path folder;
    };
    const Step steps[] = {{"tavo_public_button", true, public_len},
                          {"tavo_private_button", true, private_len},
                          {"tavo_public_button", false, public_len}};
    std::vector<std::string> seen;
    answers_.then(Wait::file_dialog, [&](const platform::ModalWait&) {
        auto* dialog = tavo_test::shown_modal<QFileDialog>();
        if (dialog == nullptr) return false;
        auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (field == nullptr) return false;
        QApplication::setActiveWindow(dialog);
        field->setFocus();
        QTest::keyClicks(field, "flat6");
        for (const Step& step : steps) {
            auto* b = dialog->findChild<QPushButton*>(step.button);
            if (b == nullptr) return false;
            QSignalSpy clicked(b, &QAbstractButton::clicked);
            if (step.by_mouse) {
                QTest::mouseClick(b, Qt::LeftButton);
            } else {
                QTest::keyClick(field, Qt::Key_U, Qt::AltModifier);
            }
            if (clicked.isEmpty() && !clicked.wait(tavo_test::kShowsWithinMs)) return false;
            QApplication::processEvents();
            seen.push_back(std::string(step.button) + " " +
                           dialog->directory().absolutePath().toStdString() + " " +
                           field->text().toStdString() + " " +
                           (QApplication::focusWidget() == field ? "typing" : "elsewhere"));
        }
        dialog->reject();
        return true;
    });
    auto* combo = find_widget<QComboBox>("tavo_command_line");
    ASSERT_NE(combo, nullptr);
    combo->lineEdit()->setFocus();
    QTest::keyClick(combo->lineEdit(), Qt::Key_O, Qt::ControlModifier);
    settle();
    answers_.expect_all_taken();
    ASSERT_EQ(seen.size(), std::size(steps));
    for (std::size_t k = 0; k < std::size(steps); ++k) {
        EXPECT_EQ(seen[k],
                  std::string(steps[k].button) + " " + steps[k].folder.string() + " flat6 typing");
    }
}

TEST_F(QtTaskMenus, TheSlidersWindowIsAChildOfTheFrameLikeTheGraphicsWindows) {
    type("slider 3 0 0 \"Height\" move_to 0 1 0.25");
    type("slider_layout");
    auto* sliders = find_widget<QWidget>("tavo_window_6");
    ASSERT_NE(sliders, nullptr);
    EXPECT_NE(qobject_cast<QMdiSubWindow*>(sliders), nullptr);
    EXPECT_FALSE(sliders->isWindow());
}

// The sheet window with its strip, as the program's start makes it.
class QtSheetButtons : public QtTaskMenus {
protected:
    QtSheetButtons() : QtTaskMenus(true) {}
    void SetUp() override {
        QtTaskMenus::SetUp();
        ASSERT_EQ(register_window_classes(), 0);
        settle();
    }
};

// Lens > Special data sheet asks which surface, offering the current one, then which sheet with
// that surface's choices in the list window, clear of the command line and its prompt; the
// entry picked opens its sheet.
TEST_F(QtSheetButtons, TheSpecialDataItemOffersTheSurfacesChoicesWithItsPrompt) {
    type("len new \"Choices\"");
    type("th 5");
    type("end");
    std::vector<std::string> offered;
    std::string prompt;
    std::string surface_offered;
    const std::string current = std::to_string(lens_data().current_surface);
    bool covers_the_line = true;
    answers_
        .then(Wait::prompt,
              [&](const platform::ModalWait&) {
                  auto* edit = find_widget<QComboBox>("tavo_command_line");
                  if (edit == nullptr || platform::current_ui()->status_text() != "Enter surface:")
                      return false;
                  // The surface offered is taken as it stands.
                  surface_offered = edit->lineEdit()->text().toStdString();
                  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                  QApplication::sendEvent(edit->lineEdit(), &enter);
                  return true;
              })
        .then(Wait::prompt, [&](const platform::ModalWait&) {
            auto* window = find_widget<QWidget>("tavo_window_4");
            auto* list = find_widget<QListWidget>("tavo_choice_list");
            auto* combo = find_widget<QComboBox>("tavo_command_line");
            auto* status = find_widget<QWidget>("tavo_status");
            if (window == nullptr || list == nullptr || combo == nullptr || status == nullptr ||
                !window->isVisible()) {
                return false;
            }
            for (int k = 0; k < list->count(); ++k) {
                offered.push_back(list->item(k)->text().trimmed().toStdString());
            }
            prompt = platform::current_ui()->status_text();
            const QRect line(combo->mapToGlobal(QPoint(0, 0)), combo->size());
            const QRect shown(status->mapToGlobal(QPoint(0, 0)), status->size());
            covers_the_line = window->frameGeometry().intersects(line) ||
                              window->frameGeometry().intersects(shown);
            const QList<QListWidgetItem*> conic =
                list->findItems("Conic and toric", Qt::MatchEndsWith);
            if (conic.isEmpty()) return false;
            list->setCurrentItem(conic.front());
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(list, &enter);
            return true;
        });
    item(frame_->menuBar(), "&Lens", "S&pecial data sheet...")->trigger();
    settle();
    answers_.expect_all_taken();
    // Each entry after the number that answers for it.
    const auto listed = [&](const std::string& number, const std::string& label) {
        return std::any_of(offered.begin(), offered.end(), [&](const std::string& entry) {
            return entry.rfind(number + " ", 0) == 0 && entry.size() > label.size() &&
                   entry.compare(entry.size() - label.size(), label.size(), label) == 0;
        });
    };
    EXPECT_TRUE(listed("1", "~ Surface note"));
    EXPECT_TRUE(listed("10", "~ Conic and toric"));
    EXPECT_EQ(surface_offered, current);
    EXPECT_EQ(prompt, "Enter choice:");
    EXPECT_FALSE(covers_the_line);
    // The conic sheet of the current surface is open, and the question has left the status line.
    ASSERT_EQ(level_count(), 1);
    EXPECT_NE(tavo_test::area_text(platform::kWindowSpreadsheet).find("Conic constant"),
              std::string::npos)
        << tavo_test::area_text(platform::kWindowSpreadsheet);
    EXPECT_EQ(platform::current_ui()->status_text().find("Enter choice"), std::string::npos);
}

// Tolerance > Inverse sensitivity opens its form; a typed line fills a field and OK runs what
// the form composed.
TEST_F(QtSheetButtons, InverseSensitivityOpensItsFormAndOkRunsIt) {
    item(frame_->menuBar(), "&Tolerance", "&Inverse sensitivity...")->trigger();
    settle();
    ASSERT_EQ(level_count(), 1);
    const std::string form = tavo_test::area_text(platform::kWindowSpreadsheet);
    for (const char* shown :
         {"Inverse sensitivity", "27", "Tolerance kind", "0.000000", "Change of the error value"}) {
        EXPECT_NE(form.find(shown), std::string::npos) << shown << "\n" << form;
    }
    type("1 0.05");
    EXPECT_NE(tavo_test::area_text(platform::kWindowSpreadsheet).find("0.050000"),
              std::string::npos);
    auto* ok = find_widget<QToolButton>("tavo_tool_3_101");
    ASSERT_NE(ok, nullptr);
    ok->click();
    settle();
    EXPECT_EQ(level_count(), 0);
    ASSERT_GT(history_count(), 0);
    EXPECT_STREQ(history_line(history_count() - 1), "inverse_sensitivity ALL 0.05");
    // It ran: without operands there is no error value, and it says so.
    EXPECT_NE(platform::current_ui()->status_text().find("no operands"), std::string::npos)
        << platform::current_ui()->status_text();
}

// A change in the surface sheet marks the title; leaving the sheet by Escape or by its Cancel
// button, and letting the revert read the saved lens back, takes the mark away.
TEST_F(QtSheetButtons, ARevertInTheSurfaceSheetTakesTheUnsavedMarkAway) {
    type("len new \"Reverted\"");
    type("th 5");
    type("end");
    type("save_as \".\" \"reverted\"");
    ASSERT_FALSE(frame_->windowTitle().contains('*')) << frame_->windowTitle().toStdString();
    auto* combo = find_widget<QComboBox>("tavo_command_line");
    ASSERT_NE(combo, nullptr);
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"Escape",
         [&] {
             QApplication::setActiveWindow(frame_);
             combo->lineEdit()->setFocus();
             answer_next_box(QMessageBox::Ok);
             // The first Escape may only leave the cell being edited.
             for (int k = 0; k < 3 && level_count() > 0; ++k) {
                 QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                 QApplication::sendEvent(combo->lineEdit(), &escape);
                 settle();
             }
         }},
        {"Cancel",
         [&] {
             auto* cancel = find_widget<QToolButton>("tavo_tool_3_102");
             ASSERT_NE(cancel, nullptr);
             answer_next_box(QMessageBox::Ok);
             cancel->click();
             settle();
         }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        type("surface_sheet");
        ASSERT_EQ(level_count(), 1);
        type("th 9");
        ASSERT_TRUE(frame_->windowTitle().contains('*')) << frame_->windowTitle().toStdString();
        leave();
        answers_.expect_all_taken();
        EXPECT_EQ(level_count(), 0);
        EXPECT_EQ(asked_.rfind(msg_text(kMsgRevertCopyQuestion), 0), 0u) << asked_;
        EXPECT_FALSE(frame_->windowTitle().contains('*')) << frame_->windowTitle().toStdString();
    }
}

TEST_F(QtTaskMenus, TheTitleMarksALensWithChangesUntilItIsSaved) {
    EXPECT_FALSE(frame_->windowTitle().contains('*')) << frame_->windowTitle().toStdString();
    type("len new \"Marked\"");
    type("th 5");
    type("end");
    EXPECT_TRUE(frame_->windowTitle().contains('*')) << frame_->windowTitle().toStdString();
    type("save_as \".\" \"marked\"");
    EXPECT_FALSE(frame_->windowTitle().contains('*')) << frame_->windowTitle().toStdString();
    type("len");
    type("th 7");
    type("end");
    EXPECT_TRUE(frame_->windowTitle().contains('*')) << frame_->windowTitle().toStdString();
}

// A lens without a title or a file is named so in the title bar, the mark of its changes beside
// that name, never beside the program's.
TEST_F(QtTaskMenus, AnUntitledLensIsNamedUntitled) {
    type("len new");
    type("th 5");
    type("end");
    EXPECT_EQ(frame_->windowTitle().toStdString(), "TAVO LT - *Untitled");
}

// Each key of the Window menu chooses one item: Alt+W then 1 chooses Text window 1, where the
// numbered list of open windows, whose first entry also begins with 1, left the key only moving
// the highlight between the two.
TEST_F(QtTaskMenus, EveryKeyOfTheWindowMenuChoosesOneItem) {
    type("graphwin_open 2");
    type("textwin_select 2");
    QMenu* window_menu = popup(frame_->menuBar(), "&Window");
    ASSERT_NE(window_menu, nullptr);
    std::map<QChar, QStringList> by_key;
    for (QAction* a : window_menu->actions()) {
        const QString t = a->text();
        for (qsizetype at = t.indexOf('&'); at >= 0 && at + 1 < t.size();
             at = t.indexOf('&', at + 2)) {
            if (t.at(at + 1) == '&') continue;
            by_key[t.at(at + 1).toLower()] << t;
            break;
        }
    }
    ASSERT_GE(by_key.size(), 8u);
    for (const auto& [key, items] : by_key) {
        EXPECT_EQ(items.size(), 1)
            << QString(key).toStdString() << ": " << items.join(" | ").toStdString();
    }
    set_menu_submitter(record_submitted);
    g_submitted.clear();
    QApplication::setActiveWindow(frame_);
    QTest::keyClick(frame_, Qt::Key_W, Qt::AltModifier);
    QMenu* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_EQ(shown, window_menu);
    QTest::keyClick(shown, Qt::Key_1);
    EXPECT_EQ(g_submitted, std::vector<std::string>{"textwin_select 1"});
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// After Window > Cascade every window's title bar and whole tool strip stay in sight: each
// window steps below the title bar and tools of the one behind it.
TEST_F(QtSheetButtons, CascadeLeavesEveryToolStripInSight) {
    frame_->resize(1100, 850);
    settle();
    type("graphwin_open 2");
    type("graphwin_open 3");
    QAction* cascade = item(frame_->menuBar(), "&Window", "C&ascade");
    ASSERT_NE(cascade, nullptr);
    cascade->trigger();
    settle();
    auto* mdi = frame_->findChild<QMdiArea*>();
    ASSERT_NE(mdi, nullptr);
    const QList<QMdiSubWindow*> order = mdi->subWindowList(QMdiArea::StackingOrder);
    int strips = 0;
    for (qsizetype back = 0; back < order.size(); ++back) {
        const QMdiSubWindow* sub = order[back];
        if (!sub->isVisible()) continue;
        const int window = sub->objectName().mid(std::string("tavo_window_").size()).toInt();
        const int strip = platform::current_ui()->tool_strip_height(window);
        const int top = sub->widget() != nullptr ? sub->widget()->geometry().top() : 0;
        const QRect band(sub->geometry().topLeft(), QSize(sub->width(), top + strip));
        if (strip > 0) ++strips;
        for (qsizetype front = back + 1; front < order.size(); ++front) {
            if (!order[front]->isVisible()) continue;
            EXPECT_FALSE(order[front]->geometry().intersects(band))
                << order[front]->windowTitle().toStdString() << " lies on the tools of "
                << sub->windowTitle().toStdString();
        }
    }
    EXPECT_GE(strips, 3);
}

// Output shows itself: a listing typed while a graphics window is in front brings the text
// window forward, as drawing brings its graphics window forward.
TEST_F(QtTaskMenus, TextOutputBringsItsTextWindowForward) {
    type("graphwin_open 2");
    ASSERT_EQ(platform::current_ui()->active_window(), platform::kWindowGraphicsFirst + 1);
    type("history");
    EXPECT_EQ(platform::current_ui()->active_window(), platform::kWindowText1);
}

// A refusal in two lines, where the line failed and then why, shows whole on the status line:
// the reason beside the place, on the field's one line, which keeps its height.
TEST_F(QtTaskMenus, ARefusalOfTwoLinesShowsWholeOnTheStatusLine) {
    auto* status = find_widget<QLabel>("tavo_status");
    ASSERT_NE(status, nullptr);
    const int height = status->height();
    type("gcs 9");
    EXPECT_EQ(status->text().toStdString(),
              "Error in the call of gcs: The global coordinate surface cannot be surface 9: it "
              "lies beyond the image surface, surface 2");
    EXPECT_EQ(status->height(), height);
    // The message itself keeps its lines, for whoever reads it whole.
    EXPECT_NE(platform::current_ui()->status_text().find(": \nThe global coordinate surface"),
              std::string::npos)
        << platform::current_ui()->status_text();
}

// A mistyped line costs nothing: no box to dismiss, the message on the status line, and the
// line back in the command line to be put right.
TEST_F(QtTaskMenus, AMistypedLineIsReportedOnTheStatusLineAndKept) {
    type("nosuchcommand 12");
    auto* combo = find_widget<QComboBox>("tavo_command_line");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->lineEdit()->text().toStdString(), "nosuchcommand 12");
    EXPECT_NE(platform::current_ui()->status_text().find("nosuchcommand"), std::string::npos)
        << platform::current_ui()->status_text();
    // The next line typed runs as usual.
    type("history");
    EXPECT_TRUE(combo->lineEdit()->text().isEmpty()) << combo->lineEdit()->text().toStdString();
}

// The sliders' window comes into view clear of the windows open, at a size that moves its
// slider, and stays in front of a graphics window opened after it; a line typed after the
// sliders are laid out runs: the keyboard stays with the command line, which the user typed
// into. (The editor shown by a typed line is walked on a window system: this one gives every
// window shown the keyboard.)
TEST_F(QtTaskMenus, TheSlidersStayInViewAndInFrontAndTheNextTypedLineRuns) {
    frame_->resize(1280, 1000);
    settle();
    auto* combo = find_widget<QComboBox>("tavo_command_line");
    ASSERT_NE(combo, nullptr);
    // Keys as the user types them: to the widget with the keyboard, after a click into the
    // command line at the start.
    frame_->activateWindow();
    combo->lineEdit()->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    const auto type_keys = [&](const char* line) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << "nothing has the keyboard before " << line;
        QTest::keyClicks(target, line);
        QTest::keyClick(target, Qt::Key_Return);
        settle();
        QApplication::processEvents();
    };
    const auto last_line = [] {
        return history_count() > 0 ? std::string(history_line(history_count() - 1)) : "";
    };
    type_keys("graphwin_open 7");
    type_keys("slider 3 0 0 \"Height\" move_to 0 1 0.25");
    type_keys("slider_layout");
    auto* mdi = frame_->findChild<QMdiArea*>();
    auto* sliders = find_widget<QMdiSubWindow>("tavo_window_6");
    ASSERT_NE(mdi, nullptr);
    ASSERT_NE(sliders, nullptr);
    ASSERT_TRUE(sliders->isVisible());
    const QRect area(QPoint(0, 0), mdi->viewport()->size());
    const QRect placed = sliders->geometry();
    EXPECT_TRUE(area.contains(placed)) << placed.x() << "," << placed.y();
    EXPECT_GE(placed.width(), usable_window_size(platform::kWindowControl).width);
    for (QMdiSubWindow* sub : mdi->subWindowList()) {
        if (sub == sliders || !sub->isVisible()) continue;
        EXPECT_FALSE(sub->geometry().intersects(placed)) << sub->objectName().toStdString();
    }
    type_keys("6*6");
    EXPECT_EQ(last_line(), "6*6");
    // Opened after the sliders, as the slider design opens its analysis window, and brought
    // forward from the Window menu.
    type_keys("graphwin_open 8");
    EXPECT_EQ(mdi->subWindowList(QMdiArea::StackingOrder).back(), sliders);
    type_keys("window_activate 14");
    EXPECT_EQ(platform::current_ui()->active_window(), platform::kWindowGraphicsFirst + 7);
    EXPECT_EQ(mdi->subWindowList(QMdiArea::StackingOrder).back(), sliders);
    type_keys("slider_layout");
    EXPECT_EQ(sliders->geometry(), placed);
    type_keys("7*7");
    EXPECT_EQ(last_line(), "7*7");
}

// The Window menu names the editor as its title bar shows it: with a "*" while its text has
// changes not saved, and never with the place the title keeps for that mark.
TEST_F(QtSheetButtons, TheWindowMenuNamesTheEditorAsItsTitleShowsIt) {
    session_.run.tree.write_file("data/notes.txt", "first line\n");
    type("edit_file \"notes.txt\"");
    auto* editor = find_widget<QPlainTextEdit>("tavo_editor_5");
    ASSERT_NE(editor, nullptr);
    const auto editor_entry = [&]() -> std::string {
        settle();
        QMenu* window_menu = popup(frame_->menuBar(), "&Window");
        if (window_menu == nullptr) return "no Window menu";
        std::string found;
        for (QAction* a : window_menu->actions()) {
            const std::string text = a->text().toStdString();
            EXPECT_EQ(text.find("[*]"), std::string::npos) << text;
            if (a->text().contains("notes.txt")) found = text;
        }
        return found;
    };
    const std::string unchanged = editor_entry();
    ASSERT_FALSE(unchanged.empty());
    EXPECT_NE(unchanged.back(), '*') << unchanged;
    editor->insertPlainText("x = 1");
    const std::string changed = editor_entry();
    EXPECT_EQ(changed, unchanged + "*");
}

// Escape leaves the surface sheet after a row was inserted, as before.
TEST_F(QtTaskMenus, EscapeLeavesTheSurfaceSheetAfterInsert) {
    type("surface_sheet");
    ASSERT_GT(level_count(), 0);
    auto* combo = find_widget<QComboBox>("tavo_command_line");
    ASSERT_NE(combo, nullptr);
    combo->lineEdit()->setFocus();
    auto press = [&](int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(combo->lineEdit(), &down);
        settle();
    };
    press(Qt::Key_Down);
    press(Qt::Key_Insert);
    ASSERT_GT(level_count(), 0);
    for (int k = 0; k < 3 && level_count() > 0; ++k) press(Qt::Key_Escape);
    EXPECT_EQ(level_count(), 0);
}

}  // namespace
