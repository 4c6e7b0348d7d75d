// The Qt file dialog is our own (not the desktop's): its "P&rivate" and "P&ublic" buttons move
// it to the folders the program names; a closed dialog answers cancelled.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "platform/qt/qt_backend.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/temp_tree.h"

namespace {

using tavo_test::ModalAnswers;
using Wait = platform::ModalWaitKind;

// Answers the file dialog by clicking the private button and then the public one, reading the
// dialog's folder after each click, and rejecting it so the call reports a cancel.
TEST(QtDialogs, TheFolderButtonsMoveTheFileDialogToTheirFolders) {
    namespace fs = std::filesystem;
    std::unique_ptr<platform::UiBackend> ui = tavo_test::make_test_qt_backend();
    ASSERT_EQ(ui->create_frame("TAVO LT", nullptr), 0);
    // The process id in the folder name keeps two runs of this test from sharing one folder; the
    // whole tree is removed at the end.
    const fs::path base = fs::temp_directory_path() / ("tavo_dialog_" + std::to_string(::getpid()));
    fs::create_directories(base / "private/len");
    fs::create_directories(base / "public/len");
    const QString private_folder = QString::fromStdString((base / "private/len").string());
    const QString public_folder = QString::fromStdString((base / "public/len").string());

    QString after_private;
    QString after_public;
    // Starts true so that, if the answer never runs, the check that the dialog is not native fails
    // instead of passing by default.
    bool native = true;
    // Counts the buttons that pass every layout check below; both must pass, so the test expects
    // 2.
    int buttons_seen = 0;
    ModalAnswers answers;
    // Returns false while no QFileDialog is shown, and true once the dialog has been inspected and
    // closed.
    answers.then(Wait::file_dialog, [&](const platform::ModalWait&) {
        auto* dialog = tavo_test::shown_modal<QFileDialog>();
        if (dialog == nullptr) return false;
        native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
        // Both buttons can be seen whole inside the dialog, as wide as their labels ask.
        for (const char* name : {"tavo_private_button", "tavo_public_button"}) {
            auto* b = dialog->findChild<QPushButton*>(name);
            if (b == nullptr) continue;
            // The button's rectangle in the dialog's own coordinates, so that containment in
            // dialog->rect() means no edge of the button is clipped.
            const QRect at(b->mapTo(dialog, QPoint(0, 0)), b->size());
            // A bool adds 0 or 1: a button counts only if it is visible, at least as wide as its
            // size hint and wholly inside the dialog.
            buttons_seen += b->isVisible() && b->width() >= b->sizeHint().width() &&
                            dialog->rect().contains(at);
        }
        // The private click comes first and its folder is read before the public click, so each
        // reading shows the effect of one button; a missing button leaves the folder unchanged,
        // and the comparison below then fails.
        if (auto* b = dialog->findChild<QPushButton*>("tavo_private_button")) b->click();
        after_private = dialog->directory().absolutePath();
        if (auto* b = dialog->findChild<QPushButton*>("tavo_public_button")) b->click();
        after_public = dialog->directory().absolutePath();
        // Rejecting closes the dialog, which is why file_dialog must return cancelled.
        dialog->reject();
        return true;
    });
    platform::FileDialogRequest request;
    request.title = "Open";
    // The starting folder is the parent of both targets, so a click that works shows up as a
    // change of folder.
    request.folder = base.string();
    request.filters.push_back({"Lens files", "*.len"});
    request.private_label = "P&rivate";
    request.private_folder = private_folder.toStdString();
    request.public_label = "P&ublic";
    request.public_folder = public_folder.toStdString();
    EXPECT_EQ(ui->file_dialog(request), platform::DialogResult::cancelled);
    answers.expect_all_taken();
    EXPECT_FALSE(native);
    EXPECT_EQ(buttons_seen, 2);
    EXPECT_EQ(after_private, private_folder);
    EXPECT_EQ(after_public, public_folder);
    fs::remove_all(base);
}

// Typing the start of a name in a folder of many files shows the names that complete it; that
// list covers neither folder button, so a click on a button presses it and picks no file.
TEST(QtDialogs, TheNameCompletionListLeavesTheFolderButtonsFree) {
    namespace fs = std::filesystem;
    std::unique_ptr<platform::UiBackend> ui = tavo_test::make_test_qt_backend();
    ASSERT_EQ(ui->create_frame("TAVO LT", nullptr), 0);
    // Twelve files, lens0.len to lens11.len, all begin with the "le" typed below, so each one is a
    // possible completion.
    const tavo_test::TempTree tree;
    for (int k = 0; k < 12; ++k)
        tree.write_file("data/lenses/lens" + std::to_string(k) + ".len", "x");
    fs::create_directories(tree.data() / "private");
    fs::create_directories(tree.data() / "public");

    int completions = 0;
    int buttons_free = 0;
    ModalAnswers answers;
    answers.then(Wait::file_dialog, [&](const platform::ModalWait&) {
        auto* dialog = tavo_test::shown_modal<QFileDialog>();
        if (dialog == nullptr) return false;
        auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
        // If the name field or its completer is missing, both counters stay at 0 and the checks
        // after the call fail.
        if (field != nullptr && field->completer() != nullptr) {
            // The folder is read in the background: the names are typed once the dialog lists
            // its files, as a person would see them first, and the names that complete them show
            // once they are found.
            auto* files = dialog->findChild<QAbstractItemView*>("treeView");
            // Waits until the file view's model has at least 12 rows under its root; on a timeout
            // the answer returns false.
            if (files == nullptr ||
                !QTest::qWaitFor([&] { return files->model()->rowCount(files->rootIndex()) >= 12; },
                                 tavo_test::kShowsWithinMs)) {
                return false;
            }
            // The dialog is made active and the field focused so that the key clicks land in the
            // field and its completion popup can open.
            QApplication::setActiveWindow(dialog);
            field->setFocus();
            // Clearing any name already in the field makes the field's text exactly "le".
            field->clear();
            QTest::keyClicks(field, "le");
            QAbstractItemView* list = field->completer()->popup();
            if (QTest::qWaitFor([&] { return list->isVisible(); }, tavo_test::kShowsWithinMs)) {
                completions = list->model()->rowCount();
                // Global coordinates are used for the popup and the buttons alike, because the
                // popup is a separate window and dialog-relative positions could not be compared
                // with it.
                const QRect covered(list->mapToGlobal(QPoint(0, 0)), list->size());
                for (const char* name : {"tavo_private_button", "tavo_public_button"}) {
                    auto* b = dialog->findChild<QPushButton*>(name);
                    if (b == nullptr) continue;
                    const QRect at(b->mapToGlobal(QPoint(0, 0)), b->size());
                    // A button is free when it is visible and its rectangle shares no point with
                    // the popup's.
                    buttons_free += b->isVisible() && !covered.intersects(at);
                }
            }
        }
        dialog->reject();
        return true;
    });
    platform::FileDialogRequest request;
    request.title = "Open";
    request.folder = (tree.data() / "lenses").string();
    request.filters.push_back({"Lens files", "*.len"});
    request.private_label = "P&rivate";
    request.private_folder = (tree.data() / "private").string();
    request.public_label = "P&ublic";
    request.public_folder = (tree.data() / "public").string();
    EXPECT_EQ(ui->file_dialog(request), platform::DialogResult::cancelled);
    answers.expect_all_taken();
    // Only 7 of the 12 possible names are required in the popup's model.
    EXPECT_GE(completions, 7);
    EXPECT_EQ(buttons_free, 2);
}

// A dialog whose caller names no folders takes the buttons set at start-up: they jump to the
// folder of the chosen type's extension under the private or public folder, re-formed when the
// type changes, and to the bare folder for "*.*" or a type without a folder of its own.
TEST(QtDialogs, TheFolderButtonsFollowTheChosenFileType) {
    namespace fs = std::filesystem;
    std::unique_ptr<platform::UiBackend> ui = tavo_test::make_test_qt_backend();
    ASSERT_EQ(ui->create_frame("TAVO LT", nullptr), 0);
    const fs::path base = fs::temp_directory_path() / ("tavo_types_" + std::to_string(::getpid()));
    fs::create_directories(base / "private/len");
    fs::create_directories(base / "public/kpl");
    platform::FileDialogFolders folders;
    folders.private_label = "P&rivate";
    folders.private_folder = (base / "private").string();
    folders.public_label = "P&ublic";
    folders.public_folder = (base / "public").string();
    // The request below names no folders, so these start-up folders supply the buttons;
    // private/len and public/kpl are the only type folders that exist.
    platform::set_file_dialog_folders(folders);
    const auto path = [](const fs::path& p) { return QString::fromStdString(p.string()); };
    struct Case {
        int filter;
        QString private_folder, public_folder;
    };
    // Filter 0 (*.len) has a folder only under private, so public stays bare; filter 1's kpl
    // folder exists only under public, so private stays bare; filter 2 (*.*) sends both buttons to
    // the bare folders.
    const Case cases[] = {{0, path(base / "private/len"), path(base / "public")},
                          {1, path(base / "private"), path(base / "public/kpl")},
                          {2, path(base / "private"), path(base / "public")}};
    std::vector<std::pair<QString, QString>> shown;
    ModalAnswers answers;
    answers.then(Wait::file_dialog, [&](const platform::ModalWait&) {
        auto* dialog = tavo_test::shown_modal<QFileDialog>();
        if (dialog == nullptr) return false;
        auto* private_button = dialog->findChild<QPushButton*>("tavo_private_button");
        auto* public_button = dialog->findChild<QPushButton*>("tavo_public_button");
        if (private_button == nullptr || public_button == nullptr) return false;
        for (const Case& c : cases) {
            // The filter is picked by the dialog's own text at that index, so the test does not
            // depend on how descriptions are shown.
            dialog->selectNameFilter(dialog->nameFilters().at(c.filter));
            private_button->click();
            const QString after_private = dialog->directory().absolutePath();
            public_button->click();
            // Each case stores the folder after the private click and the folder after the public
            // click, in case order, for the comparison below.
            shown.emplace_back(after_private, dialog->directory().absolutePath());
        }
        dialog->reject();
        return true;
    });
    platform::FileDialogRequest request;
    request.title = "Open";
    request.folder = base.string();
    request.filters = {{"Lens files", "*.len"}, {"Procedures", "*.kpl;*.txt"}, {"All", "*.*"}};
    EXPECT_EQ(ui->file_dialog(request), platform::DialogResult::cancelled);
    answers.expect_all_taken();
    // Stops here if the answer did not record one pair per case, so the indexed loop stays within
    // both arrays.
    ASSERT_EQ(shown.size(), std::size(cases));
    for (std::size_t k = 0; k < shown.size(); ++k) {
        EXPECT_EQ(shown[k].first, cases[k].private_folder) << k;
        EXPECT_EQ(shown[k].second, cases[k].public_folder) << k;
    }
    // Clears the folders set at start-up so that later tests in this process do not inherit them.
    platform::set_file_dialog_folders({});
    fs::remove_all(base);
}

// The fixed-width font dialog offers fixed-width fonts only and starts on the font in use: the
// one named when this system has it, else the fixed font the text areas fall back to.
TEST(QtDialogs, TheFixedWidthFontDialogOffersFixedFontsAndPreselectsTheOneInUse) {
    std::unique_ptr<platform::UiBackend> ui = tavo_test::make_test_qt_backend();
    ASSERT_EQ(ui->create_frame("TAVO LT", nullptr), 0);
    // The family the text areas fall back to when the named face is absent or empty.
    const QString fallback = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    QString fixed_family;
    // Keeps the last fixed-pitch family listed, or an empty name when there is none.
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isFixedPitch(family)) fixed_family = family;
    }
    struct Case {
        std::string face;
        QString preselected;
    };
    const Case cases[] = {
        {"No such font on this system", fallback},
        {"", fallback},
        {fixed_family.toStdString(), fixed_family},
    };
    for (const Case& c : cases) {
        // An empty expected family (no fixed font found) cannot be checked, so that case is
        // skipped.
        if (c.preselected.isEmpty()) continue;  // a system without fixed fonts
        bool monospaced_only = false;
        bool help_button = false;
        QString shown;
        ModalAnswers answers;
        answers.then(Wait::font_dialog, [&](const platform::ModalWait&) {
            auto* dialog = tavo_test::shown_modal<QFontDialog>();
            if (dialog == nullptr) return false;
            monospaced_only = dialog->testOption(QFontDialog::MonospacedFonts);
            help_button = dialog->findChild<QPushButton*>("tavo_help_button") != nullptr;
            // The family the dialog starts on, read before the dialog is rejected.
            shown = dialog->currentFont().family();
            dialog->reject();
            return true;
        });
        platform::FontDescription font;
        font.face = c.face;
        font.height = 14;
        font.fixed_pitch = true;
        font.help_topic = 512;
        EXPECT_EQ(ui->font_dialog("Choose fixed-width font for text areas:", font),
                  platform::DialogResult::cancelled);
        answers.expect_all_taken();
        EXPECT_TRUE(monospaced_only) << c.face;
        EXPECT_TRUE(help_button) << c.face;
        // Family names are compared as fontconfig does, without regard to case.
        EXPECT_EQ(shown.toLower().toStdString(), c.preselected.toLower().toStdString()) << c.face;
    }
}

