// Folder and file lists as the file commands offer them, and the commands that delete a file or
// make and remove a folder, typed on the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/arg_cells.h"
#include "runtime/dispatch.h"
#include "runtime/dispatch_slots.h"
#include "runtime/folder_lists.h"
#include "runtime/list_words.h"
#include "runtime/messages.h"
#include "runtime/settings.h"
#include "tables/table_names.h"
#include "tests/app/main_loop/loop_fixture.h"

namespace {

namespace fs = std::filesystem;

// Builds the value list as it now stands into a vector, taking the first text of each entry in
// order, so a test can compare what a list command offered against an exact expected sequence.
std::vector<std::string> offered() {
    std::vector<std::string> names;
    for (int i = 0; i < value_list_count(); ++i) names.emplace_back(value_list_first(i));
    return names;
}

// Each test starts with a lens folder that holds two folders, "B" and "a", and four one-line
// files: two lens files, a text file and a lens file whose name is longer than a list shows.
class FolderLists : public loop_test::Loop {
protected:
    void SetUp() override {
        Loop::SetUp();
        // The lens folder is the current-directory setting, which is only there once Loop::SetUp
        // has run.
        lens_folder_ = get_setting_text(kSetCurrentDirectory, 0);
        fs::create_directories(fs::path(lens_folder_) / "B");
        fs::create_directories(fs::path(lens_folder_) / "a");
        for (const char* name : {"z.len", "c.len", "notes.txt", kLongName}) {
            // write_file takes a path under the tree's base, so the absolute lens folder is made
            // relative to that base first.
            run_.tree.write_file(fs::path(lens_folder_).lexically_relative(run_.tree.base()) / name,
                                 "x\n");
        }
    }
    // 40 characters; listed cut to its first 32.
    static constexpr const char* kLongName = "quite_a_long_lens_file_name_of_forty.len";
    // The absolute lens folder, read once in SetUp and shared by every test below.
    std::string lens_folder_;
};

TEST_F(FolderLists, NamesAreSortedWithoutRegardToCaseFoldersFirst) {
    std::vector<std::string> names;
    // Both kinds together: folders come first in brackets, only files matching the pattern follow
    // (notes.txt is left out), and the forty-character name is cut to 32.
    EXPECT_EQ(scan_folder(names, lens_folder_, 0, kListFoldersAndFiles, "*.len"), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"[a]", "[B]", "c.len",
                                               "quite_a_long_lens_file_name_of_f", "z.len"}));
    EXPECT_EQ(scan_folder(names, lens_folder_, 0, kListFolderNames, "*.len"), 0);
    // Folder names alone start with "..", then sort without regard to case, so "a" comes before
    // "B".
    EXPECT_EQ(names, (std::vector<std::string>{"..", "a", "B"}));
    EXPECT_EQ(scan_folder(names, lens_folder_, 0, kListFileNames, "*.txt"), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"notes.txt"}));
    // Five names fill a table of seven (two places are always kept free).
    EXPECT_EQ(scan_folder(names, lens_folder_, 7, kListFoldersAndFiles, "*.len"), kMsgNameListFull);
    // One more place than the full table above is enough for the five names and the two free
    // places.
    EXPECT_EQ(scan_folder(names, lens_folder_, 8, kListFoldersAndFiles, "*.len"), 0);

    const fs::path empty = fs::path(lens_folder_) / "a";
    // Folder "a" is empty, and in this mode no ".." is added, so the list comes back empty with
    // success.
    EXPECT_EQ(scan_folder(names, empty.string(), 0, kListFoldersAndFiles, "*.len"), 0);
    EXPECT_TRUE(names.empty());
    // A folder that cannot be read gives kErrorTextReady, and the reason waits in the error text
    // buffer for the caller to show.
    EXPECT_EQ(scan_folder(names, lens_folder_ + "/missing", 0, kListFileNames, "*.len"),
              kErrorTextReady);
    EXPECT_NE(std::string(error_text_buffer()).find("missing cannot be read"), std::string::npos);
}

