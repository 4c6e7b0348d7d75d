// The Qt frame's combo box is the command line: a line typed there and entered runs, and its
// output lands in text window 1.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/main_loop.h"
#include "lens/lens_data.h"
#include "lens/lens_file_commands.h"
#include "platform/qt/qt_backend.h"
#include "platform/state_reset.h"
#include "runtime/command_history.h"
#include "runtime/command_levels.h"
#include "runtime/messages.h"
#include "runtime/program_arguments.h"
#include "runtime/settings.h"
#include "tests/app/main_loop_qt/painted_text.h"
#include "tests/app/startup/started_runtime.h"
#include "tests/support/container_questions.h"
#include "tests/support/qt_session.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/sweep_parts.h"

namespace {

using tavo_test::find_widget;
namespace fs = std::filesystem;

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

// Keys typed into the command box one by one, as a person types them: a character, or Return
// or Escape given as '\r' and '\x1b'. Each line the box holds when Return is pressed is kept
// in entered.
class Typist {
public:
    explicit Typist(QComboBox* combo) : combo_(combo) {}

    void keys(const QString& text) {
        for (const QChar c : text) {
            const int key = c == '\r' ? Qt::Key_Return : c == '\x1b' ? Qt::Key_Escape : 0;
            if (key == Qt::Key_Return) entered.push_back(combo_->lineEdit()->text().toStdString());
            const QString shown = key == 0 ? QString(c) : QString();
            QWidget* to = key == Qt::Key_Escape ? escape_target() : box();
            QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, shown);
            QApplication::sendEvent(to, &down);
            QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, shown);
            QApplication::sendEvent(to, &up);
        }
    }
    // A line and Return, then what the program does with it.
    void line(const QString& text) {
        keys(text + '\r');
        for (int k = 0; k < 5 && running_flag() != 0; ++k) main_loop_pass(false);
    }
    std::vector<std::string> entered;

private:
    // Escape goes where the keyboard is: to the Choices window of a question where the window
    // system gave it the keyboard (offscreen it may), else to the box, which the user clicks into
    // first when no window has the keyboard.
    QWidget* escape_target() {
        QWidget* focus = QApplication::focusWidget();
        if (focus != nullptr && focus->objectName() == "tavo_choice_list") return focus;
        return box();
    }
    // Other keys go to the command box, which the user clicks into first when the keyboard is
    // elsewhere: the offscreen window system gives it to every window that shows, the Choices
    // window included, and to none when that window goes.
    QWidget* box() {
        if (!combo_->lineEdit()->hasFocus()) {
            QApplication::setActiveWindow(combo_->window());
            combo_->lineEdit()->setFocus();
        }
        return combo_->lineEdit();
    }

    QComboBox* combo_;
};

// Answers typed while a question waits: each answer is typed at the moment the question waits,
// once it shows what is expected of it (a refused answer's reason beside the question, say),
// never before, since the question drops keys typed ahead of it. A question that shows something
// else, one whose keys leave it waiting, and one that comes after the last answer (a refused
// answer asked again) fail the test at once, naming what it showed, and are left by Escape, so
// that no question waits for ever; an answer whose question does not come fails when the case
// checks its answers.
class Answers : public tavo_test::ModalAnswers {
public:
    struct Answer {
        std::string status;
        QString keys;
    };
    explicit Answers(Typist& typist) : typist_(typist) {}
    void expect(const std::deque<Answer>& answers, const char* file = __builtin_FILE(),
                int line = __builtin_LINE()) {
        for (const Answer& a : answers) {
            then(
                platform::ModalWaitKind::prompt,
                [this, a](const platform::ModalWait&) {
                    const std::string shown = platform::current_ui()->status_text();
                    if (shown != a.status) {
                        ADD_FAILURE() << "the question shows \"" << shown
                                      << "\" where the test answers \"" << a.status << "\"";
                        return false;
                    }
                    typist_.keys(a.keys);
                    return true;
                },
                file, line);
        }
    }

protected:
    void begins(const platform::ModalWait& wait) override {
        if (wait.kind == platform::ModalWaitKind::prompt && untaken() == 0) {
            ADD_FAILURE() << "the question \"" << platform::current_ui()->status_text()
                          << "\" comes after the last answer; left by Escape";
            typist_.keys("\x1b");
            if (prompt_state() != 0) wait.cancel();
            return;
        }
        ModalAnswers::begins(wait);
    }

private:
    Typist& typist_;
};

