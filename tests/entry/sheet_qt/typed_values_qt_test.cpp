// Lines typed into the surface sheet's cells and at its questions, as the command line keeps
// them: a cell's value is no command of the history, and a line picked from the list a question
// offers answers it and leaves the command line empty for the next line. A question's popup takes
// the number or the word typed into it, as the command line does, and one Escape gives the
// question up.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <functional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "entry/wavelength_sheet.h"
#include "runtime/command_history.h"
#include "runtime/command_levels.h"
#include "tests/entry/sheet_qt/sheet_qt_fixture.h"
#include "ui/grid_cells.h"

namespace {

using QtTypedValues = tavo_test::QtNestedSheet;

std::vector<std::string> history_lines() {
    std::vector<std::string> lines;
    for (int k = 0; k < history_count(); ++k) lines.emplace_back(history_line(k));
    return lines;
}

// The user's pick in the popup menu of the question, the moment it shows: a click on the item
// whose text begins with `item`, or, with no item named, the popup put away and then the question
// given up with Escape in the command line. picked tells whether the popup came.
void pick_when_the_popup_shows(tavo_test::ModalAnswers& answers, const QString& item,
                               bool* picked) {
    answers.then(platform::ModalWaitKind::popup_menu, [item, picked](const platform::ModalWait&) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || !menu->isVisible()) return false;
        if (item.isEmpty()) {
            *picked = true;
            menu->close();
            return true;
        }
        for (QAction* a : menu->actions()) {
            if (!a->text().startsWith(item)) continue;
            const QPoint at = menu->actionGeometry(a).center();
            QMouseEvent press(QEvent::MouseButtonPress, at, menu->mapToGlobal(at), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(menu, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, menu->mapToGlobal(at),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(menu, &release);
            *picked = true;
            return true;
        }
        return false;
    });
    if (!item.isEmpty()) return;
    answers.then(platform::ModalWaitKind::prompt, [](const platform::ModalWait&) {
        auto* combo = tavo_test::find_widget<QComboBox>("tavo_command_line");
        if (combo == nullptr) return false;
        // The keys go to the command line once the frame is active again and the line has
        // the focus, as the window system gives them back when the popup has gone.
        combo->window()->activateWindow();
        QApplication::processEvents();
        combo->lineEdit()->setFocus();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(combo->lineEdit(), &escape);
        return prompt_state() == 0;
    });
}

// Up in the command line steps through what the history keeps: the commands typed, never a
// cell's value.
TEST_F(QtTypedValues, AValueTypedIntoACellIsNoLineOfTheHistory) {
    open_sheet_on_lens("45");
    click(kThicknessCell, 2);
    enter_value("42.5");
    EXPECT_DOUBLE_EQ(surface(2).thickness, 42.5);
    click(kThicknessCell, 1);
    enter_value("6");
    EXPECT_DOUBLE_EQ(surface(1).thickness, 6.0);
    const std::vector<std::string> kept = history_lines();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back(), "surface_sheet");
    auto* combo = tavo_test::find_widget<QComboBox>("tavo_command_line");
    ASSERT_NE(combo, nullptr);
    for (int k = 0; k < combo->count(); ++k) {
        EXPECT_NE(combo->itemText(k), "42.5");
        EXPECT_NE(combo->itemText(k), "6");
    }
    for (const std::string& line : kept) {
        EXPECT_NE(line, "42.5");
        EXPECT_NE(line, "6");
    }
    leave_sheet();
}

