// The graphical program's file dialogs, answered as a user does: a Yes to the save question of a
// command that replaces a changed lens, then Escape or Cancel in the Save dialog, cancels that
// command (the program runs on, the lens as it was); a name typed without an extension gets the
// chosen file type's, as in the console; the delete dialog asks before it deletes a file it
// found by completing the name typed; a name no file can have is refused before a dialog
// closes. The edit window's Find dialog reads its text by the same rule as the questions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/main_loop.h"
#include "lens/lens_data.h"
#include "platform/ui.h"
#include "runtime/command_levels.h"
#include "runtime/messages.h"
#include "runtime/settings.h"
#include "runtime/table_messages.h"
#include "tests/app/main_loop_qt/painted_text.h"
#include "tests/support/qt_session.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/temp_tree.h"
#include "ui/edit_commands.h"
#include "ui/menus.h"

// After the program's headers: Qt's "slots" keyword would rename a field of theirs.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// A namespace of its own: the test programs are built from combined sources.
namespace file_dialogs_qt {

namespace fs = std::filesystem;
using tavo_test::find_widget;

void settle() {
    for (int k = 0; k < 5 && running_flag() != 0; ++k) {
        QApplication::processEvents();
        main_loop_pass(false);
    }
}

// A line typed into the command box key by key, and Return.
void type(const std::string& line) {
    auto* combo = find_widget<QComboBox>("tavo_command_line");
    ASSERT_NE(combo, nullptr);
    QLineEdit* edit = combo->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(line));
    QTest::keyClick(edit, Qt::Key_Return);
    settle();
}

// Ctrl+S pressed in the command box, as a user saves.
void press_ctrl_s() {
    auto* combo = find_widget<QComboBox>("tavo_command_line");
    ASSERT_NE(combo, nullptr);
    QApplication::setActiveWindow(combo->window());
    combo->lineEdit()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    settle();
}

// Answers the program's modal dialogs at the moment each one shows, never on a clock: each
// dialog that shows takes the next step. A dialog for which no step is left is closed with
// Escape and counted, so that nothing waits on it; a wait that is no dialog fails the test and
// is given up.
class DialogDriver : public tavo_test::ModalAnswers {
public:
    using Step = std::function<void(QDialog*)>;

    void expect(std::deque<Step> steps) {
        steps_ = std::move(steps);
        unexpected = 0;
        asked.clear();
    }
    bool done() const { return steps_.empty(); }

    int unexpected = 0;
    std::vector<std::string> asked;  // the text of each question box, as it came

protected:
    void begins(const platform::ModalWait& wait) override {
        if (!wait.needs_answer) return;
        QPointer<QDialog> shown(tavo_test::shown_modal<QDialog>());
        if (shown == nullptr) {
            ADD_FAILURE() << "the program waits on a " << platform::modal_wait_kind_name(wait.kind)
                          << " (\"" << wait.text << "\"), which is no dialog; given up";
            wait.cancel();
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(shown.data()))
            asked.push_back(box->text().toStdString());
        Step step;
        if (!steps_.empty()) {
            step = std::move(steps_.front());
            steps_.pop_front();
        } else {
            ++unexpected;
            step = escape();
        }
        step(shown);
        // A step that could not be taken fails its test and closes the dialog, so that the
        // program does not wait on it.
        if (shown && shown->isVisible() && ::testing::Test::HasFatalFailure()) wait.cancel();
    }

public:
    static Step press(QMessageBox::StandardButton button) {
        return [button](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            ASSERT_NE(box, nullptr);
            ASSERT_NE(box->button(button), nullptr) << box->text().toStdString();
            box->button(button)->click();
        };
    }
    // Escape where the keys go: the dialog's field with the focus.
    static Step escape() {
        return [](QDialog* d) {
            QWidget* focus = d->focusWidget() != nullptr ? d->focusWidget() : d;
            QTest::keyClick(focus, Qt::Key_Escape);
        };
    }
    static Step cancel_button() {
        return [](QDialog* d) {
            auto* buttons = d->findChild<QDialogButtonBox*>("buttonBox");
            ASSERT_NE(buttons, nullptr);
            ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
            buttons->button(QDialogButtonBox::Cancel)->click();
        };
    }
    // A name typed into the file dialog's name field, and Return; first, when asked, the file
    // type of that many steps down the type list, chosen with the arrow key.
    static Step type_name(const std::string& name, int type_steps = 0) {
        return [name, type_steps](QDialog* d) {
            ASSERT_NE(qobject_cast<QFileDialog*>(d), nullptr);
            if (type_steps > 0) {
                auto* types = d->findChild<QComboBox*>("fileTypeCombo");
                ASSERT_NE(types, nullptr);
                for (int k = 0; k < type_steps; ++k) QTest::keyClick(types, Qt::Key_Down);
            }
            auto* field = d->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(field, nullptr);
            // The user types into the name field of the dialog in front.
            QApplication::setActiveWindow(d);
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, QString::fromStdString(name));
            // The list of names completing the one typed is passed over, as a user who goes
            // on typing does: Return takes the name as typed.
            if (QCompleter* names = field->completer();
                names != nullptr && names->popup() != nullptr && names->popup()->isVisible()) {
                names->popup()->hide();
            }
            QTest::keyClick(field, Qt::Key_Return);
        };
    }

private:
    std::deque<Step> steps_;
};

// The door opens its dialog, by Ctrl+S or by the command typed, and the driver answers what
// shows: every step taken, and no dialog left over.
void go_through(const std::string& door, const DialogDriver& driver) {
    if (door == "ctrl+s") {
        press_ctrl_s();
    } else {
        type(door);
    }
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(driver.unexpected, 0);
}