// A line that failed is given back selected: the next line typed replaces it instead of being
// glued to it, so "mtff" then "exit" ends the program.
TEST(QtCommandLine, TheLineTypedAfterAFailedOneReplacesIt) {
    tavo_test::QtSession session;
    ASSERT_EQ(session.start(), 0);
    auto* combo = find_widget<QComboBox>("tavo_command_line");
    ASSERT_NE(combo, nullptr);
    Typist typist(combo);
    typist.line("mtff");
    EXPECT_EQ(combo->lineEdit()->text().toStdString(), "mtff");
    EXPECT_EQ(combo->lineEdit()->selectedText().toStdString(), "mtff");
    typist.line("exit");
    EXPECT_EQ(running_flag(), 0) << combo->lineEdit()->text().toStdString() << " / "
                                 << platform::current_ui()->status_text();
}

// Questions asked in the command box: the offered value is selected, so a typed answer replaces
// it ("1" at "Enter expand:" with 0 offered is 1, "3" at a prompt offering 5 is 3); a refused
// answer is asked again with its reason in the prompt field; Escape gives the asking line back
// selected, and the next line typed replaces it. A question that refused an answer and then took
// one has not failed its line: the box is left empty for the next.
TEST(QtCommandLine, ATypedAnswerReplacesTheOfferedValueAndARefusalSaysWhy) {
    tavo_test::QtSession session;
    ASSERT_EQ(session.start(), 0);
    auto* combo = find_widget<QComboBox>("tavo_command_line");
    ASSERT_NE(combo, nullptr);
    Typist typist(combo);
    Answers answers(typist);
    typist.line("new_lens t 0 2");
    typist.line("exit_levels");

    struct Case {
        QString line;
        std::deque<Answers::Answer> answers;
        QString then;
        std::vector<std::string> entered;
        std::string last_shown;  // the last line of text window 1 after then
        std::string box;         // the command box after the line: a failed line is given back
    };
    const Case cases[] = {
        // The answer joins its command in the history, as a command line writes it.
        {"tem 30",
         {{"Enter expand:", "1\r"}},
         "history",
         {"tem 30", "1", "history"},
         "tem 30 1",
         ""},
        {"prompt(a, \"Value: \", \"5\")",
         {{"Value: ", "3\r"}},
         "print a",
         {"prompt(a, \"Value: \", \"5\")", "3", "print a"},
         "   3.000000",
         ""},
        {"tem 30",
         {{"Enter expand:", "5\r"},
          {"The value must not be above 1  Enter expand:", "banana\r"},
          {"Unknown name banana  Enter expand:", "\x1b"}},
         "history",
         {"tem 30", "5", "banana", "history"},
         "tem 30",
         "tem 30"},
        {"tem 30",
         {{"Enter expand:", "5\r"}, {"The value must not be above 1  Enter expand:", "1\r"}},
         "history",
         {"tem 30", "5", "1", "history"},
         "tem 30 1",
         ""},
        {"double v; prompt(v, \"V: \"); print \"GOT\", v",
         {{"V: ", "banana\r"}, {"Unknown name banana  V: ", "2.5\r"}},
         "print \"AFTER\"",
         {"double v; prompt(v, \"V: \"); print \"GOT\", v", "banana", "2.5", "print \"AFTER\""},
         "AFTER",
         ""},
        {"double w; prompt(w, \"W: \"); print \"GOT\", w",
         {{"W: ", "banana\r"},
          {"Unknown name banana  W: ", "apple\r"},
          {"Unknown name apple  W: ", "4\r"}},
         "history",
         {"double w; prompt(w, \"W: \"); print \"GOT\", w", "banana", "apple", "4", "history"},
         "double w; prompt(w, \"W: \"); print \"GOT\", w",
         ""},
        // Escape after refusals gives a prompt() up as it gives up an argument's question: the
        // variable keeps its value, the rest of the line does not run, the line comes back.
        {"double v; prompt(v, \"V: \")",
         {{"V: ", "banana\r"}, {"Unknown name banana  V: ", "\x1b"}},
         "print \"AFTER\"",
         {"double v; prompt(v, \"V: \")", "banana", "print \"AFTER\""},
         "AFTER",
         "double v; prompt(v, \"V: \")"},
        {"prompt(a, \"A: \"); print \"GOT\", a",
         {{"A: ", "banana\r"},
          {"Unknown name banana  A: ", "apple\r"},
          {"Unknown name apple  A: ", "\x1b"}},
         "print \"KEPT\", a",
         {"prompt(a, \"A: \"); print \"GOT\", a", "banana", "apple", "print \"KEPT\", a"},
         "KEPT    3.000000",
         "prompt(a, \"A: \"); print \"GOT\", a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        typist.entered.clear();
        answers.expect(c.answers);
        typist.line(c.line);
        answers.expect_all_taken();
        EXPECT_EQ(combo->lineEdit()->text().toStdString(), c.box)
            << platform::current_ui()->status_text();
        typist.line(c.then);
        EXPECT_EQ(typist.entered, c.entered);
        const std::string shown = tavo_test::area_text(platform::kWindowText1);
        const std::size_t end = shown.find_last_not_of('\n');
        const std::size_t start = shown.rfind('\n', end);
        EXPECT_EQ(shown.substr(start + 1, end - start), c.last_shown) << shown;
    }
}

// Lines typed at the command box's questions, key by key: a line the command language would
// run (a command's name alone or indented, a statement, a comment) cancels the question and
// then runs once as typed; a name is taken without its quotes and blanks; a blank line or an
// empty name where nothing is offered cancels, as in the console, instead of being refused.
TEST(QtCommandLine, EveryQuestionOfTheBoxTakesALineByTheOneRule) {
    tavo_test::QtSession session;
    ASSERT_EQ(session.start(), 0);
    auto* combo = find_widget<QComboBox>("tavo_command_line");
    ASSERT_NE(combo, nullptr);
    Typist typist(combo);
    Answers answers(typist);
    namespace fs = std::filesystem;
    const fs::path lenses = session.run.tree.data() / "len";
    const QString folder = QString::fromStdString(lenses.string());
    typist.line("new_lens t 0 3");
    typist.line("exit_levels");
    typist.line("a = 0");
    typist.line("set_setting Designer \"Ann B\"");
    const auto times = [](const std::string& text, const std::string& part) {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos;
             at = text.find(part, at + 1)) {
            ++n;
        }
        return n;
    };

    struct Case {
        QString line;
        std::deque<Answers::Answer> answers;
        const char* shown;  // what the line shows in text window 1 afterwards, or null
        const char* file;   // a file written in the lens folder, or null
    };
    const std::deque<Answers::Answer> to_name = {{"Enter folder:", folder + "\r"}};
    const auto at_name = [&](const QString& keys) {
        std::deque<Answers::Answer> a = to_name;
        a.push_back({"Enter name:", keys});
        return a;
    };
    const Case cases[] = {
        {"save_as", at_name("list_radii\r"), "RADIUS DATA", nullptr},
        {"save_as", at_name("   list_radii\r"), "RADIUS DATA", nullptr},
        {"save_as", at_name("a = a + 1\r"), nullptr, nullptr},
        {"save_as", at_name("a=a+0.5\r"), nullptr, nullptr},
        {"save_as", at_name("// c\r"), nullptr, nullptr},
        {"save_as", at_name("\"\"\r"), nullptr, nullptr},
        {"save_as", at_name("\r"), nullptr, nullptr},
        {"save_as", at_name("\"my lens2.len\"\r"), nullptr, "my lens2.len"},
        {"save_as", at_name("  banana  \r"), nullptr, "banana.len"},
        // Quotes make a command's name a name.
        {"save_as", at_name("\"exit\"\r"), nullptr, "exit.len"},
        {"save_as", at_name("\"plr\"\r"), nullptr, "plr.len"},
        {"gto", {{"Enter surface:", "\r"}}, nullptr, nullptr},
        // The text offered, taken by Enter, stays as it is.
        {"set_setting",
         {{"Enter setting:", "Designer\r"}, {"Enter text value:", "\r"}},
         nullptr,
         nullptr},
        {"gto", {{"Enter surface:", "list_radii\r"}}, "RADIUS DATA", nullptr},
        {"gto", {{"Enter surface:", "  2  \r"}}, nullptr, nullptr},
        {"char s[40]; prompt(s, \"Name: \"); print \"GOT\", s",
         {{"Name: ", "a = a + 1\r"}},
         nullptr,
         nullptr},
        {"char s[40]; prompt(s, \"Name: \"); print \"GOT\", s",
         {{"Name: ", "\"my name\"\r"}},
         "GOT my name",
         nullptr},
        {"char s[40]; prompt(s, \"Name: \"); print \"GOT\", s",
         {{"Name: ", "\"a = a + 1\"\r"}},
         "GOT a = a + 1",
         nullptr},
        // A quoted text is no number either.
        {"double v; prompt(v, \"V: \"); print \"GOT\", v",
         {{"V: ", "\"list_radii\"\r"}, {"list_radii is a command, not a value  V: ", "\r"}},
         nullptr,
         nullptr},
        // A word that is no number is refused, and asked again beside the reason; a blank line
        // cancels.
        {"double v; prompt(v, \"V: \"); print \"GOT\", v",
         {{"V: ", "banana\r"}, {"Unknown name banana  V: ", "\r"}},
         nullptr,
         nullptr},
        {"double v; prompt(v, \"V: \"); print \"GOT\", v",
         {{"V: ", "banana\r"}, {"Unknown name banana  V: ", "2.5\r"}},
         "GOT    2.500000",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString() + " / " + c.answers.back().keys.toStdString());
        const std::string before = tavo_test::area_text(platform::kWindowText1);
        answers.expect(c.answers);
        typist.line(c.line);
        for (int k = 0; k < 5; ++k) main_loop_pass(false);
        answers.expect_all_taken();
        EXPECT_EQ(prompt_state(), 0);
        const std::string status = platform::current_ui()->status_text();
        EXPECT_EQ(status.find("incomplete"), std::string::npos) << status;
        const std::string after = tavo_test::area_text(platform::kWindowText1);
        if (c.shown != nullptr) {
            EXPECT_EQ(times(after, c.shown), times(before, c.shown) + 1) << after;
        }
        if (c.file != nullptr) {
            EXPECT_TRUE(fs::exists(lenses / c.file)) << c.file;
        }
    }
    // Both statements ran, once each.
    typist.line("print \"A\", a");
    EXPECT_NE(tavo_test::area_text(platform::kWindowText1).find("A    2.500000"), std::string::npos)
        << tavo_test::area_text(platform::kWindowText1);
    EXPECT_STREQ(get_setting_text(kSetDesigner, 0), "Ann B");
    // The surface typed with blanks around it was taken.
    EXPECT_EQ(lens_data().current_surface, 2);
    EXPECT_NE(running_flag(), 0);
    EXPECT_EQ(times(tavo_test::area_text(platform::kWindowText1), "RADIUS DATA"), 3);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(lenses)) {
        const std::string name = e.path().filename().string();
        EXPECT_NE(name.front(), '.') << e.path();
        for (const char* part : {"list_radii", "=", "\"", "//", "  "})
            EXPECT_EQ(name.find(part), std::string::npos) << e.path();
    }
}