// A filter whose description names its pattern shows it once; a dialog without folder
// buttons has no empty strip for them.
TEST(QtDialogs, TheFileDialogShowsEachFilterOnceAndNoEmptyFolderStrip) {
    std::unique_ptr<platform::UiBackend> ui = tavo_test::make_test_qt_backend();
    ASSERT_EQ(ui->create_frame("TAVO LT", nullptr), 0);
    QStringList shown_filters;
    // Starts true so the check fails if the answer never runs; any label whose text starts with
    // "Library" counts as the folder strip.
    bool strip_label = true;
    ModalAnswers answers;
    answers.then(Wait::file_dialog, [&](const platform::ModalWait&) {
        auto* dialog = tavo_test::shown_modal<QFileDialog>();
        if (dialog == nullptr) return false;
        shown_filters = dialog->nameFilters();
        strip_label = false;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->text().startsWith("Library")) strip_label = true;
        }
        dialog->reject();
        return true;
    });
    platform::FileDialogRequest request;
    request.title = "Save";
    request.save = true;
    // The first description already contains its pattern and must stay as it is; the second gains
    // it, giving "Text (*.txt)".
    request.filters = {{"Lens files (*.len)", "*.len"}, {"Text", "*.txt"}};
    EXPECT_EQ(ui->file_dialog(request), platform::DialogResult::cancelled);
    answers.expect_all_taken();
    EXPECT_EQ(shown_filters, (QStringList{"Lens files (*.len)", "Text (*.txt)"}));
    EXPECT_FALSE(strip_label);
}

}  // namespace

namespace {

TEST(QtWindows, AWindowWhoseCloseIsGreyedStaysOpen) {
    std::unique_ptr<platform::UiBackend> ui = tavo_test::make_test_qt_backend();
    ASSERT_EQ(ui->create_frame("TAVO LT", nullptr), 0);
    ASSERT_EQ(ui->create_window(1, "Text 1", nullptr), 0);
    ASSERT_EQ(ui->set_close_enabled(1, false), 0);
    QWidget* sub = nullptr;
    // Every top-level widget is searched for the window's object name; if several match, the last
    // one found is used.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (QWidget* w = top->findChild<QWidget*>("tavo_window_1")) sub = w;
    }
    ASSERT_NE(sub, nullptr);
    // With close disabled, the window's title bar offers no close button.
    EXPECT_FALSE(sub->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    sub->close();
    // Events are processed so the outcome of the close request is settled before visibility is
    // checked.
    QApplication::processEvents();
    EXPECT_TRUE(ui->window_visible(1));
    // Once close is enabled again, the same close request hides the window.
    ASSERT_EQ(ui->set_close_enabled(1, true), 0);
    sub->close();
    QApplication::processEvents();
    EXPECT_FALSE(ui->window_visible(1));
}

}  // namespace