std::string with_folder(std::string text, const fs::path& folder) {
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@'))
        text.replace(at, 1, folder.string());
    return text;
}

int lens_files_below(const fs::path& folder) {
    int count = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
        const std::string extension = e.path().extension().string();
        if (extension == ".len" || extension == ".tav") ++count;
    }
    return count;
}

TEST(QtFileDialogs, ACancelledSaveDialogCancelsTheCommandThatAskedForIt) {
    struct Asker {
        const char* name;
        const char* before;  // how the lens comes to be changed; "@" stands for the tree
        const char* asking;  // typed, or null: the frame's close button
    };
    const Asker askers[] = {
        {"exit", "", "exit"},
        {"closing the frame", "", nullptr},
        {"open by name", "", "open \"@/DIR\" \"trip.len\" yes"},
        {"open by dialog", "", "open_lens_dialog"},
        {"a new lens", "", "new_lens"},
        {"import by dialog", "", "import_lens_dialog"},
        {"revert", "import_lens 3 \"@/DIR/doublet.seq\"", "revert"},
    };
    struct Way {
        const char* name;
        DialogDriver::Step step;
    };
    const Way ways[] = {{"Escape", DialogDriver::escape()},
                        {"Cancel", DialogDriver::cancel_button()}};
    for (const Asker& a : askers) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(a.name) + " / " + way.name);
            tavo_test::QtSession session;
            ASSERT_EQ(session.start(), 0);
            const fs::path base = session.run.tree.base();
            fs::create_directories(base / "DIR");
            fs::copy_file(TAVO_INSTALL_DIR "/public/len/cooke_triplet.len", base / "DIR/trip.len");
            fs::copy_file(fs::path(TAVO_FIXTURES_DIR) / "foreign/achromat_lower_case.seq",
                          base / "DIR/doublet.seq");
            settle();
            if (a.before[0] != '\0') type(with_folder(a.before, base));
            type("gto 1");
            type("th 9");
            const std::string lens_file = setting_text(kSetLensFile);

            DialogDriver driver;
            driver.expect({DialogDriver::press(QMessageBox::Yes), way.step});
            if (a.asking != nullptr) {
                type(with_folder(a.asking, base));
            } else {
                auto* frame = find_widget<QMainWindow>("tavo_window_0");
                ASSERT_NE(frame, nullptr);
                frame->close();
                settle();
            }
            EXPECT_TRUE(driver.done());
            EXPECT_EQ(driver.unexpected, 0);
            ASSERT_EQ(driver.asked.size(), 1u);
            EXPECT_NE(driver.asked[0].find("Save it?"), std::string::npos) << driver.asked[0];
            // The program runs on with the lens it had.
            EXPECT_EQ(running_flag(), 1);
            EXPECT_DOUBLE_EQ(surface(1).thickness, 9.0);
            EXPECT_EQ(setting_text(kSetLensFile), lens_file);
            EXPECT_EQ(lens_files_below(base), 1);  // trip.len alone
            auto* frame = find_widget<QMainWindow>("tavo_window_0");
            ASSERT_NE(frame, nullptr);
            EXPECT_TRUE(frame->isVisible());
            // And takes the next line.
            type("th 7");
            EXPECT_DOUBLE_EQ(surface(1).thickness, 7.0);
        }
    }
}

// File > New lens asks the save question as its form opens, and Cancel in the Save dialog of
// a Yes keeps the lens; answered No, the lens the form makes under a name chosen in the Save
// dialog is not asked about again.
TEST(QtFileDialogs, TheNewLensFormAsksTheSaveQuestionOnce) {
    tavo_test::QtSession session;
    ASSERT_EQ(session.start(), 0);
    // The frame's menus, as the program's start builds them after the session's part.
    ASSERT_NE(build_menu(msg_text(kMsgMainMenuList), platform::kWindowFrame, true), 0);
    settle();
    const fs::path base = session.run.tree.base();
    type("gto 1");
    type("th 9");
    auto* frame = find_widget<QMainWindow>("tavo_window_0");
    ASSERT_NE(frame, nullptr);
    QAction* new_lens = nullptr;
    for (QAction* top : frame->menuBar()->actions()) {
        if (top->text() != "&File" || top->menu() == nullptr) continue;
        for (QAction* a : top->menu()->actions()) {
            if (a->text().startsWith("&New lens")) new_lens = a;
        }
    }
    ASSERT_NE(new_lens, nullptr);

    DialogDriver driver;
    driver.expect({DialogDriver::press(QMessageBox::Yes), DialogDriver::cancel_button()});
    new_lens->trigger();
    settle();
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(driver.unexpected, 0);
    EXPECT_EQ(level_count(), 0);
    EXPECT_DOUBLE_EQ(surface(1).thickness, 9.0);

    driver.expect({DialogDriver::press(QMessageBox::No)});
    new_lens->trigger();
    settle();
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(driver.asked.size(), 1u);
    ASSERT_EQ(level_count(), 1);  // the form
    // The form's file name left empty: OK asks for it in the Save dialog.
    driver.expect({DialogDriver::type_name(base.string() + "/fresh")});
    accept_command_level();
    settle();
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(driver.unexpected, 0);
    EXPECT_EQ(driver.asked.size(), 0u);
    EXPECT_EQ(setting_text(kSetLensFile), (base / "fresh.len").string());
    EXPECT_NE(surface(1).thickness, 9.0);
}