// The wavelength cell's question offers the standard lines: the i line picked is the
// wavelength, and the command line is empty afterwards, so that Return enters nothing old.
TEST_F(QtTypedValues, ALinePickedFromTheListLeavesTheCommandLineEmpty) {
    open_sheet_on_lens("45");
    click(kThicknessCell, 2);
    type("wavelength_sheet");
    ASSERT_EQ(level_count(), 2);
    bool picked = false;
    tavo_test::ModalAnswers answers;
    pick_when_the_popup_shows(answers, "i ", &picked);
    // A double click on the cell, as the user makes it.
    const QRect cell = cell_rect(kGridKindSelectable | kFieldWavelengthCell, 1);
    QWidget* surface = tavo_test::find_widget<QWidget>("tavo_surface_3");
    ASSERT_NE(surface, nullptr);
    const QPointF at(cell.left() + 6, cell.top() + 7);
    for (const QEvent::Type kind : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held =
            kind == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(kind, at, surface->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(surface, &e);
    }
    settle();
    answers.expect_all_taken();
    ASSERT_TRUE(picked);
    EXPECT_DOUBLE_EQ(lens_data().wavelengths[1].wavelength, 0.36501);
    EXPECT_EQ(prompt_state(), 0);
    ASSERT_NE(line_edit(), nullptr);
    EXPECT_TRUE(line_edit()->text().isEmpty()) << line_edit()->text().toStdString();
    // Return on the empty line is the cell's own question again, not an old value entered.
    bool asked_again = false;
    pick_when_the_popup_shows(answers, "", &asked_again);
    press(Qt::Key_Return);
    answers.expect_all_taken();
    EXPECT_TRUE(asked_again);
    EXPECT_EQ(platform::current_ui()->status_text().find("rror"), std::string::npos)
        << platform::current_ui()->status_text();
    EXPECT_DOUBLE_EQ(lens_data().wavelengths[1].wavelength, 0.36501);
    EXPECT_EQ(level_count(), 2);
    leave_sheet();
}

// The thickness-option button of surface 2 asks for the option in a popup that shows "8  fixed":
// "8" and "fixed" typed into it, each shown in the command line as it is typed, and Return make
// the thickness fixed, as the command line takes them; one Escape puts the popup away and gives
// the question up, leaving the sheet open and the option as it was.
TEST_F(QtTypedValues, APopupTakesTheNumberOrWordTypedAndOneEscapeGivesTheQuestionUp) {
    const struct {
        const char* keys;  // "\x1b" is Escape
        bool fixed;
    } cases[] = {{"8", true}, {"fixed", true}, {"\x1b", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        if (level_count() > 0) leave_sheet();
        open_sheet_on_lens("45");
        ASSERT_NE(surface(2).thickness_kind, kThicknessFixed);
        const QString keys = QString::fromLatin1(c.keys);
        QString shown;
        tavo_test::ModalAnswers answers;
        answers.then(platform::ModalWaitKind::popup_menu,
                     [&keys, &shown](const platform::ModalWait&) {
                         auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                         if (menu == nullptr || !menu->isVisible()) return false;
                         const bool escape = keys == "\x1b";
                         for (const QChar k : escape ? QString() : keys) {
                             QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(k));
                             QApplication::sendEvent(menu, &e);
                         }
                         shown = line_edit() != nullptr ? line_edit()->text() : QString();
                         QKeyEvent end(QEvent::KeyPress, escape ? Qt::Key_Escape : Qt::Key_Return,
                                       Qt::NoModifier);
                         QApplication::sendEvent(menu, &end);
                         // A popup that took no answer would wait on: it fails here instead.
                         if (!menu->isVisible()) return true;
                         menu->close();
                         ADD_FAILURE() << "the popup stayed open";
                         return true;
                     });
        press_on_cell(kGridKindButton | kFieldThicknessOption, 2);
        settle();
        answers.expect_all_taken();
        EXPECT_EQ(prompt_state(), 0);
        EXPECT_EQ(level_count(), 1);
        EXPECT_EQ(surface(2).thickness_kind == kThicknessFixed, c.fixed);
        if (c.fixed) {
            EXPECT_EQ(shown, keys);
        }
    }
    leave_sheet();
}

// A code the thickness option's popup does not offer, typed into it, is refused at the question:
// the popup comes again (it would give the question up, the command refusing the code once the
// question was over), and the word typed then is taken.
TEST_F(QtTypedValues, APopupAnsweredWithACodeNotOfferedAsksAgain) {
    open_sheet_on_lens("45");
    ASSERT_NE(surface(2).thickness_kind, kThicknessFixed);
    const auto typing = [](const char* keys) {
        return [keys](const platform::ModalWait&) {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr || !menu->isVisible()) return false;
            for (const QChar k : QString::fromLatin1(keys)) {
                QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(k));
                QApplication::sendEvent(menu, &e);
            }
            QKeyEvent end(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(menu, &end);
            if (menu->isVisible()) {
                menu->close();
                ADD_FAILURE() << "the popup stayed open";
            }
            return true;
        };
    };
    tavo_test::ModalAnswers answers;
    answers.then(platform::ModalWaitKind::popup_menu, typing("99"));
    answers.then(platform::ModalWaitKind::popup_menu, typing("fixed"));
    press_on_cell(kGridKindButton | kFieldThicknessOption, 2);
    settle();
    answers.expect_all_taken();
    EXPECT_EQ(prompt_state(), 0);
    EXPECT_EQ(level_count(), 1);
    EXPECT_EQ(surface(2).thickness_kind, kThicknessFixed);
    leave_sheet();
}

}  // namespace
