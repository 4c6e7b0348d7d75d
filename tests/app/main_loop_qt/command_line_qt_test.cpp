// The Qt frame's combo box is the command line: a line typed there and entered runs, and its
// output lands in text window 1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <memory>

#include "app/main_loop.h"
#include "platform/qt/qt_backend.h"
#include "platform/state_reset.h"
#include "tests/app/main_loop_qt/painted_text.h"
#include "tests/app/startup/started_runtime.h"
#include "tests/support/qt_session.h"
#include "tests/support/qt_test_app.h"

namespace {

using tavo_test::find_widget;

TEST(QtCommandLine, AnEnteredLineRunsAndItsOutputAppearsInTextWindowOne) {
    tavo_test::QtSession session;
    ASSERT_EQ(session.start(), 0);

    auto* combo = find_widget<QComboBox>("tavo_command_line");
    ASSERT_NE(combo, nullptr);
    auto enter = [&](const char* line) {
        combo->lineEdit()->setText(line);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(combo->lineEdit(), &press);
        for (int k = 0; k < 5; ++k) main_loop_pass(false);
    };
    enter("a = 4");
    enter("history");

    auto* surface = find_widget<QWidget>("tavo_surface_1");
    ASSERT_NE(surface, nullptr);
    const std::string shown = tavo_test::area_text(platform::kWindowText1);
    EXPECT_NE(shown.find("Command history:\na = 4\n"), std::string::npos) << shown;
    // The line is painted: its row of the window holds text pixels, a row below the last
    // line none.
    const int row = tavo_test::shown_row_top(platform::kWindowText1, "Command history:");
    ASSERT_GE(row, 0) << shown;
    const TextArea* area = textarea(platform::kWindowText1);
    EXPECT_GT(tavo_test::ink_pixels(surface, row, area->line_height), 20);
    const int below = row + 4 * area->line_height;
    if (below + area->line_height < surface->height()) {
        EXPECT_EQ(tavo_test::ink_pixels(surface, below, area->line_height), 0);
    }

    // A click on the text window brings it to the front; the keys stay with the command line.
    QApplication::setActiveWindow(combo->window());
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &click);
    QApplication::processEvents();
    EXPECT_EQ(surface->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(surface->hasFocus());
}

// Lines typed key by key, one after the other as a person types them, each run as typed: the
// box is left empty for the next line after a line that ran, also after one that showed a value
// on the status line, and completes nothing on its own ("a = 7" must not run as the "a = 777"
// entered before).
TEST(QtCommandLine, LinesTypedOneAfterAnotherEachRunAsTyped) {
    tavo_test::QtSession session;
    ASSERT_EQ(session.start(), 0);

    auto* combo = find_widget<QComboBox>("tavo_command_line");
    ASSERT_NE(combo, nullptr);
    auto press = [&](int key, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(combo->lineEdit(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(combo->lineEdit(), &up);
    };
    auto type = [&](const QString& line) {
        for (const QChar c : line) press(0, QString(c));
        press(Qt::Key_Return, QString());
        for (int k = 0; k < 5; ++k) main_loop_pass(false);
    };
    type("2*3");
    EXPECT_EQ(platform::current_ui()->status_text(), "Value: 6");
    EXPECT_TRUE(combo->lineEdit()->text().isEmpty()) << combo->lineEdit()->text().toStdString();
    type("7+1");
    EXPECT_EQ(platform::current_ui()->status_text(), "Value: 8");
    type("a = 777");
    type("a = 7");
    type("history");
    const std::string shown = tavo_test::area_text(platform::kWindowText1);
    EXPECT_NE(shown.find("2*3\n7+1\na = 777\na = 7\n"), std::string::npos) << shown;
}

}  // namespace