// File > 1 (the most recent lens file) replaces a changed lens only as open does: after the
// save question, and not when the Save dialog of a Yes is cancelled.
TEST(QtFileDialogs, ARecentFileItemAsksBeforeItReplacesAChangedLens) {
    tavo_test::QtSession session;
    ASSERT_EQ(session.start(), 0);
    ASSERT_NE(build_menu(msg_text(kMsgMainMenuList), platform::kWindowFrame, true), 0);
    settle();
    const fs::path base = session.run.tree.base();
    fs::create_directories(base / "DIR");
    fs::copy_file(TAVO_INSTALL_DIR "/public/len/cooke_triplet.len", base / "DIR/trip.len");
    fs::copy_file(fs::path(TAVO_FIXTURES_DIR) / "foreign/achromat_lower_case.seq",
                  base / "DIR/doublet.seq");
    type("open \"" + base.string() + "/DIR\" \"trip.len\" no");
    // A lens imported from another program's file is saved through the Save dialog.
    type("import_lens 3 \"" + base.string() + "/DIR/doublet.seq\"");
    type("gto 1");
    type("th 9");
    settle();
    auto* frame = find_widget<QMainWindow>("tavo_window_0");
    ASSERT_NE(frame, nullptr);
    QAction* recent = nullptr;
    for (QAction* top : frame->menuBar()->actions()) {
        if (top->text() != "&File" || top->menu() == nullptr) continue;
        for (QAction* a : top->menu()->actions()) {
            if (a->text().startsWith("&1") && a->text().endsWith("trip.len")) recent = a;
        }
    }
    ASSERT_NE(recent, nullptr);
    const std::string imported = setting_text(kSetLensFile);

    DialogDriver driver;
    driver.expect({DialogDriver::press(QMessageBox::Yes), DialogDriver::escape()});
    recent->trigger();
    settle();
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(driver.unexpected, 0);
    EXPECT_EQ(driver.asked.size(), 1u);
    EXPECT_EQ(setting_text(kSetLensFile), imported);
    EXPECT_DOUBLE_EQ(surface(1).thickness, 9.0);

    driver.expect({DialogDriver::press(QMessageBox::No)});
    recent->trigger();
    settle();
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(driver.unexpected, 0);
    EXPECT_EQ(setting_text(kSetLensFile), (base / "DIR/trip.len").string());
}

// A name typed without an extension in the graphical dialogs gets the chosen file type's, as in
// the console: the type offered, or the one the user picks; with .tav lens files on, a lens is
// saved as .tav and opened again by its bare name.
TEST(QtFileDialogs, ANameTypedWithoutAnExtensionGetsTheChosenTypes) {
    tavo_test::QtSession session;
    ASSERT_EQ(session.start(), 0);
    settle();
    const fs::path base = session.run.tree.base();
    const fs::path note = session.run.tree.write_file("note.txt", "first\n");
    type("open . \"" + note.string() + "\" no 4");

    DialogDriver driver;
    struct Case {
        const char* command;
        DialogDriver::Step step;
        const char* written;  // below the tree
    };
    const Case cases[] = {
        {"edit_save_as", DialogDriver::type_name(base.string() + "/nm"), "nm.kpl"},
        // Two steps down the list of types: text files.
        {"edit_save_as", DialogDriver::type_name(base.string() + "/nm2", 2), "nm2.txt"},
        // In a block, since the command alone opens its form.
        {"{ set_setting Tav_lens_file_extension 0 0 0 0 0 \"\" 1 }", nullptr, nullptr},
        {"file_save_as", DialogDriver::type_name(base.string() + "/banana"), "banana.tav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        driver.expect(c.step != nullptr ? std::deque<DialogDriver::Step>{c.step}
                                        : std::deque<DialogDriver::Step>{});
        type(c.command);
        EXPECT_TRUE(driver.done());
        EXPECT_EQ(driver.unexpected, 0);
        if (c.written != nullptr) {
            EXPECT_TRUE(fs::exists(base / c.written));
            EXPECT_FALSE(fs::exists(base / fs::path(c.written).stem()));
        }
    }
    // The lens saved as banana.tav opens by its bare name.
    type("gto 1");
    type("th 9");
    type("file_save");
    type("open \"" + base.string() + "\" \"note.txt\" no 4");
    type("gto 1");
    type("th 4");
    driver.expect(
        {DialogDriver::press(QMessageBox::No), DialogDriver::type_name(base.string() + "/banana")});
    type("open_lens_dialog");
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(driver.unexpected, 0);
    EXPECT_EQ(setting_text(kSetLensFile), (base / "banana.tav").string());
    EXPECT_DOUBLE_EQ(surface(1).thickness, 9.0);
}

// The Save dialog of an unnamed lens proposes no name, also while the lens folder is not made
// yet: it shows that folder with the name field empty, and a name typed there is saved in it.
TEST(QtFileDialogs, TheSaveDialogOfAnUnnamedLensProposesNoName) {
    const char* const askers[] = {"exit", "file_save_as"};
    for (const std::string asker : askers) {
        SCOPED_TRACE(asker);
        tavo_test::QtSession session;
        ASSERT_EQ(session.start(), 0);
        settle();
        const fs::path lenses = session.run.tree.data() / "len";
        // A data folder made new holds no lens folder yet (the test tree makes one).
        ASSERT_TRUE(fs::remove(lenses));
        type("gto 1");
        type("th 9");
        std::string offered = "not shown";
        std::string shown_folder;
        const DialogDriver::Step look = [&](QDialog* d) {
            auto* dialog = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(dialog, nullptr);
            auto* field = d->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(field, nullptr);
            offered = field->text().toStdString();
            shown_folder = dialog->directory().absolutePath().toStdString();
            DialogDriver::type_name("plum")(d);
        };
        DialogDriver driver;
        std::deque<DialogDriver::Step> steps = {look};
        if (asker == "exit") steps.push_front(DialogDriver::press(QMessageBox::Yes));
        driver.expect(steps);
        type(asker);
        EXPECT_TRUE(driver.done());
        EXPECT_EQ(driver.unexpected, 0);
        EXPECT_EQ(offered, "");
        EXPECT_EQ(shown_folder, lenses.string());
        EXPECT_TRUE(fs::exists(lenses / "plum.len"));
        EXPECT_FALSE(fs::exists(session.run.tree.data() / "len.len"));
    }
}