// With a special-data sheet open, a question in the box reads a line by the same rule as without
// it: a line that only the command outside a lens block reads ("rd 40 3", a surface named) is no
// name, and runs: outside as that command, in the sheet as a block reads it, which refuses it and
// leaves the surface as it was; the answers of the sheet's own questions join the line the
// history keeps.
TEST(QtCommandLine, AQuestionReadsALineAsWithoutTheSheetWhenOneIsOpen) {
    tavo_test::QtSession session;
    ASSERT_EQ(session.start(), 0);
    auto* combo = find_widget<QComboBox>("tavo_command_line");
    ASSERT_NE(combo, nullptr);
    Typist typist(combo);
    Answers answers(typist);
    namespace fs = std::filesystem;
    const fs::path lenses = session.run.tree.data() / "len";
    const QString folder = QString::fromStdString(lenses.string());
    typist.line("new_lens t 0 3");
    typist.line("exit_levels");
    for (const bool sheet : {false, true}) {
        SCOPED_TRACE(sheet ? "a sheet open" : "no sheet");
        typist.line("gto 2");
        if (sheet) {
            answers.expect({{"Enter choice:", "3\r"}});
            typist.line("specialspr");
            for (int k = 0; k < 5; ++k) main_loop_pass(false);
            answers.expect_all_taken();
            ASSERT_GT(level_count(), 0);
        }
        const double radius = sheet ? 30.0 : 40.0;
        const QString line = QString("rd %1 3").arg(radius);
        answers.expect({{"Enter folder:", folder + "\r"}, {"Enter name:", line + "\r"}});
        typist.line("save_as");
        for (int k = 0; k < 5; ++k) main_loop_pass(false);
        answers.expect_all_taken();
        EXPECT_EQ(prompt_state(), 0);
        EXPECT_FALSE(fs::exists(lenses / (line.toStdString() + ".len")));
        EXPECT_DOUBLE_EQ(surface(3).curvature, 1.0 / 40.0);
        typist.line("exit_levels");
    }
    // The choice answered joined the sheet's line in the history.
    bool joined = false;
    for (int k = 0; k < history_count(); ++k) {
        if (std::string(history_line(k)) == "specialspr 3") joined = true;
    }
    EXPECT_TRUE(joined);
}

