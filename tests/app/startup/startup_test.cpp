// The program's start and end: folders, the forced settings, the settings file written at exit,
// the fixed failure texts and a console run of the built program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "evaluation/spot_store.h"
#include "runtime/settings_file.h"
#include "runtime/table_files.h"
#include "tables/table_names.h"
#include "tests/app/startup/started_runtime.h"
#include "tests/support/session_options.h"

namespace {

namespace fs = std::filesystem;

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size()) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

// The file with the run's folders replaced by DATA, ROOT and TEMP.
std::string normalised_ini(const tavo_test::StartedRuntime& run) {
    std::string text = tavo_test::read_file(run.ini_path());
    text = replace_all(text, run.tree.data().string(), "DATA");
    text = replace_all(text, run.tree.root().string(), "ROOT");
    return text;
}

// With no profile, with another version's section, or with an empty or blank TVDATA key, the data
// folder falls back to root + "/private". Otherwise it is the TVDATA value of the "[TAVO LT 5.40]"
// section, and the root is always returned as given.
TEST(ProgramFolders, DataComesFromTheProfileOrDefaultsToPrivate) {
    tavo_test::TempTree tree;
    const std::string root = tree.root().string();
    // Removing the profile tests the fallback for a user who never had one, not for an empty file.
    std::filesystem::remove(tree.profile());  // a user who never had one
    EXPECT_EQ(decide_program_folders(root).data, root + "/private");

    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=/elsewhere/data\n");
    EXPECT_EQ(decide_program_folders(root).data, "/elsewhere/data");
    EXPECT_EQ(decide_program_folders(root).root, root);

    // Another version's section is not ours.
    tree.write_file("profile.ini", "[TAVO LT 5.30]\nTVDATA=/old/data\n");
    EXPECT_EQ(decide_program_folders(root).data, root + "/private");

    // A key left empty names no folder: the current folder would take the settings file.
    for (const char* empty : {"TVDATA=\n", "TVDATA=  \n"}) {
        tree.write_file("profile.ini", std::string("[TAVO LT 5.40]\n") + empty);
        EXPECT_EQ(decide_program_folders(root).data, root + "/private") << empty;
    }
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        // The value is copied because setenv may overwrite the storage that getenv returned.
        if (had_) old_ = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (had_) {
            ::setenv(name_, old_.c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::string old_;
    // Tells the destructor whether to restore old_ or to unset the variable, since an empty old_
    // cannot tell "unset" apart from "set to empty".
    bool had_ = false;
};

TEST(Startup, ExitHookWritesTheGoldenSettingsFile) {
    const ScopedEnv locale("LC_ALL", "C");  // the decimal comma default follows the locale
    tavo_test::StartedRuntime run;
    ASSERT_EQ(run.start(), 0);
    // The settings file appears only when exit_hook runs, so its absence here shows that starting
    // writes nothing.
    EXPECT_FALSE(fs::exists(run.ini_path()));  // nothing written before the exit
    ASSERT_EQ(exit_hook(), 0);
    std::string text = normalised_ini(run);
    // The temporary folder is replaced after DATA and ROOT so that the whole file matches the
    // golden fixture, which is written with placeholders.
    text = replace_all(text, temp_folder_path(), "TEMP");
    const std::string golden =
        tavo_test::read_file(fs::path(TAVO_FIXTURES_DIR) / "settings/tavo_after_first_start.ini");
    // An unreadable or empty fixture stops the test here instead of showing as a whole-file
    // difference.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(text, golden);
}

// The file asks for logging on, revert off, text output off and version 1.00. After a start,
// logging and step mode are off, revert, text output and output are on, and the version is 5.40.
// Only echo keeps the file's value.
TEST(Startup, LoggingAndStepModeAreOffAfterAStartWhateverTheFileSays) {
    tavo_test::StartedRuntime run;
    run.tree.write_file("data/tavo.ini",
                        "[Program]\nOutput_log=On\nRevert_enable=Off\nOutput_text=Off\n"
                        "Version_number=1.00\nOutput_echo=On\n");
    ASSERT_EQ(run.start(), 0);
    EXPECT_EQ(get_setting_flag(kSetOutputLog), 0);
    EXPECT_EQ(output_option(kOptionLog), 0);
    EXPECT_FALSE(log_is_open());
    EXPECT_EQ(get_setting_flag(kSetStepMode), 0);
    EXPECT_EQ(output_option(kOptionStepMode), 0);
    EXPECT_EQ(get_setting_flag(kSetRevertEnable), 1);
    EXPECT_EQ(get_setting_flag(kSetOutputText), 1);
    EXPECT_EQ(get_setting_flag(kSetOutputOn), 1);
    EXPECT_STREQ(get_setting_text(kSetVersionNumber, 0), "5.40");
    // A switch the file may set is taken as it is.
    EXPECT_EQ(get_setting_flag(kSetOutputEcho), 1);
    EXPECT_EQ(output_option(kOptionEcho), 1);

    // The forced values are what exit_hook writes back, so the file's Output_log=On and
    // Version_number=1.00 do not survive the run.
    ASSERT_EQ(exit_hook(), 0);
    const std::string text = tavo_test::read_file(run.ini_path());
    EXPECT_NE(text.find("Output_log=Off\n"), std::string::npos);
    EXPECT_NE(text.find("Version_number=5.40\n"), std::string::npos);
}

// Paths come from the tree, not the file. The current folder is data + "/len", the current text
// and private folders are data, and the public folder is root + "/public". The edit file is
// cleared, and " -D _TAVO_LIGHT_" is appended to the file's options, so "-O" becomes "-O -D
// _TAVO_LIGHT_".
TEST(Startup, FoldersAndCompilerOptionsAreSetAtEveryStart) {
    tavo_test::StartedRuntime run;
    run.tree.write_file("data/tavo.ini",
                        "[Program]\nCurrent_directory=/nowhere\nPublic_directory=/nowhere\n"
                        "Edit_file=notes.txt\nKPL_compiler_options=-O\n");
    ASSERT_EQ(run.start(), 0);
    const std::string data = run.tree.data().string();
    EXPECT_EQ(std::string(get_setting_text(kSetCurrentDirectory, 0)), data + "/len");
    EXPECT_EQ(std::string(get_setting_text(kSetCurrentTextDirectory, 0)), data);
    EXPECT_EQ(std::string(get_setting_text(kSetPrivateDirectory, 0)), data);
    EXPECT_EQ(std::string(get_setting_text(kSetPublicDirectory, 0)),
              run.tree.root().string() + "/public");
    EXPECT_STREQ(get_setting_text(kSetEditFile, 0), "");
    EXPECT_STREQ(compiler_options_text(), "-O -D _TAVO_LIGHT_");
    EXPECT_EQ(get_setting_int(kSetSurfaceLimit, 0, 0), 12);
    EXPECT_EQ(get_setting_int(kSetProgramLevel, 0, 0), 1);
    EXPECT_EQ(test_state_flag(kFlagLensFileNamed), 0);
    // The surface-data clipboard format is registered once for the run, by name.
    EXPECT_GE(surface_clipboard_format(), 0xC000);
    // Registering the same name again returns the id already held, while a different name gets a
    // different id.
    EXPECT_EQ(platform::register_clipboard_format("tavo surface data"), surface_clipboard_format());
    EXPECT_NE(platform::register_clipboard_format("Other Data"), surface_clipboard_format());
}

// Once startup_done is set, a capacity change returns 0 but leaves the value in use unchanged,
// here 10 wavelengths and 12 surfaces. Each change shows a message box, the first saying the
// change takes effect at the next start.
TEST(Startup, CapacityChangedDuringTheRunIsWrittenOnlyAtExit) {
    tavo_test::StartedRuntime run;
    ASSERT_EQ(run.start(), 0);
    set_startup_done(true);
    EXPECT_EQ(set_setting_int(kSetMaxWavelengths, 20, 0, 0), 0);
    EXPECT_EQ(get_setting_int(kSetMaxWavelengths, 0, 0), 10);
    EXPECT_EQ(set_setting_int(kSetSurfaceLimit, 40, 0, 0), 0);
    EXPECT_EQ(get_setting_int(kSetSurfaceLimit, 0, 0), 12);
    ASSERT_EQ(run.backend->message_boxes_shown().size(), 2u);
    EXPECT_EQ(run.backend->message_boxes_shown()[0].text, msg_text(kMsgTakesEffectNextStart));
    EXPECT_FALSE(fs::exists(run.ini_path()));

    // exit_hook writes the requested 20 and clears startup_done. The surface limit in memory still
    // reads 12 afterwards.
    ASSERT_EQ(exit_hook(), 0);
    EXPECT_FALSE(startup_done());
    const std::string text = tavo_test::read_file(run.ini_path());
    EXPECT_NE(text.find("Max_wavelengths=20\n"), std::string::npos);
    EXPECT_EQ(get_setting_int(kSetSurfaceLimit, 0, 0), 12);
}

// The lens file is read as the file gives it. Because the lens loaded is empty, exit_hook writes
// the key back empty.
TEST(Startup, LensFileOfAnEmptyLensIsClearedAtExit) {
    tavo_test::StartedRuntime run;
    run.tree.write_file("data/tavo.ini", "[Program]\nLens_file=/lenses/triplet.len\n");
    ASSERT_EQ(run.start(), 0);
    EXPECT_STREQ(get_setting_text(kSetLensFile, 0), "/lenses/triplet.len");
    ASSERT_EQ(exit_hook(), 0);
    EXPECT_NE(tavo_test::read_file(run.ini_path()).find("Lens_file=\n"), std::string::npos);
}

TEST(Startup, SpotStoreAndDrawingBuffersExistAfterAStart) {
    tavo_test::StartedRuntime run;
    run.tree.write_file("data/tavo.ini", "[Program]\nMax_spd_rays=0\n");
    ASSERT_EQ(run.start(), 0);
    // A count below 1 becomes the default before the store is made.
    EXPECT_EQ(get_setting_int(kSetMaxSpdRays, 0, 0), 10000);
    // The store is built with the corrected count of 10000 and room for 10 wavelengths.
    EXPECT_EQ(spot_store().capacity, 10000);
    EXPECT_EQ(spot_store().wavelength_capacity, 10);
    // By these checks, the sine table is indexed in whole degrees: entry 90 is sin 90° = 1 and
    // entry 30 is sin 30° = 0.5.
    EXPECT_DOUBLE_EQ(spot_store().sine_table[90], 1.0);
    EXPECT_DOUBLE_EQ(spot_store().sine_table[30], 0.5);
}

TEST(Startup, ASpotStoreBeyondWhatCanBeHeldStartsWithTheDefaultAndKeepsItForTheNextStart) {
    tavo_test::StartedRuntime run;
    // 2^30 rays of more than 100 bytes are beyond any block the store may take, and its range.
    run.tree.write_file("data/tavo.ini", "[Program]\nMax_spd_rays=1073741824\n");
    // A count of 2^30 falls back to 10000. Writing 10000 at exit means the next start does not try
    // the oversized store again.
    ASSERT_EQ(run.start(), 0);
    EXPECT_EQ(get_setting_int(kSetMaxSpdRays, 0, 0), 10000);
    EXPECT_EQ(spot_store().capacity, 10000);
    ASSERT_EQ(exit_hook(), 0);
    EXPECT_NE(tavo_test::read_file(run.ini_path()).find("Max_spd_rays=10000\n"), std::string::npos);
}

// A missing message file and missing environment definitions have their own texts.
// kMsgFileCannotOpen gets the general initialization-error text with its number.
TEST(StartupFailure, FixedTextsByCode) {
    EXPECT_EQ(startup_failure_text(kMsgNoMessageFile),
              "Can't open message file.\nPlease contact Velmorin Optics.");
    EXPECT_EQ(startup_failure_text(kMsgNoEnvironment),
              "Can't find environment definitions.\nPlease contact Velmorin Optics.");
    EXPECT_EQ(startup_failure_text(kMsgFileCannotOpen),
              "Initialization error -7.\nPlease contact Velmorin Optics.");
}

TEST(StartupFailure, WithoutTheDataFolderVariableTheRuntimeDoesNotStart) {
    tavo_test::StartedRuntime run;
    ::unsetenv("TVDATA");
    // With TVDATA removed, runtime_init stops with kMsgNoEnvironment instead of starting.
    EXPECT_EQ(runtime_init(0), kMsgNoEnvironment);
}

TEST(StartupFailure, AMessageTableCutShortShowsTheFixedTextOnceAndFails) {
    tavo_test::StartedRuntime run;
    // The index survives, the texts behind it do not.
    fs::resize_file(run.tree.root() / "bin/amo/tvrtmsgs.amo", 2000);
    // argv needs writable char arrays, because main-style entry points take char* and not const
    // char*.
    char name[] = "tavolt";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(start_program(1, argv, run.tree.root().string()), 0);
    ASSERT_EQ(run.backend->message_boxes_shown().size(), 1u);
    EXPECT_EQ(run.backend->message_boxes_shown()[0].text,
              "Can't open message file.\nPlease contact Velmorin Optics.");
}

TEST(StartupFailure, ADamagedTableAfterTheMessagesIsNamedOnceAndFails) {
    // With the messages readable the reader names the table; nothing about the message file
    // may follow.
    for (const char* table : {"tvrtdefs.amo", "tvalists.amo"}) {
        // Each table is damaged in a fresh run, so the other table and the message file stay
        // whole.
        tavo_test::StartedRuntime run;
        const fs::path damaged = run.tree.root() / "bin/amo" / table;
        // Cut to 100 bytes, the table is reported by its full path in the error stream, in one
        // message box, with nothing about the message file.
        fs::resize_file(damaged, 100);
        char name[] = "tavolt";
        char* argv[] = {name, nullptr};
        EXPECT_EQ(start_program(1, argv, run.tree.root().string()), 0) << table;
        const std::string errors = run.errors.str();
        EXPECT_NE(errors.find("The file " + damaged.string() + " is too short or damaged"),
                  std::string::npos)
            << errors;
        EXPECT_EQ(errors.find("message file"), std::string::npos) << errors;
        EXPECT_EQ(run.backend->message_boxes_shown().size(), 1u) << errors;
    }
}

TEST(StartupFailure, MissingMessageTableShowsTheFixedTextAndFails) {
    tavo_test::StartedRuntime run(false);
    char name[] = "tavolt";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(start_program(1, argv, run.tree.root().string()), 0);
    const std::string errors = run.errors.str();
    EXPECT_NE(errors.find("Can't open message file.\nPlease contact Velmorin Optics."),
              std::string::npos)
        << errors;
    // A start that fails on the message table writes no settings file to the private folder.
    EXPECT_FALSE(fs::exists(run.tree.root() / "private/tavo.ini"));
}

TEST(StartupRun, ConsoleRunEndsAtEndOfInputAfterTheExitHook) {
    tavo_test::StartedRuntime run;
    // The input line is read but nothing acts on it. End of input then ends the run through the
    // exit hook.
    run.input.str("a line nobody takes yet\n");
    char name[] = "tavolt";
    char* argv[] = {name, nullptr};
    // The profile points TVDATA at the tree's data folder, so the settings file is found at
    // run.ini_path().
    run.tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + run.tree.data().string() + "\n");
    // start_program returns 1 when a console run ends at end of input, and 0 in the failure tests
    // above. The only output is the version banner.
    EXPECT_EQ(start_program(1, argv, run.tree.root().string()), 1);
    EXPECT_EQ(run.output.str(), "TAVO LT 5.40\n");
    EXPECT_EQ(main_window_caption(), msg_text(kMsgMainCaption));
    EXPECT_TRUE(fs::exists(run.ini_path()));
}

TEST(StartupRun, BuiltProgramStartsAndWritesItsSettingsAtEndOfInput) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const fs::path output = tree.base() / "out.txt";
    // The echo gives the program one empty line and then end of input. Standard output and errors
    // both go to out.txt, so the comparison also catches any error text.
    const std::string command = "echo | " + tavo_test::session_sanitizer_options() +
                                "TAVO_UI=console '" TAVO_INSTALL_DIR "/tavolt' > '" +
                                output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    // WEXITSTATUS is meaningful only for a normal exit, so a crash or signal fails here first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(tavo_test::read_file(output), "TAVO LT 5.40\n");
    const std::string ini = tavo_test::read_file(tree.data() / "tavo.ini");
    // The installed program takes its private folder from the profile's TVDATA and writes that
    // path into the settings file it leaves there.
    EXPECT_NE(ini.find("Private_directory=" + tree.data().string() + "\n"), std::string::npos);
}

}  // namespace