// The delete dialog deletes the file named as typed at once; a file it found by adding the
// extension to the name typed is deleted only after a Yes.
TEST(QtFileDialogs, DeletingAFileFoundByCompletingTheNameAsksFirst) {
    tavo_test::QtSession session;
    ASSERT_EQ(session.start(), 0);
    settle();
    const fs::path base = session.run.tree.base();
    const fs::path nm = session.run.tree.write_file("DIR/nm.len", "kept\n");
    const fs::path exact = session.run.tree.write_file("DIR/exact.len", "gone\n");
    DialogDriver driver;
    struct Case {
        std::string typed;
        std::deque<DialogDriver::Step> then;
        bool asked;
        fs::path file;
        bool deleted;
    };
    const Case cases[] = {
        {"@/DIR/nm", {DialogDriver::press(QMessageBox::No)}, true, nm, false},
        {"@/DIR/nm", {DialogDriver::escape()}, true, nm, false},
        {"@/DIR/exact.len", {}, false, exact, true},
        {"@/DIR/nm", {DialogDriver::press(QMessageBox::Yes)}, true, nm, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::deque<DialogDriver::Step> steps = c.then;
        steps.push_front(DialogDriver::type_name(with_folder(c.typed, base)));
        driver.expect(steps);
        type("delete_file_dialog");
        EXPECT_TRUE(driver.done());
        EXPECT_EQ(driver.unexpected, 0);
        EXPECT_EQ(driver.asked.size(), c.asked ? 1u : 0u);
        if (c.asked && !driver.asked.empty()) {
            EXPECT_EQ(driver.asked[0], "No file has the name typed. Delete " + nm.string() + "?");
        }
        EXPECT_EQ(fs::exists(c.file), !c.deleted);
    }
}

// Ctrl+S on a new lens opens the Save dialog. A name that holds no file's name, or one whose
// folder cannot be made, is refused in a box over the dialog, which stays open for the name to
// be put right, and nothing is written; a name in folders that are not there yet makes them,
// and the lens is saved there.
TEST(QtFileDialogs, TheSaveDialogRefusesANameOfNoFileAndMakesTheFolderItSavesInto) {
    tavo_test::QtSession session;
    ASSERT_EQ(session.start(), 0);
    ASSERT_NE(build_menu(msg_text(kMsgMainMenuList), platform::kWindowFrame, true), 0);
    settle();
    const fs::path lenses = session.run.tree.data() / "len";
    session.run.tree.write_file("data/len/afile", "in the way\n");
    type("LEN NEW \"Fresh\"");
    type("END");
    ASSERT_EQ(setting_text(kSetLensFile), "");
    struct Refused {
        std::string typed;
        std::string said;
    };
    const std::vector<Refused> refused = {
        {".len", "Not a file name: .len"},
        {"nm.", "Not a file name: nm."},
        {"*.len", "Not a file name: *.len"},
        {"W/*.len", "Not a file name: W/*.len"},
        {"a?b", "Not a file name: a?b"},
        {"afile/lens", "The folder " + (lenses / "afile").string() + " cannot be made"},
        // In quotes or blanks, a name is checked and named as it is without them; a quote
        // elsewhere would part the field into names the user did not type, and blanks alone are
        // no name.
        {"\"nm.\"", "Not a file name: nm."},
        {"\"W/*.len\"", "Not a file name: W/*.len"},
        {"  nm. ", "Not a file name: nm."},
        {"a\"b", "Not a file name: a\"b"},
        // Blanks in quotes around a name that ends in a point leave it ending in a point.
        {"\" nm3. \"", "Not a file name:  nm3. "},
        {"   ", "Not a file name: \"   \""},
        // A name longer than the file system takes is refused before its folder is made.
        {"toolong/" + std::string(300, 'L'),
         "The name " + std::string(40, 'L') + "... is too long"},
    };
    std::vector<bool> stayed;
    const DialogDriver::Step names = [&](QDialog* d) {
        for (const Refused& r : refused) {
            DialogDriver::type_name(r.typed)(d);
            stayed.push_back(d->isVisible());
        }
        DialogDriver::type_name("newdir/deeper/ctrl_s_lens")(d);
    };
    DialogDriver driver;
    std::deque<DialogDriver::Step> steps = {names};
    for (std::size_t k = 0; k < refused.size(); ++k) {
        steps.push_back(DialogDriver::press(QMessageBox::Ok));
    }
    driver.expect(steps);
    go_through("ctrl+s", driver);
    ASSERT_EQ(driver.asked.size(), refused.size());
    for (std::size_t k = 0; k < refused.size(); ++k) {
        SCOPED_TRACE(refused[k].typed);
        EXPECT_EQ(driver.asked[k].rfind(refused[k].said, 0), 0u) << driver.asked[k];
        EXPECT_TRUE(stayed[k]);
    }
    const fs::path saved = lenses / "newdir/deeper/ctrl_s_lens.len";
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_EQ(setting_text(kSetLensFile), saved.string());
    // Nothing else was written: the file in the way and the lens saved are all there is.
    std::vector<std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(lenses)) {
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), lenses).string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"afile", "newdir/deeper/ctrl_s_lens.len"}));
    EXPECT_FALSE(fs::exists(lenses / "toolong"));
}

