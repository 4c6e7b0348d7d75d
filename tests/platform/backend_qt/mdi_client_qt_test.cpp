// The Qt frame's MDI client area on the offscreen platform: inside the frame, and it follows the
// frame's size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <memory>

#include "platform/qt/qt_backend.h"
#include "tests/support/qt_test_app.h"

namespace {

TEST(QtMdiClient, LiesInsideTheFrameAndFollowsItsSize) {
    std::unique_ptr<platform::UiBackend> ui = tavo_test::make_test_qt_backend();
    const auto settle = [&] {
        for (int i = 0; i < 5; ++i) ui->process_one_event(false);
    };
    EXPECT_EQ(ui->mdi_client_size().width, 0);  // no frame yet
    ASSERT_EQ(ui->create_frame("TAVO LT", nullptr), 0);
    ASSERT_EQ(ui->set_window_rect(0, {0, 0, 800, 600}), 0);
    settle();
    const platform::Size small = ui->mdi_client_size();
    EXPECT_GT(small.width, 0);
    EXPECT_GT(small.height, 0);
    EXPECT_LE(small.width, 800);  // the offscreen frame has no border
    EXPECT_LT(small.height, 600);
    // The command line, toolbar and status field keep their sizes: the MDI area takes what the
    // frame gains.
    ASSERT_EQ(ui->set_window_rect(0, {0, 0, 1000, 700}), 0);
    settle();
    const platform::Size large = ui->mdi_client_size();
    EXPECT_EQ(large.width - small.width, 200);
    EXPECT_EQ(large.height - small.height, 100);
}

// While the user has a child maximised, a window the program shows comes up at its own size
// and inside the area, not maximised behind a title that names it; a place the program gives
// the maximised child leaves it filling the area.
TEST(QtMdiClient, AMaximisedChildLeavesTheProgramsWindowsInView) {
    std::unique_ptr<platform::UiBackend> ui = tavo_test::make_test_qt_backend();
    const auto settle = [&] {
        for (int i = 0; i < 5; ++i) ui->process_one_event(false);
    };
    ASSERT_EQ(ui->create_frame("TAVO LT", nullptr), 0);
    ASSERT_EQ(ui->set_window_rect(0, {0, 0, 1000, 700}), 0);
    // The frame is the active window, as the user's is: its area then gives a child brought
    // forward the maximised state of the one before it.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "tavo_window_0") QApplication::setActiveWindow(w);
    }
    settle();
    const int graphics = platform::kWindowGraphicsFirst;
    const int sheet = platform::kWindowSpreadsheet;
    ASSERT_EQ(ui->create_window(graphics, "Graphics window 1", nullptr), 0);
    ASSERT_EQ(ui->show_window(graphics, true), 0);
    ASSERT_EQ(ui->set_window_maximised(graphics, true), 0);
    settle();
    const platform::Size area = ui->mdi_client_size();
    const platform::Rect whole{0, 0, area.width, area.height};
    ASSERT_EQ(ui->window_rect(graphics), whole);

    ASSERT_EQ(ui->create_window(sheet, "Slider design", nullptr), 0);
    ASSERT_EQ(ui->set_window_rect(sheet, {700, 500, 1200, 900}), 0);
    ASSERT_EQ(ui->show_window(sheet, true), 0);
    ASSERT_EQ(ui->activate_window(sheet), 0);
    settle();
    EXPECT_FALSE(ui->window_maximised(sheet));
    const platform::Rect r = ui->window_rect(sheet);
    EXPECT_EQ(r.right - r.left, 500);
    EXPECT_EQ(r.bottom - r.top, 400);
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= area.width && r.bottom <= area.height)
        << r.left << "," << r.top << " " << r.right << "," << r.bottom;

    ASSERT_EQ(ui->set_window_rect(graphics, {900, 0, 1380, 360}), 0);
    settle();
    EXPECT_TRUE(ui->window_maximised(graphics));
    EXPECT_EQ(ui->window_rect(graphics), whole);
    // It returns to the place given.
    ASSERT_EQ(ui->set_window_maximised(graphics, false), 0);
    settle();
    const platform::Rect back = ui->window_rect(graphics);
    EXPECT_EQ(back.right - back.left, 480);
    EXPECT_EQ(back.bottom - back.top, 360);
}

}  // namespace