// The lines of a script entry run from the command box, each kind of question on one of them
// answered in the box (or at its question box or dialog), given a line that is no answer, or
// given up by Escape or Cancel: the question's command is cancelled and no more, so every other
// line of the entry runs once; a line that was no answer runs once, after the entry.
TEST(QtCommandLine, AQuestionOnALineOfAScriptEntryLeavesTheEntrysOtherLinesToRun) {
    tavo_test::QtSession session;
    ASSERT_EQ(session.start(), 0);
    auto* combo = find_widget<QComboBox>("tavo_command_line");
    ASSERT_NE(combo, nullptr);
    Typist typist(combo);
    Answers answers(typist);
    namespace fs = std::filesystem;
    const fs::path saved = session.run.tree.base() / "saved.len";
    const std::string triplet =
        "open . \"" + std::string(TAVO_INSTALL_DIR) + "/public/len/cooke_triplet.len\" no";

    using Kind = platform::ModalWaitKind;
    // A name typed into the Save dialog's name field, and Return; or Escape there.
    const auto save_dialog = [](const std::string& name) {
        return [name](const platform::ModalWait&) {
            auto* dialog = tavo_test::shown_modal<QFileDialog>();
            if (dialog == nullptr) return false;
            auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (field == nullptr) return false;
            QApplication::setActiveWindow(dialog);
            field->setFocus();
            field->selectAll();
            if (name.empty()) {
                QTest::keyClick(field, Qt::Key_Escape);
                return true;
            }
            QTest::keyClicks(field, QString::fromStdString(name));
            if (QCompleter* names = field->completer();
                names != nullptr && names->popup() != nullptr && names->popup()->isVisible()) {
                names->popup()->hide();
            }
            QTest::keyClick(field, Qt::Key_Return);
            return true;
        };
    };
    struct Case {
        const char* kind;
        const char* question;               // the entry's line that asks
        std::deque<Answers::Answer> typed;  // at the questions of the command box
        std::function<void()> at_dialog;    // the answers at a question box or a dialog
        bool no_answer;                     // the line typed was no answer: it runs after
        bool answered;
    };
    using Took = std::function<bool(const std::string& shown)>;
    const std::map<std::string, Took> took = {
        {"asked argument", [](const std::string&) { return lens_data().current_surface == 2; }},
        {"prompt()",
         [](const std::string& shown) {
             return shown.find("GOT    3.000000") != std::string::npos;
         }},
        {"list",
         [](const std::string&) {
             return get_setting_text(kSetDesigner, 0) == std::string("Ann");
         }},
        {"number",
         [](const std::string& shown) {
             return shown.find("TEM    30.000000") != std::string::npos;
         }},
        // No lets the revert read the lens again; Cancel keeps the change.
        {"Save question", [](const std::string&) { return !lens_unsaved(); }},
        {"file dialog", [&](const std::string&) { return fs::exists(saved); }},
    };
    const Case cases[] = {
        {"asked argument", "gto", {{"Enter surface:", "2\r"}}, nullptr, false, true},
        {"asked argument", "gto", {{"Enter surface:", "print \"T1\"\r"}}, nullptr, true, false},
        {"asked argument", "gto", {{"Enter surface:", "\x1b"}}, nullptr, false, false},
        {"prompt()",
         "prompt(a, \"Num: \"); print \"GOT\", a",
         {{"Num: ", "3\r"}},
         nullptr,
         false,
         true},
        {"prompt()",
         "prompt(a, \"Num: \"); print \"GOT\", a",
         {{"Num: ", "print \"T1\"\r"}},
         nullptr,
         true,
         false},
        {"prompt()",
         "prompt(a, \"Num: \"); print \"GOT\", a",
         {{"Num: ", "\x1b"}},
         nullptr,
         false,
         false},
        {"list",
         "set_setting",
         {{"Enter setting:", "Designer\r"}, {"Enter text value:", "Ann\r"}},
         nullptr,
         false,
         true},
        {"list", "set_setting", {{"Enter setting:", "print \"T1\"\r"}}, nullptr, true, false},
        {"list", "set_setting", {{"Enter setting:", "\x1b"}}, nullptr, false, false},
        {"number", "tem 30", {{"Enter expand:", "1\r"}}, nullptr, false, true},
        {"number", "tem 30", {{"Enter expand:", "print \"T1\"\r"}}, nullptr, true, false},
        {"number", "tem 30", {{"Enter expand:", "\x1b"}}, nullptr, false, false},
        {"Save question",
         "rd 50 1; revert",
         {},
         [&] { answers.then(Kind::message_box, tavo_test::press_box_button(QMessageBox::No)); },
         false,
         true},
        {"Save question",
         "rd 50 1; revert",
         {},
         [&] { answers.then(Kind::message_box, tavo_test::press_box_button(QMessageBox::Cancel)); },
         false,
         false},
        {"file dialog",
         "file_save_as",
         {},
         [&] { answers.then(Kind::file_dialog, save_dialog("")); },
         false,
         false},
        {"file dialog",
         "file_save_as",
         {},
         [&] { answers.then(Kind::file_dialog, save_dialog(saved.string())); },
         false,
         true},
    };
    const auto times = [](const std::string& text, const std::string& part) {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos;
             at = text.find(part, at + 1))
            ++n;
        return n;
    };
    const fs::path scripts = session.run.tree.data() / "scp";
    fs::create_directories(scripts);
    for (const Case& c : cases) {
        std::string keys = c.typed.empty() ? "" : c.typed.back().keys.toStdString();
        for (char& k : keys) k = k == '\x1b' ? '^' : k == '\r' ? '|' : k;
        SCOPED_TRACE(std::string(c.kind) + " / " + keys);
        std::ofstream(scripts / "qs.scp") << "*q\nprint \"E0\"\n"
                                          << c.question << "\nprint \"E1\"\nprint \"E2\"\n";
        typist.line(QString::fromStdString(triplet));
        typist.line("gto 1");
        typist.line("set_setting Designer \"Bo\"");
        typist.line("print \"BEGIN\"");
        answers.expect(c.typed);
        if (c.at_dialog) c.at_dialog();
        typist.line("script \"q:qs\"");
        for (int k = 0; k < 5; ++k) main_loop_pass(false);
        answers.expect_all_taken();
        EXPECT_EQ(prompt_state(), 0);
        const std::string all = tavo_test::area_text(platform::kWindowText1);
        const std::string shown = all.substr(all.rfind("BEGIN"));
        for (const char* line : {"\nE0\n", "\nE1\n", "\nE2\n"})
            EXPECT_EQ(times(shown, line), 1) << line << shown;
        EXPECT_LT(shown.find("\nE0\n"), shown.find("\nE1\n")) << shown;
        EXPECT_LT(shown.find("\nE1\n"), shown.find("\nE2\n")) << shown;
        EXPECT_EQ(times(shown, "\nT1\n"), c.no_answer ? 1 : 0) << shown;
        if (c.no_answer) {
            EXPECT_GT(shown.find("\nT1\n"), shown.find("\nE2\n")) << shown;
        }
        EXPECT_EQ(took.at(c.kind)(shown), c.answered) << shown;
        EXPECT_NE(running_flag(), 0);
        // The line that ran the entry went through: the box is left for the next line.
        typist.line("print \"END\"");
    }
}