// A session with the main menu on a copy of the shipped Cooke triplet in its installation's
// examples, opened and changed.
struct ChangedExample {
    tavo_test::QtSession session;
    fs::path shipped = session.run.tree.root() / "public/len/cooke_triplet.len";
    std::string bytes;

    void open() {
        ASSERT_EQ(session.start(), 0);
        ASSERT_NE(build_menu(msg_text(kMsgMainMenuList), platform::kWindowFrame, true), 0);
        settle();
        fs::create_directories(shipped.parent_path());
        fs::copy_file(fs::path(TAVO_INSTALL_DIR) / "public/len/cooke_triplet.len", shipped);
        bytes = tavo_test::read_file(shipped);
        type("open \"" + shipped.string() + "\"");
        ASSERT_EQ(setting_text(kSetLensFile), shipped.string());
        type("rd 37.5 1");
    }
    // The example keeps its bytes, and its folder holds nothing else.
    void expect_kept() const {
        EXPECT_EQ(tavo_test::read_file(shipped), bytes);
        std::vector<std::string> in_public;
        for (const fs::directory_entry& e : fs::directory_iterator(shipped.parent_path()))
            in_public.push_back(e.path().filename().string());
        EXPECT_EQ(in_public, (std::vector<std::string>{"cooke_triplet.len"}));
    }
};

// Ctrl+S on a changed lens of the installation's examples is the Save dialog in the user's lens
// folder, offering the example's name: what is typed there is saved there, and the shipped file
// keeps its bytes, as does the examples' folder its files.
TEST(QtFileDialogs, CtrlSOnAShippedExampleSavesAsTheUsersOwn) {
    ChangedExample example;
    ASSERT_NO_FATAL_FAILURE(example.open());
    const fs::path lenses = example.session.run.tree.data() / "len";
    std::string offered = "not shown";
    std::string shown_folder;
    const DialogDriver::Step look = [&](QDialog* d) {
        auto* dialog = qobject_cast<QFileDialog*>(d);
        ASSERT_NE(dialog, nullptr);
        auto* field = d->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(field, nullptr);
        offered = field->text().toStdString();
        shown_folder = dialog->directory().absolutePath().toStdString();
        DialogDriver::type_name("my_triplet")(d);
    };
    DialogDriver driver;
    driver.expect({look});
    go_through("ctrl+s", driver);
    EXPECT_EQ(shown_folder, lenses.string());
    EXPECT_EQ(offered, "cooke_triplet.len");
    EXPECT_TRUE(fs::exists(lenses / "my_triplet.len"));
    EXPECT_EQ(setting_text(kSetLensFile), (lenses / "my_triplet.len").string());
    example.expect_kept();
}

// A shipped example named in the Save dialog, by Ctrl+S or by Save As, whole or without its
// extension, is refused in a box over the dialog while it is open, with the reason the save
// gives and never with an offer to replace it; the dialog stays open, nothing is written, and a
// name of the user's own typed there then is saved.
TEST(QtFileDialogs, TheSaveDialogRefusesAShippedExampleBeforeItCloses) {
    const char* const doors[] = {"ctrl+s", "file_save_as"};
    for (const std::string door : doors) {
        SCOPED_TRACE(door);
        ChangedExample example;
        ASSERT_NO_FATAL_FAILURE(example.open());
        const fs::path& shipped = example.shipped;
        const fs::path lenses = example.session.run.tree.data() / "len";

        const std::string refusal = fs::canonical(shipped).string() +
                                    " is in the installation's folder, which is kept as it came";
        // A folder typed before the name is not made there either: the name is refused first.
        const fs::path new_folder = shipped.parent_path() / "newsub";
        const std::vector<std::pair<std::string, std::string>> refused = {
            {shipped.string(), refusal},
            {(shipped.parent_path() / "cooke_triplet").string(), refusal},
            {(new_folder / "gx2.len").string(),
             "The folder " + new_folder.string() +
                 " cannot be made: it is in the installation's folder, which is kept as it came"},
        };
        std::vector<std::string> named;
        for (const auto& r : refused) named.push_back(r.first);
        std::vector<bool> stayed;
        const DialogDriver::Step names = [&](QDialog* d) {
            for (const std::string& name : named) {
                DialogDriver::type_name(name)(d);
                stayed.push_back(d->isVisible());
            }
            DialogDriver::type_name("my_triplet")(d);
        };
        DialogDriver driver;
        std::deque<DialogDriver::Step> steps = {names};
        for (std::size_t k = 0; k < refused.size(); ++k) {
            steps.push_back(DialogDriver::press(QMessageBox::Ok));
        }
        driver.expect(steps);
        go_through(door, driver);
        ASSERT_EQ(driver.asked.size(), refused.size());
        for (std::size_t k = 0; k < refused.size(); ++k) {
            SCOPED_TRACE(refused[k].first);
            EXPECT_EQ(driver.asked[k].rfind(refused[k].second, 0), 0u) << driver.asked[k];
            EXPECT_TRUE(stayed[k]);
        }
        EXPECT_FALSE(fs::exists(new_folder));
        example.expect_kept();
        EXPECT_TRUE(fs::exists(lenses / "my_triplet.len"));
        EXPECT_EQ(setting_text(kSetLensFile), (lenses / "my_triplet.len").string());
    }
}

