// Drawing > Lens drawing, clicked in the frame's menu or by its Ctrl+D, opens the lens picture's
// form, whose OK draws the lens with the rays of the ray sets its drawing conditions hold; the
// scale bar names the lens unit. The window redrawn, and the line the picture recorded typed
// again, show the same rays.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/startup.h"
#include "graphics/graphics_window.h"
#include "lens/lens_data.h"
#include "runtime/command_history.h"
#include "runtime/command_levels.h"
#include "runtime/table_messages.h"
#include "tests/support/display_list_text.h"
#include "tests/support/qt_session.h"
#include "tests/support/qt_test_app.h"
#include "ui/menus.h"

namespace {

using tavo_test::find_widget;

QAction* menu_item(QMenuBar* bar, const QString& title, const QString& label) {
    for (QAction* top : bar->actions()) {
        if (top->text() != title || top->menu() == nullptr) continue;
        for (QAction* a : top->menu()->actions()) {
            if (a->text() == label) return a;
        }
    }
    return nullptr;
}

// The polylines of graphics window 1 by the pen colour they are drawn in.
std::map<int, int> polylines_by_colour() {
    graphwin_select(1);
    std::istringstream list(tavo_test::display_list_text(display_list_words()));
    std::map<int, int> count;
    int colour = 1;
    for (std::string line; std::getline(list, line);) {
        if (line.rfind("colour ", 0) == 0) colour = std::stoi(line.substr(7));
        if (line.rfind("polyline ", 0) == 0) ++count[colour];
    }
    return count;
}

class QtDrawingMenu : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(session_.start(), 0);
        ASSERT_NE(build_menu(msg_text(kMsgMainMenuList), platform::kWindowFrame, true), 0);
        // The sheet window with its strip, as the program's start makes it.
        ASSERT_EQ(register_window_classes(), 0);
        frame_ = find_widget<QMainWindow>("tavo_window_0");
        ASSERT_NE(frame_, nullptr);
        settle();
    }
    void settle() {
        for (int k = 0; k < 5; ++k) main_loop_pass(false);
    }
    void type(const std::string& line) {
        auto* combo = find_widget<QComboBox>("tavo_command_line");
        ASSERT_NE(combo, nullptr);
        combo->lineEdit()->setText(QString::fromStdString(line));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(combo->lineEdit(), &enter);
        settle();
    }

    // With the installation's pictures, the form has its strip with OK.
    // The form the lens picture opens, left as it opens: OK in the sheet's strip.
    void press_ok() {
        ASSERT_EQ(level_count(), 1);
        auto* ok = find_widget<QAbstractButton>("tavo_tool_3_101");
        ASSERT_NE(ok, nullptr);
        ok->click();
        for (int k = 0; k < 3; ++k) settle();
        EXPECT_EQ(level_count(), 0);
    }

    tavo_test::QtSession session_{true};
    QMainWindow* frame_ = nullptr;
};

// Window 1's display list as text.
std::string window_list() {
    graphwin_select(1);
    return tavo_test::display_list_text(display_list_words());
}

TEST_F(QtDrawingMenu, LensDrawingDrawsTheRaySetsAndAScaleBarInLensUnits) {
    type("open \"" TAVO_INSTALL_DIR "/public/len\" \"cooke_triplet\"");
    // The triplet's ray sets: 3 rays on axis, none at the 0.7 field, the chief ray at the full
    // field; the 0.7 field is given 2 rim rays, as a user types it.
    for (const char* line : {"len", "dlnr 1 2", "dlmn 1 -1", "dlmx 1 1", "end"}) type(line);
    ASSERT_NE(lens_data().drawing_conditions, nullptr);
    const DrawingConditions& c = *lens_data().drawing_conditions;
    std::vector<int> rays;
    for (int k = 0; k < c.row_count; ++k) rays.push_back(c.rows[k].ray_count);
    ASSERT_EQ(rays, (std::vector<int>{3, 2, 1}));

    // The lens alone, typed, for comparison: drawn in one pen.
    type("draw_lens");
    const std::map<int, int> lens_only = polylines_by_colour();
    ASSERT_EQ(lens_only.size(), 1u);
    const int lens_colour = lens_only.begin()->first;

    QAction* drawing = menu_item(frame_->menuBar(), "&Drawing", "&Lens drawing\tCtrl+D");
    ASSERT_NE(drawing, nullptr);
    drawing->trigger();
    settle();
    press_ok();
    // The same lens, and each ray set in a pen of its own, one polyline a ray.
    std::map<int, int> drawn = polylines_by_colour();
    EXPECT_EQ(drawn[lens_colour], lens_only.begin()->second);
    drawn.erase(lens_colour);
    std::vector<int> per_set;
    for (const auto& [colour, n] : drawn) per_set.push_back(n);
    std::sort(per_set.rbegin(), per_set.rend());
    EXPECT_EQ(per_set, (std::vector<int>{3, 2, 1}))
        << tavo_test::display_list_text(display_list_words());

    // The scale bar's length with the lens unit, the triplet's millimetres.
    const std::vector<std::string> texts = tavo_test::display_list_texts(display_list_words());
    const std::regex bar("[0-9.]+ mm");
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
        return std::regex_match(t, bar);
    })) << tavo_test::display_list_text(display_list_words());
}

// Ctrl+D typed on the command line, and OK: the picture with its rays. The window redrawn from
// the line it keeps, and the line the history recorded typed again, draw the same rays.
TEST_F(QtDrawingMenu, TheRedrawAndTheRecordedLineKeepTheRaysCtrlDDrew) {
    type("open \"" TAVO_INSTALL_DIR "/public/len\" \"cooke_triplet\"");
    type("draw_lens");
    const std::size_t lens_pens = polylines_by_colour().size();
    auto* combo = find_widget<QComboBox>("tavo_command_line");
    ASSERT_NE(combo, nullptr);
    QApplication::setActiveWindow(frame_);
    combo->lineEdit()->setFocus();
    ASSERT_TRUE(combo->lineEdit()->hasFocus());
    QKeyEvent ctrl_d(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier);
    QApplication::sendEvent(combo->lineEdit(), &ctrl_d);
    settle();
    press_ok();
    const std::string drawn = window_list();
    // The triplet's two ray sets that hold rays (the third holds none), each in a pen of its
    // own beside the lens's.
    ASSERT_EQ(polylines_by_colour().size(), lens_pens + 2) << drawn;
    ASSERT_GT(history_count(), 0);
    const std::string recorded = history_line(history_count() - 1);
    EXPECT_EQ(recorded.rfind("draw_picture ", 0), 0u) << recorded;

    type("graphwin_update 1");
    EXPECT_EQ(window_list(), drawn);
    type("draw_lens");
    ASSERT_EQ(polylines_by_colour().size(), lens_pens);
    type(recorded);
    EXPECT_EQ(window_list(), drawn) << recorded;
    type("graphwin_update 1");
    EXPECT_EQ(window_list(), drawn) << recorded;
}

}  // namespace