// Every command that asks (from the tables), in every kind of container of lines run from the
// command box key by key: answered in the box, given a line that is no answer, written with '*'
// and answered, or given up by Escape. The question cancels its own line at most: every later
// line of the container runs once in each pass, a line that was no answer runs once after the
// container, and no file is made but the ones the answers name. The lines the history keeps of
// the typed cases, typed again, ask nothing and do what they did.
class BoxContainers {
public:
    BoxContainers(tavo_test::QtSession& session, Typist& typist, Answers& answers)
        : session_(session), typist_(typist), answers_(answers) {}

    std::string folder() const { return session_.run.tree.base().string(); }

    // What a case is answered with in the box, pass by pass.
    std::deque<Answers::Answer> box_answers(const tavo_test::QuestionCase& q, int pass) const {
        const std::vector<std::string> questions = tavo_test::case_questions(q);
        std::deque<Answers::Answer> box;
        if (q.answered == tavo_test::Answered::left_unanswered) {
            box.push_back({questions.front(), "\x1b"});
            return box;
        }
        const std::vector<std::string> typed = tavo_test::case_typed(q, pass, folder());
        for (std::size_t k = 0; k < typed.size(); ++k) {
            box.push_back({questions[k], QString::fromStdString(typed[k]) + '\r'});
        }
        return box;
    }