// What a file dialog offers to change in the folder it shows.
struct Offered {
    bool read_only = false;
    bool new_folder = false;  // the New Folder button
    bool rename = false;      // the file list's Rename and Delete
    bool remove = false;
    std::string folder;
};

Offered offered_in(QDialog* d) {
    Offered o;
    auto* dialog = qobject_cast<QFileDialog*>(d);
    if (dialog == nullptr) return o;
    o.folder = dialog->directory().absolutePath().toStdString();
    o.read_only = dialog->testOption(QFileDialog::ReadOnly);
    auto* button = d->findChild<QToolButton*>("newFolderButton");
    auto* rename = d->findChild<QAction*>("qt_rename_action");
    auto* remove = d->findChild<QAction*>("qt_delete_action");
    o.new_folder = button != nullptr && button->isEnabled();
    o.rename = rename != nullptr && rename->isEnabled();
    o.remove = remove != nullptr && remove->isEnabled();
    return o;
}

// In the installation's folder and below it no file dialog makes, renames or deletes anything:
// whichever dialog shows it and however it gets there (a folder button, a folder typed), it
// offers no New Folder, Rename or Delete; back in the user's folders they are offered again.
TEST(QtFileDialogs, NoFileDialogChangesTheInstallationsFolder) {
    const char* const doors[] = {"ctrl+s",           "file_save_as",
                                 "open_lens_dialog", "import_lens_dialog",
                                 "open_text_dialog", "export_dxf"};
    for (const std::string door : doors) {
        SCOPED_TRACE(door);
        tavo_test::QtSession session;
        ASSERT_EQ(session.start(), 0);
        ASSERT_NE(build_menu(msg_text(kMsgMainMenuList), platform::kWindowFrame, true), 0);
        settle();
        const fs::path shipped = session.run.tree.root() / "public/len/cooke_triplet.len";
        fs::create_directories(shipped.parent_path());
        fs::copy_file(fs::path(TAVO_INSTALL_DIR) / "public/len/cooke_triplet.len", shipped);
        fs::copy_file(shipped, shipped.parent_path() / "achromat.len");
        const fs::path own = session.run.tree.data() / "len";
        fs::create_directories(own);
        type("open \"" + shipped.string() + "\"");
        ASSERT_EQ(setting_text(kSetLensFile), shipped.string());
        if (door == "ctrl+s") type("rd 37.5 1");

        std::vector<Offered> seen;
        const auto go = [&seen](QDialog* d, const fs::path& folder) {
            DialogDriver::type_name(folder.string())(d);
            seen.push_back(offered_in(d));
        };
        // Every way the dialog has of making, renaming or deleting, tried on the shipped
        // example: none may act there, enabled or not.
        const auto try_changes = [](QDialog* d, const fs::path& file) {
            auto* dialog = qobject_cast<QFileDialog*>(d);
            if (dialog == nullptr) return;
            dialog->selectFile(QString::fromStdString(file.string()));
            QApplication::processEvents();
            if (auto* button = d->findChild<QToolButton*>("newFolderButton")) button->click();
            for (const char* name :
                 {"qt_new_folder_action", "qt_rename_action", "qt_delete_action"}) {
                if (auto* action = d->findChild<QAction*>(name)) action->trigger();
            }
            if (auto* list = d->findChild<QAbstractItemView*>("listView")) {
                QTest::keyClick(list, Qt::Key_Delete);
                QTest::keyClick(list, Qt::Key_F2);
            }
            QApplication::processEvents();
        };
        const DialogDriver::Step walk = [&](QDialog* d) {
            ASSERT_NE(qobject_cast<QFileDialog*>(d), nullptr);
            seen.push_back(offered_in(d));  // where it starts
            go(d, shipped.parent_path());
            try_changes(d, shipped.parent_path() / "achromat.len");
            go(d, own);
            go(d, session.run.tree.root());
            go(d, session.run.tree.data());
            if (door == "ctrl+s") {
                auto* kept = d->findChild<QPushButton*>("tavo_public_button");
                auto* mine = d->findChild<QPushButton*>("tavo_private_button");
                ASSERT_NE(kept, nullptr);
                ASSERT_NE(mine, nullptr);
                kept->click();
                seen.push_back(offered_in(d));
                mine->click();
                seen.push_back(offered_in(d));
            }
            DialogDriver::cancel_button()(d);
        };
        DialogDriver driver;
        driver.expect({walk});
        go_through(door, driver);
        if (driver.unexpected != 0 && !driver.asked.empty()) ADD_FAILURE() << driver.asked.back();
        ASSERT_GE(seen.size(), 5u);
        // The whole installation, its programs and tables beside the examples (the user's data
        // folder lies outside it here).
        const fs::path installation = fs::weakly_canonical(session.run.tree.root());
        for (std::size_t k = 0; k < seen.size(); ++k) {
            const Offered& o = seen[k];
            SCOPED_TRACE(std::to_string(k) + ": " + o.folder);
            const fs::path shown = fs::weakly_canonical(o.folder);
            const bool inside =
                std::mismatch(installation.begin(), installation.end(), shown.begin(), shown.end())
                    .first == installation.end();
            EXPECT_EQ(o.read_only, inside);
            EXPECT_EQ(o.new_folder, !inside);
            // Elsewhere the file list offers them as the file system allows.
            if (inside) {
                EXPECT_FALSE(o.rename);
                EXPECT_FALSE(o.remove);
            }
        }
        // Each way in came where it meant to: the shipped lenses' folder, then the user's.
        EXPECT_EQ(fs::weakly_canonical(seen[1].folder),
                  fs::weakly_canonical(shipped.parent_path()));
        EXPECT_EQ(fs::weakly_canonical(seen[2].folder), fs::weakly_canonical(own));
        if (door == "ctrl+s") {
            ASSERT_EQ(seen.size(), 7u);
            EXPECT_EQ(fs::weakly_canonical(seen[5].folder),
                      fs::weakly_canonical(shipped.parent_path()));
            EXPECT_EQ(fs::weakly_canonical(seen[6].folder), fs::weakly_canonical(own));
        }
        std::vector<std::string> in_public;
        for (const fs::directory_entry& e : fs::directory_iterator(shipped.parent_path()))
            in_public.push_back(e.path().filename().string());
        std::sort(in_public.begin(), in_public.end());
        EXPECT_EQ(in_public, (std::vector<std::string>{"achromat.len", "cooke_triplet.len"}));
    }
}