TEST_F(FolderLists, FileTypesAndPathsFollowTheTypeAndFolderKind) {
    const struct {
        const char* path;
        int type;
    } types[] = {{"a/b.len", 1}, {"x.TAV", 1},     {"p.kpl", 2},  {"s.scp", 3}, {"noext", 0},
                 {"a.b/c", 0},   {"z.unknown", 0}, {"trail.", 0}, {"t.txt", 4}};
    // The type comes only from the extension of the last name part, with case ignored ("x.TAV" is
    // 1); "a.b/c", a trailing dot, an unknown extension and no name all give 0.
    for (const auto& t : types) EXPECT_EQ(file_type_of(t.path), t.type) << t.path;
    EXPECT_EQ(file_type_of(nullptr), 0);

    // The kind picks the folder: for lens files kinds 2 and 0 both give the lens folder, kpl files
    // go under the data folder's kpl, scripts under the public folder's scp, and text under the
    // text folder. The type's extension is added when the name has none, absolute names keep their
    // folder, and backslashes become slashes.
    const std::string data = get_setting_text(kSetPrivateDirectory, 0);
    const std::string pub = get_setting_text(kSetPublicDirectory, 0);
    const std::string text = get_setting_text(kSetCurrentTextDirectory, 0);
    const struct {
        int type, kind;
        const char* name;
        std::string expected;
    } paths[] = {
        {1, 2, "lens", lens_folder_ + "/lens.len"}, {1, 0, "old.len", lens_folder_ + "/old.len"},
        {2, 1, "prog", data + "/kpl/prog.kpl"},     {3, 0, "s", pub + "/scp/s.scp"},
        {4, 2, "notes", text + "/notes.txt"},       {1, 2, "/abs/x", "/abs/x.len"},
        {1, 2, "\\abs\\y.len", "/abs/y.len"},       {1, 2, "C:\\lens\\a.len", "C:/lens/a.len"},
    };
    for (const auto& p : paths) {
        EXPECT_EQ(file_type_path(p.type, p.kind, p.name), p.expected) << p.name;
    }
    // The flag changes the extension added to lens names; it is reset so later tests see the usual
    // one.
    set_setting_flag(kSetTavLensFileExtension, 1);
    EXPECT_EQ(file_type_path(1, 2, "lens"), lens_folder_ + "/lens.tav");
    set_setting_flag(kSetTavLensFileExtension, 0);
}

TEST_F(FolderLists, TheListCommandShowsTheFolderAndOffersItsLensFiles) {
    type("list_files 1 2");
    // Only lens files are offered for type 1; the folders and notes.txt are not.
    EXPECT_EQ(offered(),
              (std::vector<std::string>{"c.len", "quite_a_long_lens_file_name_of_f", "z.len"}));
    // The folder is printed; the names are shown in the list window, not printed.
    EXPECT_NE(output().find("Folder " + lens_folder_ + "\n"), std::string::npos) << output();
    EXPECT_EQ(output().find("c.len"), std::string::npos) << output();
    EXPECT_EQ(ui().choice_list(),
              (std::vector<std::string>{"c.len", "quite_a_long_lens_file_name_of_f", "z.len"}));
    // Other types take their own pattern and folder.
    const fs::path text_folder = get_setting_text(kSetCurrentTextDirectory, 0);
    run_.tree.write_file(text_folder.lexically_relative(run_.tree.base()) / "read.txt", "x\n");
    run_.tree.write_file(text_folder.lexically_relative(run_.tree.base()) / "other.len", "x\n");
    // Type 4 lists the text folder with its own pattern, so other.len placed there is not offered.
    type("list_files 4 2");
    EXPECT_EQ(offered(), (std::vector<std::string>{"read.txt"}));
    EXPECT_EQ(ui().choice_list(), (std::vector<std::string>{"read.txt"}));
    const fs::path kpl = fs::path(get_setting_text(kSetPrivateDirectory, 0)) / "kpl";
    run_.tree.write_file(kpl.lexically_relative(run_.tree.base()) / "b.kpl", "x\n");
    run_.tree.write_file(kpl.lexically_relative(run_.tree.base()) / "a.KPL", "x\n");
    // kpl files are found in the data folder with the extension matched without regard to case,
    // and are sorted that way too.
    type("list_files 2 1");
    EXPECT_EQ(offered(), (std::vector<std::string>{"a.KPL", "b.kpl"}));

    // A folder named after the type and kind is read relative to the lens folder; "a" is empty.
    type("list_files 1 2 \"a\"");
    EXPECT_TRUE(offered().empty());
    EXPECT_TRUE(ui().choice_list().empty());  // an empty folder closes the list window
    type("list_files 1 2 \"nowhere\"");
    EXPECT_NE(errors().find("nowhere cannot be read"), std::string::npos) << errors();
    EXPECT_TRUE(listed_names().empty());
}

TEST_F(FolderLists, TheListHandlersOfferFilesAndFolders) {
    {
        // The scope supplies the argument cells that the handlers read through set_arg_vector, so
        // each handler can be called directly without typing a command.
        ScratchCallScope scope;
        ArgCell** cells = scope.scratch();
        *cells[0] = int_cell(1);
        *cells[1] = int_cell(2);
        // set_arg_vector gives the cell count, and the current command decides which list the
        // handler builds.
        set_arg_vector(cells, 2);
        set_current_command(kCmdDeleteFile);
        EXPECT_EQ(cmd_list_files(), 0);
        EXPECT_EQ(offered(),
                  (std::vector<std::string>{"c.len", "quite_a_long_lens_file_name_of_f", "z.len"}));
        // Removing a folder lists the folders of the lens folder of the first argument's kind.
        *cells[0] = int_cell(2);
        set_arg_vector(cells, 1);
        set_current_command(kCmdRemoveFolder);
        EXPECT_EQ(cmd_list_folders(), 0);
        EXPECT_EQ(offered(), (std::vector<std::string>{"..", "a", "B"}));
    }
}

