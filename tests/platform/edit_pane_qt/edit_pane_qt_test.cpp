// The Qt edit pane's editing operations and its text dialog, offscreen: replacing the
// selection is one undoable edit that marks the text modified, the top line follows the
// scroll bar, and the dialog hands back what was typed and which button was pressed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/qt_backend.h"
#include "tests/support/qt_test_app.h"

namespace {

constexpr int kEdit = platform::kWindowEdit;
using Selection = std::pair<int, int>;

class QtEditPane : public ::testing::Test {
protected:
    void SetUp() override {
        ui_ = tavo_test::make_test_qt_backend();
        ASSERT_EQ(ui_->create_frame("TAVO LT", nullptr), 0);
        ASSERT_EQ(ui_->create_window(kEdit, "Edit", nullptr), 0);
        ASSERT_EQ(ui_->create_edit_pane(kEdit, 4), 0);
        ui_->show_window(kEdit, true);
        // A fixed 400 by 300 size means a long text shows only in part, so the scroll test below
        // has room to move its top line.
        ui_->set_window_rect(kEdit, {0, 0, 400, 300});
        // Processing pending events lets Qt show and lay out the window before any test reads
        // text, selection or scroll state.
        QApplication::processEvents();
    }
    // The backend lives for one test only, so no text, undo history or dialog state carries over
    // from one test to the next.
    std::unique_ptr<platform::UiBackend> ui_;
};

// Setting the text starts a clean state, with no modified flag and nothing to undo. The
// replacement then counts as a single undo step, because one undo restores the whole original text
// and a second undo finds nothing left.
TEST_F(QtEditPane, ReplacingTheSelectionIsOneUndoableEditThatMarksTheText) {
    ui_->set_edit_text(kEdit, "hello world");
    EXPECT_FALSE(ui_->edit_modified(kEdit));
    EXPECT_FALSE(ui_->edit_can_undo(kEdit));
    ui_->set_edit_selection(kEdit, 0, 5);
    ASSERT_EQ(ui_->replace_edit_selection(kEdit, "goodbye"), 0);
    EXPECT_EQ(ui_->edit_text(kEdit), "goodbye world");
    // The caret ends up after the inserted text: position 0 plus the seven characters of "goodbye"
    // gives (7, 7), an empty selection.
    EXPECT_EQ(ui_->edit_selection(kEdit), Selection(7, 7));
    EXPECT_TRUE(ui_->edit_modified(kEdit));
    // Clearing the modified flag by hand must not drop the undo history, because the undo that
    // follows still expects to restore the old text.
    ui_->set_edit_modified(kEdit, false);
    EXPECT_FALSE(ui_->edit_modified(kEdit));
    ASSERT_EQ(ui_->edit_undo(kEdit), 0);
    EXPECT_EQ(ui_->edit_text(kEdit), "hello world");
    // Nothing left to take back.
    EXPECT_NE(ui_->edit_undo(kEdit), 0);
    EXPECT_EQ(ui_->edit_text(kEdit), "hello world");
}

TEST_F(QtEditPane, TheTopLineIsTheEditorsScrollPosition) {
    std::string text;
    // The 200 lines are far more than the 300-pixel pane can show, so a top line of 40 is within
    // the scroll range.
    for (int k = 1; k <= 200; ++k) text += "line " + std::to_string(k) + "\n";
    ui_->set_edit_text(kEdit, text);
    // Events are processed so the scroll bar takes on the range of the new text before the top
    // line is read or set.
    QApplication::processEvents();
    EXPECT_EQ(ui_->edit_top_line(kEdit), 0);
    ASSERT_EQ(ui_->set_edit_top_line(kEdit, 40), 0);
    EXPECT_EQ(ui_->edit_top_line(kEdit), 40);
    QPlainTextEdit* editor = nullptr;
    // The editor is looked up through Qt's widget tree by its object name, tavo_editor_5, rather
    // than through the backend. That way the check below sees what is actually drawn, not what the
    // backend reports.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* e = top->findChild<QPlainTextEdit*>("tavo_editor_5")) editor = e;
    }
    ASSERT_NE(editor, nullptr);
    // The line drawn at the editor's top left corner.
    EXPECT_EQ(editor->cursorForPosition(QPoint(2, 2)).blockNumber(), 40);
}