// The Save dialog replaces a file that is there only on Yes, asked in the program's own box over
// the dialog: No leaves the dialog open and the file as it was.
TEST(QtFileDialogs, TheSaveDialogAsksBeforeItReplacesAFile) {
    tavo_test::QtSession session;
    ASSERT_EQ(session.start(), 0);
    settle();
    const fs::path kept = session.run.tree.write_file("data/len/kept.len", "mine\n");
    type("gto 1");
    type("th 9");
    bool stayed = false;
    DialogDriver driver;
    driver.expect({[&](QDialog* d) {
                       DialogDriver::type_name(kept.string())(d);
                       stayed = d->isVisible();
                       DialogDriver::type_name(kept.string())(d);
                   },
                   DialogDriver::press(QMessageBox::No), DialogDriver::press(QMessageBox::Yes)});
    type("file_save_as");
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(driver.unexpected, 0);
    EXPECT_EQ(driver.asked,
              std::vector<std::string>(2, kept.string() + " already exists. Replace it?"));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(setting_text(kSetLensFile), kept.string());
    EXPECT_NE(tavo_test::read_file(kept), "mine\n");
}

// A file of the installation named in a Save dialog is not offered to be replaced, in the
// program's box or the dialog's own: its command refuses it, and it keeps its bytes.
TEST(QtFileDialogs, AFileOfTheInstallationIsNotOfferedToBeReplaced) {
    tavo_test::QtSession session;
    ASSERT_EQ(session.start(), 0);
    settle();
    const fs::path shipped = session.run.tree.root() / "public/len/cooke_triplet.len";
    fs::create_directories(shipped.parent_path());
    fs::copy_file(fs::path(TAVO_INSTALL_DIR) / "public/len/cooke_triplet.len", shipped);
    const std::string bytes = tavo_test::read_file(shipped);
    type("open \"" + shipped.string() + "\"");
    ASSERT_EQ(setting_text(kSetLensFile), shipped.string());
    DialogDriver driver;
    driver.expect({DialogDriver::type_name(shipped.string())});
    type("export_dxf");
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(driver.unexpected, 0);
    EXPECT_EQ(driver.asked, std::vector<std::string>{});
    EXPECT_EQ(tavo_test::read_file(shipped), bytes);
}

// A name longer than the file system takes is refused by the open and delete dialogs as by the
// Save dialog, in a box over the dialog, which stays open: not told as a folder or a file that is
// not there once the dialog has closed.
TEST(QtFileDialogs, TheOpenAndDeleteDialogsRefuseANameTooLongBeforeTheyClose) {
    tavo_test::QtSession session;
    ASSERT_EQ(session.start(), 0);
    settle();
    for (const char* command : {"open_lens_dialog", "delete_file_dialog"}) {
        SCOPED_TRACE(command);
        bool stayed = false;
        DialogDriver driver;
        driver.expect({[&stayed](QDialog* d) {
                           DialogDriver::type_name(std::string(300, 'L'))(d);
                           stayed = d->isVisible();
                           DialogDriver::escape()(d);
                       },
                       DialogDriver::press(QMessageBox::Ok)});
        type(command);
        EXPECT_TRUE(driver.done());
        EXPECT_EQ(driver.unexpected, 0);
        ASSERT_EQ(driver.asked.size(), 1u);
        EXPECT_EQ(driver.asked[0].rfind("The name " + std::string(40, 'L') + "... is too long", 0),
                  0u)
            << driver.asked[0];
        EXPECT_TRUE(stayed);
    }
}