    // Runs the cases in container c; what text window 1 showed from the container's start on.
    std::string run(tavo_test::Container c, const std::vector<tavo_test::QuestionCase>& cases) {
        using tavo_test::Container;
        const fs::path data = session_.run.tree.data();
        fs::create_directories(data / "scp");
        fs::create_directories(data / "kpl");
        std::ofstream(data / "scp/qs.scp") << tavo_test::script_file(c, cases, folder());
        std::ofstream(data / "kpl/mine.kpl") << tavo_test::procedure_file(c, cases, folder());
        if (c == Container::procedure || c == Container::procedure_block) {
            // The installation's compiler of procedures with the sources it builds on, as the
            // program installed has them.
            const fs::path root = session_.run.tree.root();
            if (!fs::exists(root / "kpl")) {
                fs::copy_file(fs::path(TAVO_INSTALL_DIR) / "kpl", root / "kpl");
                fs::copy(fs::path(TAVO_INSTALL_DIR) / "bin/src", root / "bin/src",
                         fs::copy_options::recursive);
            }
            typist_.line("compile 1 100");
            for (int k = 0;
                 k < 20 && tavo_test::area_text(platform::kWindowText1).rfind("Compile complete") ==
                               std::string::npos;
                 ++k) {
                main_loop_pass(false);
            }
        }
        typist_.line("print \"BEGIN\"");
        if (c == Container::typed) {
            for (const tavo_test::QuestionCase& q : cases) run_typed(q);
        } else if (c == Container::edit_run) {
            for (const tavo_test::QuestionCase& q : cases) {
                std::string text;
                for (const std::string& line : tavo_test::case_lines(q, folder())) {
                    text += line + "\n";
                }
                const fs::path file = session_.run.tree.base() / "edit/lines.txt";
                fs::create_directories(file.parent_path());
                std::ofstream(file) << text;
                typist_.line(QString::fromStdString("edit_file \"" + file.string() + "\""));
                typist_.line("edit_select_all");
                answers_.expect(box_answers(q, 1));
                typist_.line("edit_run");
                for (int k = 0; k < 5; ++k) main_loop_pass(false);
                answers_.expect_all_taken();
            }
        } else {
            for (int pass = 1; pass <= tavo_test::passes_of(c); ++pass) {
                for (const tavo_test::QuestionCase& q : cases)
                    answers_.expect(box_answers(q, pass));
            }
            typist_.line(QString::fromStdString(tavo_test::container_call(c)));
            for (int k = 0; k < 5; ++k) main_loop_pass(false);
            answers_.expect_all_taken();
        }
        typist_.line("print \"T\"");
        // The lines held until the container ended run one a pass, then the mark.
        std::string all = tavo_test::area_text(platform::kWindowText1);
        const auto ended = [&all] {
            const std::size_t mark = all.rfind("\nT\n");
            return mark != std::string::npos && mark > all.rfind("\nBEGIN\n");
        };
        // A pass runs one held line: two for each case of a block's two passes at most.
        const int waits = 100 + 2 * tavo_test::passes_of(c) * static_cast<int>(cases.size());
        for (int k = 0; k < waits && !ended(); ++k) {
            main_loop_pass(false);
            all = tavo_test::area_text(platform::kWindowText1);
        }
        return all.substr(all.rfind("\nBEGIN\n"));
    }

