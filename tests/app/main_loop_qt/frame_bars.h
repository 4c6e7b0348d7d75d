// Where a window of its own may open: whole on the screen, and clear of the frame's menu bar,
// command line and prompt field, which a user must still reach.
#pragma once

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>

#include "tests/support/qt_test_app.h"

namespace tavo_test {

inline void expect_clear_of_frame_bars(const QWidget* window) {
    const QRect placed = window->frameGeometry();
    EXPECT_TRUE(window->screen()->availableGeometry().contains(placed));
    auto* main = find_widget<QMainWindow>("tavo_window_0");
    ASSERT_NE(main, nullptr);
    const QWidget* bars[] = {main->menuBar(), find_widget<QWidget>("tavo_command_line"),
                             find_widget<QWidget>("tavo_status")};
    for (const QWidget* w : bars) {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_FALSE(placed.intersects(QRect(w->mapToGlobal(QPoint(0, 0)), w->size())))
            << w->objectName().toStdString();
    }
}

}  // namespace tavo_test