// The edit window's Find dialog reads its text by the rule of every question: a line the command
// language would run is refused in a box, the dialog staying open; in quotes it is the text.
TEST(QtFileDialogs, TheFindDialogTakesALineThatRunsOnlyInQuotes) {
    tavo_test::QtSession session;
    ASSERT_EQ(session.start(), 0);
    // The program's windows, the edit window among them, as its start makes them.
    ASSERT_EQ(register_window_classes(), 0);
    settle();
    type("editwin_show");
    platform::current_ui()->set_edit_text(platform::kWindowEdit, "b = 1\na = 7\n");
    const auto find = [](QDialog* d, const QString& text) {
        auto* field = d->findChild<QLineEdit*>("tavo_dialog_field_0");
        auto* ok = d->findChild<QPushButton*>("tavo_dialog_button_0");
        ASSERT_NE(field, nullptr);
        ASSERT_NE(ok, nullptr);
        field->setText(text);
        ok->click();
    };
    std::vector<bool> stayed;
    DialogDriver driver;
    driver.expect({[&](QDialog* d) {
                       for (const QString& refused : {QString("a = 7"), QString("list_radii")}) {
                           find(d, refused);
                           stayed.push_back(d->isVisible());
                       }
                       find(d, "\"a = 7\"");
                   },
                   DialogDriver::press(QMessageBox::Ok), DialogDriver::press(QMessageBox::Ok)});
    type("edit_find");
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(driver.unexpected, 0);
    ASSERT_EQ(driver.asked.size(), 2u);
    EXPECT_EQ(driver.asked[0].rfind("Not a text: a = 7 is a line the program runs", 0), 0u)
        << driver.asked[0];
    EXPECT_EQ(driver.asked[1].rfind("Not a text: list_radii", 0), 0u) << driver.asked[1];
    EXPECT_EQ(stayed, (std::vector<bool>{true, true}));
    EXPECT_EQ(edit_find_text(), "a = 7");
    const auto [start, end] = platform::current_ui()->edit_selection(platform::kWindowEdit);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 11);
    // Neither refused line ran.
    EXPECT_EQ(tavo_test::area_text(platform::kWindowText1).find("RADIUS DATA"), std::string::npos);
}

// The edit window's Go to Line dialog reads its number as every question of a number reads it:
// an expression is its value, not a line refused as one the program runs; a text longer than a
// line holds, pasted in, is said to be too long as at the command line, not cut to a number it
// never was and taken, and the dialog comes again.
TEST(QtFileDialogs, TheGoToLineDialogReadsItsNumberAsEveryQuestionDoes) {
    tavo_test::QtSession session;
    ASSERT_EQ(session.start(), 0);
    ASSERT_EQ(register_window_classes(), 0);
    settle();
    type("editwin_show");
    // Line 6 starts at 20.
    platform::current_ui()->set_edit_text(platform::kWindowEdit, "a\nbb\nccc\ndddd\neeeee\nf\ng\n");
    const auto answer = [](const QString& text) {
        return [text](QDialog* d) {
            auto* field = d->findChild<QLineEdit*>("tavo_dialog_field_0");
            auto* ok = d->findChild<QPushButton*>("tavo_dialog_button_0");
            ASSERT_NE(field, nullptr);
            ASSERT_NE(ok, nullptr);
            field->setText(text);
            ok->click();
        };
    };
    std::string said;
    DialogDriver driver;
    driver.expect({answer(QString(300, '9')), [&](QDialog* d) {
                       said = platform::current_ui()->status_text();
                       answer("2*3")(d);
                   }});
    type("edit_goto");
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(driver.unexpected, 0);
    EXPECT_NE(said.find("A command line has at most 255 characters"), std::string::npos) << said;
    const auto [start, end] = platform::current_ui()->edit_selection(platform::kWindowEdit);
    EXPECT_EQ(start, 20);
    EXPECT_EQ(end, 20);
}

// A font file that cannot be read (a link to a device, a pipe, one too large) is refused with
// its reason before the font dialog opens, and is
// kept: nothing is chosen to be written over it.
TEST(QtFileDialogs, AFontFileThatCannotBeReadIsRefusedBeforeTheFontDialog) {
    tavo_test::QtSession session;
    ASSERT_EQ(session.start(), 0);
    settle();
    const fs::path fonts = session.run.tree.data() / "bin/fonts.bin";
    fs::create_directories(fonts.parent_path());
    fs::create_symlink("/dev/zero", fonts);
    DialogDriver driver;
    driver.expect({});
    type("choose_fonts");
    EXPECT_EQ(driver.unexpected, 0);
    const std::string status = platform::current_ui()->status_text();
    EXPECT_NE(status.find("The font file " + fonts.string() +
                          " cannot be read: it is a device, a pipe or a socket, not a file"),
              std::string::npos)
        << status;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(fonts)));
}

// A name in quotes, one typed with blanks around it and one from the home folder ("~/") are taken
// as the dialog reads them, and then as any other name: the folders they go into are made, and
// the name gets the lens files' extension. The blanks around a name are no part of it, as in the
// console's dialog.
TEST(QtFileDialogs, QuotedHomeAndBlankedNamesMakeTheirFoldersAsAnyOther) {
    tavo_test::QtSession session;
    ASSERT_EQ(session.start(), 0);
    settle();
    const fs::path base = session.run.tree.base();
    const fs::path home = base / "home";
    fs::create_directories(home);
    const char* const had_home = std::getenv("HOME");
    const std::string kept_home = had_home != nullptr ? had_home : "";
    ::setenv("HOME", home.c_str(), 1);
    type("LEN NEW \"Fresh\"");
    type("END");
    struct Case {
        std::string typed;
        fs::path saved;
    };
    const Case cases[] = {
        {"\"" + (base / "quoted dir/lens one").string() + "\"", base / "quoted dir/lens one.len"},
        {"  " + (base / "blanks/lens two").string() + "  ", base / "blanks/lens two.len"},
        {"~/from home/lens three", home / "from home/lens three.len"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        DialogDriver driver;
        driver.expect({DialogDriver::type_name(c.typed)});
        type("file_save_as");
        EXPECT_TRUE(driver.done());
        EXPECT_EQ(driver.unexpected, 0);
        EXPECT_TRUE(fs::is_regular_file(c.saved));
        EXPECT_EQ(setting_text(kSetLensFile), c.saved.string());
    }
    if (had_home != nullptr) {
        ::setenv("HOME", kept_home.c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
}

}  // namespace file_dialogs_qt