TEST_F(FolderLists, FilesAreDeletedAndFoldersMadeAndRemoved) {
    const fs::path folder(lens_folder_);
    type("delete_file 1 2 \"c\"");
    EXPECT_FALSE(fs::exists(folder / "c.len"));
    EXPECT_NE(errors().find(lens_folder_ + "/c.len deleted"), std::string::npos) << errors();
    // Deleting the same name again finds nothing and says so.
    type("delete_file 1 2 \"c\"");
    EXPECT_NE(errors().find("The file " + lens_folder_ +
                            "/c.len cannot be deleted: there is no such file"),
              std::string::npos)
        << errors();
    type("delete_file 1 2 \"a\"");  // a folder is no file
    EXPECT_TRUE(fs::is_directory(folder / "a"));
    EXPECT_NE(errors().find("/a.len cannot be deleted: there is no such file"), std::string::npos)
        << errors();

    type("make_folder \"designs\"");
    EXPECT_TRUE(fs::is_directory(folder / "designs"));
    type("make_folder \"designs\"");
    EXPECT_NE(errors().find("designs exists already"), std::string::npos) << errors();
    // Under this test a name with a dot is not made, and the folder is named in the refusal.
    type("make_folder \"v1.2\"");
    EXPECT_FALSE(fs::exists(folder / "v1.2"));
    EXPECT_NE(errors().find("The folder v1.2 cannot be made"), std::string::npos) << errors();

    // A file inside makes the folder non-empty, so the first remove must be refused.
    run_.tree.write_file(folder.lexically_relative(run_.tree.base()) / "designs/x.len", "x\n");
    type("remove_folder 2 \"designs\"");
    EXPECT_TRUE(fs::is_directory(folder / "designs"));
    EXPECT_NE(errors().find("designs cannot be removed"), std::string::npos) << errors();
    fs::remove(folder / "designs/x.len");
    type("remove_folder 2 \"designs\"");
    EXPECT_FALSE(fs::exists(folder / "designs"));
    EXPECT_NE(errors().find("Folder " + lens_folder_ + "/designs removed"), std::string::npos)
        << errors();
    // Asking to remove ".." leaves the lens folder and the folder above it in place.
    type("remove_folder 2 \"..\"");
    EXPECT_TRUE(fs::is_directory(folder));

    // The current folder, where every "./" name lies, stays, and so does a folder holding it.
    type("make_folder \"here\"");
    // change_folder moves the process's current folder; it is saved here and restored at the end
    // so later tests start where this one did.
    const fs::path before = fs::current_path();
    type("change_folder 0 \"" + lens_folder_ + "/here\"");
    for (const std::string& named : {std::string("./"), lens_folder_ + "/here", lens_folder_}) {
        SCOPED_TRACE(named);
        // Only the messages shown after this point are searched, so each name's refusal is checked
        // on its own.
        const std::size_t shown = errors().size();
        type("remove_folder 2 \"" + named + "\"");
        EXPECT_NE(errors().find("is or holds the current folder", shown), std::string::npos)
            << errors().substr(shown);
    }
    EXPECT_TRUE(fs::is_directory(folder / "here"));
    // The current folder is moved back first; only then can "here" be removed.
    type("change_folder 0 \"" + lens_folder_ + "\"");
    type("remove_folder 2 \"here\"");
    EXPECT_FALSE(fs::exists(folder / "here")) << errors();
    fs::current_path(before);
}

}  // namespace

namespace {

TEST_F(FolderLists, OtherCommandsOfTheSharedSlotReachTheHandlerInstalledThereBefore) {
    // Static, so the lambda can reach it without capturing anything; it is reset because the
    // static outlives each test run.
    static int calls = 0;
    calls = 0;
    set_handler(kSlotFileOperations, [] {
        ++calls;
        return 7;
    });
    // Installing over the slot keeps the handler that was there, and commands that are not folder
    // commands, such as save_as, are handed on to it, which is why the stub's 7 comes back.
    install_folder_lists();
    set_current_command(kCmdSaveAs);
    EXPECT_EQ(cmd_folder_operations(), 7);
    // Installed a second time it does not hand on to itself.
    install_folder_lists();
    EXPECT_EQ(cmd_folder_operations(), 7);
    EXPECT_EQ(calls, 2);
    set_current_command(kCmdMakeFolder);
    // make_folder is handled by the folder lists themselves, so the stub's count stays at 2.
    type("make_folder \"own\"");
    EXPECT_TRUE(fs::is_directory(fs::path(lens_folder_) / "own"));
    EXPECT_EQ(calls, 2);
}

}  // namespace