// The answer at the text dialog: its fields filled, then the button of that code pressed (0 OK,
// k the extra button k, -1 Cancel).
void answer_dialog(tavo_test::ModalAnswers& answers, const std::vector<QString>& fields,
                   int button) {
    // The callback runs later, after this function has returned, so fields and button are captured
    // by value. It returns false when there is no modal widget or when any named field or button
    // is missing, and true once the button has been clicked.
    answers.then(
        platform::ModalWaitKind::text_fields_dialog, [fields, button](const platform::ModalWait&) {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr) return false;
            for (std::size_t k = 0; k < fields.size(); ++k) {
                // Field k is found by the number in its object name, so the k-th typed text goes
                // into the k-th field of the dialog.
                auto* f = dialog->findChild<QLineEdit*>(QString("tavo_dialog_field_%1").arg(k));
                if (f == nullptr) return false;
                f->setText(fields[k]);
            }
            // Cancel is code -1, so it is looked up as tavo_dialog_button_-1.
            auto* b = dialog->findChild<QPushButton*>(QString("tavo_dialog_button_%1").arg(button));
            if (b == nullptr) return false;
            b->click();
            return true;
        });
}

TEST_F(QtEditPane, TheTextDialogHandsBackTheFieldsAndTheButton) {
    struct Case {
        std::vector<QString> typed;
        int button;
        platform::DialogResult result;
        std::vector<std::string> values;
        int pressed;
    };
    // For OK or an extra button, the typed texts replace values and button records the code
    // pressed. For Cancel, both keep what they held before, "kept"/"too" and -5, even though texts
    // were typed.
    const std::vector<Case> cases = {
        {{"abc", "xyz"}, 1, platform::DialogResult::ok, {"abc", "xyz"}, 1},
        {{"abc", ""}, 0, platform::DialogResult::ok, {"abc", ""}, 0},
        {{"abc", "xyz"}, -1, platform::DialogResult::cancelled, {"kept", "too"}, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        platform::UiBackend::TextFieldsDialog dialog;
        dialog.id = 600;
        dialog.title = "Replace Text";
        dialog.labels = {"Find what:", "Replace with:"};
        dialog.values = {"kept", "too"};
        dialog.buttons = {"Replace &all"};
        // The value -5 matches no button, so a dialog that leaves button untouched can be told
        // apart from one that writes any real code.
        dialog.button = -5;
        // A fresh answers object is made on each pass, so an answer left over from one case cannot
        // be taken by the next.
        tavo_test::ModalAnswers answers;
        answer_dialog(answers, c.typed, c.button);
        EXPECT_EQ(ui_->text_fields_dialog(dialog), c.result);
        answers.expect_all_taken();
        EXPECT_EQ(dialog.values, c.values);
        EXPECT_EQ(dialog.button, c.pressed);
    }
}

// With max_length 80, typing 100 characters gives back the first 80. The field cuts the input to
// the limit instead of refusing it.
TEST_F(QtEditPane, TheDialogFieldsTakeAtMostTheLimit) {
    platform::UiBackend::TextFieldsDialog dialog;
    dialog.title = "Find Text";
    dialog.labels = {"Find what:"};
    dialog.values = {""};
    dialog.max_length = 80;
    tavo_test::ModalAnswers answers;
    answer_dialog(answers, {QString(100, 'x')}, 0);
    ASSERT_EQ(ui_->text_fields_dialog(dialog), platform::DialogResult::ok);
    answers.expect_all_taken();
    EXPECT_EQ(dialog.values, std::vector<std::string>{std::string(80, 'x')});
}

}  // namespace