    // The lines the history kept of each answered typed case, in order.
    std::vector<std::string> kept;

private:
    void run_typed(const tavo_test::QuestionCase& q) {
        typist_.line("clear_history");
        const std::vector<std::string> lines = tavo_test::case_lines(q, folder());
        for (std::size_t k = 0; k < lines.size(); ++k) {
            if (k == 1) answers_.expect(box_answers(q, 1));
            typist_.line(QString::fromStdString(lines[k]));
            if (k == 1) answers_.expect_all_taken();
        }
        if (q.answered != tavo_test::Answered::typed_answer &&
            q.answered != tavo_test::Answered::star) {
            return;
        }
        for (int k = 1; k < history_count(); ++k) kept.push_back(history_line(k));
    }

    tavo_test::QtSession& session_;
    Typist& typist_;
    Answers& answers_;
};

int times_in(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::set<std::string> files_in(const fs::path& folder) {
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.is_regular_file()) files.insert(e.path().filename().string());
    }
    return files;
}

void expect_each_line_once(tavo_test::Container c,
                           const std::vector<tavo_test::QuestionCase>& cases,
                           const std::string& shown) {
    using tavo_test::Answered;
    const int passes = tavo_test::passes_of(c);
    const std::size_t end = shown.rfind("\nT\n");
    ASSERT_NE(end, std::string::npos) << shown;
    for (const tavo_test::QuestionCase& q : cases) {
        SCOPED_TRACE(q.command->name + " case " + std::to_string(q.number));
        const std::string a = "\n" + q.before() + "\n", b = "\n" + q.after() + "\n";
        ASSERT_EQ(times_in(shown, a), passes) << shown;
        ASSERT_EQ(times_in(shown, b), passes) << shown;
        std::size_t from = 0;
        for (int p = 1; p <= passes; ++p) {
            from = shown.find(a, from + 1);
            const std::size_t to = shown.find(b, from);
            ASSERT_NE(to, std::string::npos) << shown;
            const std::string between = shown.substr(from, to + 1 - from);
            const bool answered =
                q.answered == Answered::typed_answer || q.answered == Answered::star;
            if (!q.took().empty() && q.command->took_in_text_window) {
                EXPECT_EQ(between.find(q.took()) != std::string::npos, answered) << between;
            }
            if (q.answered != Answered::no_answer) continue;
            const std::string held = "\n" + q.held(p) + "\n";
            EXPECT_EQ(times_in(shown, held), 1) << held << shown;
            const std::size_t ran = shown.find(held);
            if (c == tavo_test::Container::typed) {
                EXPECT_TRUE(ran > from && ran < to) << held << between;
            } else if (c == tavo_test::Container::edit_run) {
                EXPECT_GT(ran, to) << held << shown;
            } else {
                EXPECT_GT(ran, shown.rfind("\n" + cases.back().after() + "\n")) << held;
                EXPECT_LT(ran, end) << held << shown;
            }
        }
    }
    for (const char* wrong : {"rror while compiling", "incomplete", "Too many"}) {
        EXPECT_EQ(shown.find(wrong), std::string::npos) << wrong << "\n" << shown;
    }
}

// Every question's cases, answered and not: the sweep's table.
const std::vector<tavo_test::QuestionCase>& question_cases() {
    static const std::vector<tavo_test::QuestionCase> all = [] {
        std::vector<tavo_test::QuestionCase> cases = tavo_test::answered_cases();
        for (const tavo_test::QuestionCase& q :
             tavo_test::unanswered_cases(static_cast<int>(cases.size()) + 1)) {
            cases.push_back(q);
        }
        return cases;
    }();
    return all;
}

constexpr std::size_t kQuestionCasesPerPart = 96;

class QtQuestionSweep : public ::testing::TestWithParam<tavo_test::SweepPart> {};

// A part may begin anywhere in the table: what a question leaves behind (its Choices window,
// the keyboard) must not reach the lines after it, whichever question came first in the session.
TEST_P(QtQuestionSweep, EveryCommandThatAsksLeavesTheOtherLinesOfItsContainerToRun) {
    tavo_test::QtSession session;
    ASSERT_EQ(session.start(), 0);
    auto* combo = find_widget<QComboBox>("tavo_command_line");
    ASSERT_NE(combo, nullptr);
    Typist typist(combo);
    Answers answers(typist);
    BoxContainers box(session, typist, answers);
    typist.line(QString::fromStdString("open . \"" + std::string(TAVO_INSTALL_DIR) +
                                       "/public/len/cooke_triplet.len\" no"));
    // The sanitizer build runs a fixed sample of the cases: every way of asking with every kind
    // of answer, beside every fourth case (typing every case into the box took most of its
    // shard's processor time there).
    const std::vector<tavo_test::QuestionCase> cases =
        tavo_test::rows_of(question_cases(), GetParam(), 4, tavo_test::asking_class);
    // In groups that a script entry holds whole.
    for (const std::vector<tavo_test::QuestionCase>& group : tavo_test::case_groups(cases)) {
        std::set<std::string> named;
        for (const tavo_test::QuestionCase& q : group) {
            if (!q.file().empty()) named.insert(q.file());
        }
        for (const tavo_test::Container c : tavo_test::kContainers) {
            SCOPED_TRACE(tavo_test::container_name(c));
            for (const std::string& f : named) fs::remove(session.run.tree.base() / f);
            const std::set<std::string> before = files_in(session.run.tree.base());
            const std::string shown = box.run(c, group);
            expect_each_line_once(c, group, shown);
            std::set<std::string> made;
            for (const std::string& f : files_in(session.run.tree.base())) {
                if (before.count(f) == 0) made.insert(f);
            }
            EXPECT_EQ(made, named) << shown;
            EXPECT_NE(running_flag(), 0);
            EXPECT_EQ(prompt_state(), 0);
        }
    }
    // The answered typed lines as the history kept them, typed again: no question, the same
    // marks and the same doings between them.
    const bool any_answered =
        std::any_of(cases.begin(), cases.end(), [](const tavo_test::QuestionCase& q) {
            return q.answered == tavo_test::Answered::typed_answer ||
                   q.answered == tavo_test::Answered::star;
        });
    ASSERT_EQ(box.kept.empty(), !any_answered);
    const int waits_before = answers.waits_seen();
    for (const std::string& line : box.kept) typist.line(QString::fromStdString(line));
    EXPECT_EQ(answers.waits_seen(), waits_before);
    const std::string again = tavo_test::area_text(platform::kWindowText1);
    for (const tavo_test::QuestionCase& q : cases) {
        if (q.answered != tavo_test::Answered::typed_answer &&
            q.answered != tavo_test::Answered::star) {
            continue;
        }
        const std::size_t from = again.rfind("\n" + q.before() + "\n");
        ASSERT_NE(from, std::string::npos) << q.before();
        const std::size_t to = again.find("\n" + q.after() + "\n", from);
        ASSERT_NE(to, std::string::npos) << q.after();
        if (!q.took().empty() && q.command->took_in_text_window) {
            EXPECT_NE(again.substr(from, to + 1 - from).find(q.took()), std::string::npos)
                << q.command->name << ": " << again.substr(from, to + 1 - from);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Questions, QtQuestionSweep,
                         ::testing::ValuesIn(tavo_test::sweep_parts(
                             question_cases().size(),
                             tavo_test::sampled_part_rows(kQuestionCasesPerPart))),
                         tavo_test::sweep_part_name);

// A lens named on the program's command line that cannot be read is reported; the command box
// stays empty for the user's first line: the start-up's own line ("open_startup_lens"), which
// the user never typed, was given back there to be put right.
TEST(QtCommandLine, AStartUpLensThatCannotBeReadLeavesTheCommandLineEmpty) {
    tavo_test::QtSession session;
    ASSERT_EQ(session.start(), 0);
    const char* argv[] = {"/opt/somewhere/tavolt", "/no/such/folder/lens.len"};
    set_program_arguments(2, argv);
    for (int k = 0; k < 5; ++k) main_loop_pass(false);
    auto* combo = find_widget<QComboBox>("tavo_command_line");
    ASSERT_NE(combo, nullptr);
    EXPECT_NE(platform::current_ui()->status_text().find("lens.len"), std::string::npos)
        << platform::current_ui()->status_text();
    EXPECT_TRUE(combo->lineEdit()->text().isEmpty()) << combo->lineEdit()->text().toStdString();
    const char* none[] = {"/opt/somewhere/tavolt"};
    set_program_arguments(1, none);
}

}  // namespace
