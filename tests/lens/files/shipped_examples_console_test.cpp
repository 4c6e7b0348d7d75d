// Saving a lens opened from the installation's examples, as the console program does it: the
// shipped files stay as they came, whichever way the save names them, and "." is the folder of
// the lens in hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/compile/installation.h"
#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

// A copy of the built installation, whose public lens folder holds the shipped Cooke triplet,
// started on that example.
struct ShippedExample {
    tavo_test::Installation install;
    fs::path shipped = install.root / "public/len/cooke_triplet.len";
    std::string bytes = tavo_test::read_file(shipped);
    std::vector<std::string> examples = files_in(shipped.parent_path());

    static std::vector<std::string> files_in(const fs::path& folder) {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string run(const std::string& lines) {
        return install.run_with_arguments(lines, "'" + shipped.string() + "'");
    }
    // A way of writing into the installation: the lines typed, and what they show.
    struct Door {
        std::string lines;
        std::string shown;
    };
    // One run for many doors: before, then each door's lines after a printed mark of its own,
    // then after; each door shows what it says. What each door showed, in order, and the whole
    // run in shown.
    std::vector<std::string> run_doors(const std::string& before, const std::vector<Door>& doors,
                                       const std::string& after, std::string* shown) {
        std::vector<std::string> lines;
        for (const Door& door : doors) lines.push_back(door.lines + "\n");
        *shown = run(tavo_test::lines_marked_by_case(before, lines) + after + "exit\nn\n");
        const std::vector<std::string> said = tavo_test::shown_by_mark(*shown, doors.size());
        for (std::size_t k = 0; k < doors.size(); ++k) {
            SCOPED_TRACE(doors[k].lines);
            EXPECT_NE(said[k].find(doors[k].shown), std::string::npos) << said[k];
        }
        return said;
    }
};

// Every file and folder below folder, with a file's bytes.
std::vector<std::pair<fs::path, std::string>> contents_of(const fs::path& folder) {
    std::vector<std::pair<fs::path, std::string>> all;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        all.emplace_back(e.path(), e.is_regular_file() ? tavo_test::read_file(e.path()) : "");
    std::sort(all.begin(), all.end());
    return all;
}

// Save (typed, as Ctrl+S and the menu run it, or asked for by the save question before another
// lens is opened) of a changed example is a Save As in the user's lens folder, under the name
// typed there; so is the Save of a new lens named while the examples' folder was the lens
// folder. Nothing is written among the examples, and the shipped file keeps its bytes.
TEST(ShippedExamples, SaveNeverWritesAmongTheExamples) {
    const struct {
        const char* name;
        const char* lines;
        const char* saved;  // in the data folder's len folder
    } cases[] = {
        {"file_save", "rd 37.5 1\nfile_save\nmine\n", "mine.len"},
        {"save question", "rd 37.5 1\nopen_lens_dialog\ny\nmine\n\n", "mine.len"},
        {"new lens named there", "new_lens \"fresh\" 0 2\nexit_levels\nfile_save\nfresh\n",
         "fresh.len"},
        {"file_save unchanged", "file_save\ncopy\n", "copy.len"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShippedExample example;
        ASSERT_FALSE(example.bytes.empty());
        const std::string shown = example.run(std::string(c.lines) + "exit\nn\n");
        const fs::path saved = example.install.tree.data() / "len" / c.saved;
        EXPECT_TRUE(fs::exists(saved)) << shown;
        EXPECT_NE(shown.find("Lens file " + saved.string() + " saved"), std::string::npos) << shown;
        EXPECT_EQ(tavo_test::read_file(example.shipped), example.bytes);
        EXPECT_EQ(ShippedExample::files_in(example.shipped.parent_path()), example.examples)
            << shown;
    }
}

// A lens opened through a link to a shipped example (a link of its own or in a linked folder)
// is the example's: Save offers the user's lens folder as it does for the example itself,
// rather than fail on the shipped file behind the link.
TEST(ShippedExamples, SaveOfALensOpenedThroughALinkToAnExampleIsASaveAs) {
    for (const bool folder_link : {false, true}) {
        SCOPED_TRACE(folder_link ? "linked folder" : "linked file");
        ShippedExample example;
        ASSERT_FALSE(example.bytes.empty());
        const fs::path base = example.install.tree.base();
        fs::path link = base / "triplet_link.len";
        if (folder_link) {
            fs::create_directory_symlink(example.shipped.parent_path(), base / "examples_link");
            link = base / "examples_link/cooke_triplet.len";
        } else {
            fs::create_symlink(example.shipped, link);
        }
        const std::string shown = example.run("open . \"" + link.string() +
                                              "\" no\nrd 37.5 1\nfile_save\nmine\nexit\nn\n");
        const fs::path saved = example.install.tree.data() / "len/mine.len";
        EXPECT_NE(shown.find("Lens file " + saved.string() + " saved"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("is in the installation's folder"), std::string::npos) << shown;
        EXPECT_NE(tavo_test::read_file(saved).find("\nRD   37.5\n"), std::string::npos) << shown;
        EXPECT_EQ(tavo_test::read_file(example.shipped), example.bytes);
        EXPECT_TRUE(fs::is_symlink(folder_link ? base / "examples_link" : link));
    }
}

// No save writes over a shipped example, whichever door it comes by and however it names the
// file: "." (the folder of the example in hand), a relative folder, the whole path, a path
// through "..", a link to the examples' folder or to the example itself, the folder and name
// asked for, the command-language call, the Save dialog's answer (Save As, and Save, which offers
// the user's folder) and a script entry. Each is refused with its reason and writes nothing; the
// lens keeps its changes and its file's name, so that Save still offers the user's own folder,
// where it saves.
TEST(ShippedExamples, NoSaveWritesOverAnExampleHoweverItIsNamed) {
    ShippedExample example;
    ASSERT_FALSE(example.bytes.empty());
    const fs::path base = example.install.tree.base();
    const fs::path data = example.install.tree.data();
    const std::string examples = example.shipped.parent_path().string();
    fs::create_directory_symlink(example.shipped.parent_path(), base / "examples_link");
    fs::create_symlink(example.shipped, base / "triplet_link.len");
    example.install.tree.write_file(data / "scp" / "saving.scp",
                                    "*over\nsave_as . cooke_triplet\n");
    // The refusal names the example the path leads to.
    const std::string refusal = fs::canonical(example.shipped).string() +
                                " is in the installation's folder, which is kept as it came: "
                                "nothing is written there. Save it in your own folder " +
                                (data / "len").string();
    const std::string typed[] = {
        "save_as . cooke_triplet",
        "save_as . cooke_triplet.len",
        "save_as ../len cooke_triplet",
        "save_as \"" + examples + "\" cooke_triplet",
        "save_as \"" + (example.install.root / "public/kpl/../len").string() + "\" cooke_triplet",
        "save_as \"" + examples + "/cooke_triplet.len\"",
        "save_as \"" + (base / "examples_link").string() + "\" cooke_triplet",
        "save_as \"" + base.string() + "\" triplet_link",
        "save_as\n.\ncooke_triplet",
        "save_as(\".\", \"cooke_triplet\")",
        "file_save_as\n" + examples + "/cooke_triplet.len",
        "file_save\n" + examples + "/cooke_triplet.len",
        "script \"over:saving\"",
    };
    std::vector<ShippedExample::Door> doors;
    for (const std::string& lines : typed) doors.push_back({lines, refusal});
    // The Save that Yes opens before another lens is opened, and a folder the Save dialog would
    // have to make among the examples.
    doors.push_back({"open_lens_dialog\ny\n" + examples + "/cooke_triplet.len", refusal});
    doors.push_back({"file_save\n" + examples + "/new/x",
                     "/new cannot be made: it is in the installation's folder"});
    // A folder among the examples is no file to save to, however it is written.
    fs::create_directory(example.shipped.parent_path() / "sub");
    example.examples.push_back("sub");
    std::sort(example.examples.begin(), example.examples.end());
    doors.push_back({"file_save_as\n" + examples + "/sub/",
                     "Not a file name: " + examples + "/sub/ names a folder"});
    doors.push_back(
        {"file_save\n" + examples + "/sub", "Not a file name: " + examples + "/sub is a folder"});
    doors.push_back({"file_save_as\n" + examples + "/../len/sub",
                     "Not a file name: " + examples + "/../len/sub is a folder"});
    // Save, with the lens still the example's, offers the user's folder, where it saves.
    std::string shown;
    const std::vector<std::string> said_by =
        example.run_doors("rd 37.5 1\n", doors, "file_save\nmine\n", &shown);
    for (std::size_t k = 0; k < doors.size(); ++k) {
        SCOPED_TRACE(doors[k].lines);
        const std::string& said = said_by[k];
        // (The save question itself speaks of a lens "opened or saved".)
        EXPECT_EQ(said.find(" saved\n"), std::string::npos) << said;
        // The Save dialog refuses the example while it is open, and never offers to replace it.
        EXPECT_EQ(said.find("already exists"), std::string::npos) << said;
        // A refused name is the save's failure, said with its reason, not a cancel; the lens
        // that asked to be saved first is not replaced by another.
        EXPECT_EQ(said.find("Cancelled"), std::string::npos) << said;
        EXPECT_EQ(said.find("Open lens file"), std::string::npos) << said;
    }
    EXPECT_EQ(tavo_test::read_file(example.shipped), example.bytes);
    EXPECT_EQ(ShippedExample::files_in(example.shipped.parent_path()), example.examples);
    const std::string mine = tavo_test::read_file(data / "len" / "mine.len");
    EXPECT_NE(mine.find("\nRD   37.5\n"), std::string::npos) << shown;
}

// The installation's folder is not the user's to write into, whatever the save writes: the edit
// window's text over a shipped procedure or example, a new lens under "." (the examples' folder
// after opening one), a name that climbs out of it with "..", or one that only looks like a
// shipped file. Each is refused with the user's own folder for such a file named (a script's for
// a script, the lens folder for a lens), and the folder holds what it came with; the same lens
// saves where the user's folder is named.
TEST(ShippedExamples, NothingIsWrittenIntoTheInstallation) {
    ShippedExample example;
    const fs::path data = example.install.tree.data();
    const fs::path pub = example.install.root / "public";
    example.install.tree.write_file("notes.scp", "print 1\n");
    const std::string base = example.install.tree.base().string();
    // The user's own folder for each kind of file, as the refusal names it.
    const auto own = [&data](const char* folder) {
        return "is in the installation's folder, which is kept as it came: nothing is written "
               "there. Save it in your own folder " +
               (data / folder).string() + " ";
    };
    const std::vector<ShippedExample::Door> doors = {
        {"open " + base + " notes.scp 0 2\nsave_as " + (pub / "scp").string() + " oprds.scp 2",
         own("scp")},
        {"open " + base + " notes.scp 0 2\nsave_as " + (pub / "len").string() +
             " cooke_triplet.len 2",
         own("len")},
        {"rd 37.5 1\nsave_as . mine", own("len")},
        {"save_as\n.\n../kpl", own("len")},
        {"save_as . \"cooke_triplet.len \"", own("len")},
        {"save_as \"" + (pub / "mov").string() + "\" mine", own("len")},
    };
    const auto shipped = contents_of(pub);
    std::string shown;
    const std::vector<std::string> said =
        example.run_doors("", doors, "save_as \"" + (data / "len").string() + "\" mine\n", &shown);
    for (std::size_t k = 0; k < doors.size(); ++k) {
        SCOPED_TRACE(doors[k].lines);
        EXPECT_EQ(said[k].find(" saved"), std::string::npos) << said[k];
    }
    EXPECT_EQ(contents_of(pub), shipped) << shown;
    EXPECT_NE(tavo_test::read_file(data / "len" / "mine.len").find("\nRD   37.5\n"),
              std::string::npos)
        << shown;
}

// Nor does any other command that writes or removes a file or a folder: drawings and prints
// written over a shipped example or script, new files and movies, a shipped file deleted,
// folders made there (by a
// name in the lens folder, which is the examples' after one is opened, or the whole path) and
// shipped folders removed, however the path climbs. Each is refused with the reason, and the
// installation's folder holds what it came with and nothing more.
TEST(ShippedExamples, NoCommandWritesIntoTheInstallation) {
    ShippedExample example;
    const fs::path data = example.install.tree.data();
    const fs::path pub = example.install.root / "public";
    const std::string lenses = (pub / "len").string();
    const std::string kept = "is in the installation's folder, which is kept as it came";
    const std::vector<ShippedExample::Door> doors = {
        {"export_dxf 1 0 0 0 0 \"" + lenses + "/cooke_triplet.len\"", kept},
        {"export_dxf 1 0 0 0 0 \"" + lenses + "/x1\"", kept},
        {"export_iges 1 0 0 0 \"" + (pub / "tavolt").string() + "\"", kept},
        {"print_text 1 \"" + lenses + "/double_gauss.len\"", kept},
        {"print_text 1 \"" + (pub / "scp/oprds.scp").string() + "\"", kept},
        {"anim_open \"" + lenses + "/x11\"",
         kept + ": nothing is written there. Your own folder is " + (data / "bin/mov").string()},
        {"anim_record \"" + (pub / "rec2").string() + "\" \"print 1\" 2", kept},
        {"hpgl_file \"" + lenses + "/../plotted\"", kept},
        {"plot 1 \"" + lenses + "/plotted.bmp\"", kept},
        {"make_folder plain", "The folder " + lenses + "/plain cannot be made: it " + kept},
        {"make_folder \"" + (pub / "kpl/new").string() + "\"", kept},
        {"remove_folder 2 \"" + (pub / "mov").string() + "\"",
         "The folder " + (pub / "mov").string() + " is not removed: it " + kept},
        {"delete_file 1 0 \"" + lenses + "/double_gauss\"",
         lenses + "/double_gauss.len cannot be deleted: it " + kept},
        {"remove_folder 0 ../mov", "The folder " + (pub / "mov").string() + " is not removed"},
        // The command language's own file functions, which give a procedure their failure code.
        {"print fopen(\"" + lenses + "/x12.txt\", \"w\")",
         "The file " + lenses + "/x12.txt is not opened for writing: it " + kept},
        {"print fremove(\"" + lenses + "/achromat.len\")",
         lenses + "/achromat.len cannot be deleted: it " + kept},
        {"print frename(\"" + lenses + "/achromat.len\", \"" + (data / "a.len").string() + "\")",
         lenses + "/achromat.len is not renamed: it " + kept},
        // The new name is the one refused, and said so.
        {"print frename(\"" + (data / "b.len").string() + "\", \"" + lenses + "/b.len\")",
         (data / "b.len").string() + " is not renamed: the new name " + lenses +
             "/b.len is refused: it " + kept},
    };
    const auto shipped = contents_of(pub);
    std::string shown;
    example.run_doors("", doors, "", &shown);
    EXPECT_EQ(contents_of(pub), shipped) << shown;
}

// The rest of the installation is the installation's as much as its examples: its programs and
// libraries, its tables, its help and glass folders. On a usual start (the data folder is the
// installation's private folder) no command writes, removes or makes anything there, typed, in
// the command language or from a script entry, and each refusal is the examples' one, naming the
// user's own folder; the private folder, the user's, still takes a save, a print and a folder.
TEST(ShippedExamples, OnlyThePrivateFolderOfTheInstallationIsWritten) {
    ShippedExample example;
    const fs::path root = example.install.root;
    const fs::path own = root / "private";
    example.install.tree.write_file("profile.ini", "[TAVO LT 5.40]\n");
    ASSERT_TRUE(fs::is_directory(own / "scp"));
    example.install.tree.write_file(own / "scp/writes.scp",
                                    "*into_bin\nsave_as \"" + (root / "bin/glc").string() +
                                        "\" mine\n*into_help\nprint fopen(\"" +
                                        (root / "hlp/x.txt").string() + "\", \"w\")\n");
    const auto in_root = [&root](const char* below) { return (root / below).string(); };
    const std::string kept = "is in the installation's folder, which is kept as it came";
    const std::string save_kept =
        kept + ": nothing is written there. Save it in your own folder " + (own / "len").string();
    const std::vector<ShippedExample::Door> doors = {
        {"save_as \"" + in_root("bin") + "\" mine", save_kept},
        {"save_as \"" + in_root("public/..") + "\" mine", save_kept},
        {"print_text 1 \"" + in_root("hlp/notes.txt") + "\"", kept},
        {"export_dxf 1 0 0 0 0 \"" + in_root("tavolt_qt.so") + "\"", kept},
        {"export_iges 1 0 0 0 \"" + in_root("bin/amo/tvrtmsgs.amo") + "\"", kept},
        {"anim_open \"" + in_root("bin/mov/x") + "\"",
         kept + ": nothing is written there. Your own folder is " + (own / "bin/mov").string()},
        {"make_folder \"" + in_root("bin/new") + "\"",
         "The folder " + in_root("bin/new") + " cannot be made: it " + kept},
        {"remove_folder 2 \"" + in_root("hlp") + "\"",
         "The folder " + in_root("hlp") + " is not removed: it " + kept},
        {"print fopen(\"" + in_root("tavolt") + "\", \"w\")", "-146\n"},
        {"print fremove(\"" + in_root("libkolvane.so") + "\")", "-217\n"},
        {"print frename(\"" + in_root("bin/amo/tvrtdefs.amo") + "\", \"" +
             (own / "taken.amo").string() + "\")",
         "-218\n"},
        {"script \"into_bin:writes\"", save_kept},
        {"script \"into_help:writes\"", "-146\n"},
        // A file there named at a file question is refused as typed, not first offered to be
        // replaced.
        {"export_dxf\n" + in_root("tavolt_qt.so"), kept},
        {"print_text 1\n" + in_root("bin/amo/tvrtmsgs.amo"), kept},
        {"export_iges\n" + in_root("bin/amo/tvrtdefs.amo"), kept},
        // The user's own folder, inside the installation.
        {"save_as \"" + (own / "len").string() + "\" mine",
         "Lens file " + (own / "len/mine.len").string() + " saved"},
        {"print_text 1 \"" + (own / "notes").string() + "\"",
         "printed to " + (own / "notes.txt").string()},
        {"make_folder \"" + (own / "new").string() + "\"",
         "Folder " + (own / "new").string() + " made"},
        // A data folder set into the installation's own folders makes them no more the user's.
        {"set_setting 72 \"" + in_root("bin") + "\"\nprint_text 1 \"" + in_root("bin/notes") + "\"",
         kept},
    };
    const auto outside_own = [&] {
        auto all = contents_of(root);
        std::erase_if(all,
                      [&](const auto& e) { return e.first.string().rfind(own.string(), 0) == 0; });
        return all;
    };
    const auto shipped = outside_own();
    std::string shown;
    example.run_doors("", doors, "", &shown);
    EXPECT_EQ(outside_own(), shipped) << shown;
    EXPECT_EQ(shown.find("Replace it?"), std::string::npos) << shown;
    EXPECT_NE(tavo_test::read_file(own / "len/mine.len").find("\nRD "), std::string::npos);
    EXPECT_TRUE(fs::is_directory(own / "new"));
}

// A profile that names a folder of the installation as the data folder leaves nothing to be
// written: the refusals say so and send the user to the profile, not to that folder.
TEST(ShippedExamples, ADataFolderInsideTheInstallationIsNoFolderToOffer) {
    ShippedExample example;
    const fs::path root = example.install.root;
    const std::string data = (root / "public").string();
    example.install.tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + data + "\n");
    const std::string refused = "nothing is written there, nor in your data folder " + data +
                                ", which lies in it. Give TVDATA a folder of your own";
    const std::vector<ShippedExample::Door> doors = {
        {"rd 37.5 1\nsave_as . mine", refused},
        {"print_text 1 \"" + (root / "public/notes").string() + "\"", refused},
        {"export_dxf\n" + (root / "tavolt_qt.so").string(), refused},
    };
    const auto shipped = contents_of(root);
    std::string shown;
    example.run_doors("", doors, "", &shown);
    EXPECT_EQ(shown.find("your own folder"), std::string::npos) << shown;
    EXPECT_EQ(contents_of(root), shipped) << shown;
}

// Nor is the installation made the user's own by a setting: the data folder (72) set to a shipped
// folder or the installation itself, or the temporary folder (62) set into it, typed, answered,
// or from a script line, is refused with the reason, and the setting keeps the folder it had,
// in the program and in the settings file. A compile of the public tree leaves the
// installation's tables as they came, and no save or export writes over the settings file.
// Nothing outside the private folder changes.
TEST(ShippedExamples, NoSettingCompileOrSaveTakesTheInstallationOrTheSettingsFile) {
    ShippedExample example;
    const fs::path root = example.install.root;
    const fs::path own = root / "private";
    const fs::path ini = own / "tavo.ini";
    example.install.tree.write_file("profile.ini", "[TAVO LT 5.40]\n");
    example.install.tree.write_file(own / "scp/folders.scp",
                                    "*data\nset_setting 72 \"" + (root / "public").string() +
                                        "\"\n*temp\nset_setting 62 \"" + root.string() + "\"\n");
    const std::string data_refused =
        " is in the installation's folder, which is kept as it "
        "came: it cannot be your own data folder, which stays " +
        own.string();
    const std::string temp_refused =
        root.string() +
        " is in the installation's folder, which is kept as it came: it cannot be the temporary "
        "folder, which stays ";
    const std::string tables_kept = "The installation's tables in " + (root / "bin/amo").string() +
                                    " are kept as they came: nothing is written there.\nYour own "
                                    "tables are compiled in " +
                                    (own / "bin/amo").string();
    const std::string ini_kept =
        "it is the program's settings file, which only the program "
        "writes: choose another name";
    const std::vector<ShippedExample::Door> doors = {
        {"set_setting 72 \"" + (root / "public").string() + "\"",
         (root / "public").string() + data_refused},
        {"set_setting 72 \"" + root.string() + "\"", root.string() + data_refused},
        {"set_setting 72 \"" + (root / "public/len/../../bin").string() + "\"",
         (root / "bin").string() + data_refused},
        {"set_setting\n72\n" + (root / "public").string(), data_refused},
        {"script \"data:folders\"", data_refused},
        {"set_setting 62 \"" + root.string() + "\"", temp_refused},
        {"script \"temp:folders\"", temp_refused},
        {"show_setting 72\nshow_setting 62", "Private directory = " + own.string() + "\n"},
        {"compile 0 100", tables_kept},
        {"compile 0 113", tables_kept},
        {"save_as \"" + own.string() + "\" tavo.ini", ini_kept},
        {"save_as \"" + (own / "len/..").string() + "\" tavo.ini", ini_kept},
        {"export_dxf 1 0 0 0 0 \"" + ini.string() + "\"", ini_kept},
        {"print_text 1 \"" + ini.string() + "\"", ini_kept},
        {"delete_file 1 0 \"" + ini.string() + "\"", ini_kept},
        // The user's own folders are still taken.
        {"set_setting 72 \"" + (own / "len").string() + "\"\nset_setting 72 \"" + own.string() +
             "\"\nshow_setting 72",
         "Private directory = " + own.string() + "\n"},
    };
    const auto outside_own = [&] {
        auto all = contents_of(root);
        std::erase_if(all,
                      [&](const auto& e) { return e.first.string().rfind(own.string(), 0) == 0; });
        return all;
    };
    // A session before this one left the settings file, as every session that ends does.
    example.run("exit\nn\n");
    ASSERT_TRUE(fs::exists(ini));
    const auto shipped = outside_own();
    std::string shown;
    const std::vector<std::string> said = example.run_doors("", doors, "", &shown);
    for (std::size_t k = 0; k < doors.size(); ++k) {
        SCOPED_TRACE(doors[k].lines);
        EXPECT_EQ(said[k].find(" saved"), std::string::npos) << said[k];
        EXPECT_EQ(said[k].find(ini.string() + " written"), std::string::npos) << said[k];
        EXPECT_EQ(said[k].find("printed to"), std::string::npos) << said[k];
    }
    EXPECT_EQ(outside_own(), shipped) << shown;
    // The settings file is the program's, with the folders it had.
    const std::string settings = tavo_test::read_file(ini);
    EXPECT_NE(settings.find("Private_directory=" + own.string() + "\n"), std::string::npos)
        << settings;
    EXPECT_EQ(settings.find("Private_directory=" + root.string() + "\n"), std::string::npos);
    EXPECT_EQ(settings.find("LEN "), std::string::npos) << settings;

    // A data folder set outside the installation is written to the settings file the session
    // read, where it lies, with the temporary and text folders moved elsewhere too.
    const fs::path mine = example.install.tree.base() / "mine";
    const fs::path temp = example.install.tree.base() / "temp";
    fs::create_directories(mine);
    fs::create_directories(temp);
    const std::string ended =
        example.run("set_setting 72 \"" + mine.string() + "\"\nset_setting 62 \"" + temp.string() +
                    "\"\nchange_folder 2 \"" + temp.string() + "\"\nexit\nn\n");
    EXPECT_EQ(ended.find("kept as it came"), std::string::npos) << ended;
    const std::string written = tavo_test::read_file(ini);
    EXPECT_NE(written.find("Private_directory=" + mine.string() + "\n"), std::string::npos)
        << written;
    EXPECT_NE(written.find("Current_text_directory=" + temp.string() + "\n"), std::string::npos)
        << written;
}

// A save made while a special-data sheet shows a record its opening made and nobody filled in
// writes the lens leaving the sheet gives back, which the element drawing sheet's opening makes
// no exception to: the file is the one a save after END writes. The lens keeps the file's name
// and is saved after the sheet is left, so that Save writes there again without a question and
// leaving the program asks nothing.
TEST(ShippedExamples, ASaveWithASheetOpenWritesWhatLeavingItGives) {
    for (const char* choice : {"3", "6", "7", "11"}) {
        SCOPED_TRACE(choice);
        ShippedExample example;
        const fs::path data = example.install.tree.data() / "len";
        const std::string lines = std::string("rd 37.5 1\nsave_as \"") + data.string() +
                                  "\" mine\nspecialspr\n" + choice +
                                  "\nfile_save\nEND\nprint \"left\"\nshow_setting 25\nsave_as \"" +
                                  data.string() + "\" after\nexit\n";
        const std::string shown = example.run(lines);
        const std::string mine = tavo_test::read_file(data / "mine.len");
        const std::string after = tavo_test::read_file(data / "after.len");
        EXPECT_FALSE(mine.empty()) << shown;
        EXPECT_EQ(mine, after) << shown;
        const std::string left = shown.substr(std::min(shown.find("left\n"), shown.size()));
        EXPECT_NE(left.find("Lens file = " + (data / "mine.len").string()), std::string::npos)
            << left;
        EXPECT_EQ(shown.find("Save it?"), std::string::npos) << shown;
    }
}

// "./" names the one current folder at every file question: the folder a typed `open` went to,
// the one Ctrl+O shows. With a shipped example opened that is the examples' folder, where a lens,
// a folder, a drawing, a print and a movie alike are refused with the reason, typed or answered,
// from a script entry, with a special-data sheet open or not, and nothing is written elsewhere
// in its place. A movie refused names the folder its writer records into.
TEST(ShippedExamples, DotSlashIsTheExamplesFolderAtEveryFileQuestion) {
    ShippedExample example;
    const fs::path data = example.install.tree.data();
    const fs::path pub = example.install.root / "public";
    const std::string lenses = (pub / "len").string();
    // Each door's lines and the file it names there, for a tag of its own.
    const auto doors_tagged = [&lenses](const std::string& t) {
        return std::vector<ShippedExample::Door>{
            {"save_as \"./x" + t + "\"", lenses + "/x" + t + ".len"},
            {"make_folder \"./mk" + t + "\"", lenses + "/mk" + t},
            {"export_dxf 1 0 0 0 0 \"./e" + t + "\"", lenses + "/e" + t + ".dxf"},
            {"print_text 1 \"./p" + t + ".txt\"", lenses + "/p" + t + ".txt"},
            {"export_dxf\n./q" + t, lenses + "/q" + t + ".dxf"},
            {"anim_open \"./m" + t + "\"", lenses + "/m" + t + ".mov"},
        };
    };
    std::vector<ShippedExample::Door> doors;
    std::string entries;
    std::set<std::string> names;
    for (const std::string way : {"t", "s", "e"}) {
        for (ShippedExample::Door door : doors_tagged(way)) {
            // A script entry's next line is its next statement, no answer to a question.
            if (way == "e" && door.lines.find('\n') != std::string::npos) continue;
            names.insert(fs::path(door.shown).filename().string());
            if (way == "s") door.lines = "gto 7\nspecialspr 3\n" + door.lines + "\nexit_levels";
            if (way == "e") {
                const std::string entry = "d" + std::to_string(doors.size());
                entries += "*" + entry + "\n" + door.lines + "\n";
                door.lines = "script \"" + entry + ":dots\"";
            }
            doors.push_back(door);
        }
    }
    example.install.tree.write_file(data / "scp/dots.scp", entries);
    const std::size_t refused = doors.size();
    const std::string own_movies = (data / "bin/mov").string();
    doors.push_back({"anim_open \"" + (pub / "mov/a3").string() + "\"",
                     "nothing is written there. Your own folder is " + own_movies + ")"});
    doors.push_back({"anim_open a4\nanim_close", ""});
    const auto shipped = contents_of(pub);
    std::string shown;
    const std::vector<std::string> said =
        example.run_doors("open \"" + lenses + "\" \"cooke_triplet.len\" no\n", doors, "", &shown);
    for (std::size_t k = 0; k < refused; ++k) {
        SCOPED_TRACE(doors[k].lines);
        EXPECT_NE(said[k].find("is in the installation's folder, which is kept as it came"),
                  std::string::npos)
            << said[k];
    }
    EXPECT_EQ(contents_of(pub), shipped) << shown;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(data)) {
        EXPECT_EQ(names.count(e.path().filename().string()), 0U) << e.path() << shown;
    }
    EXPECT_TRUE(fs::is_regular_file(data / "bin/mov/a4.mov")) << shown;
}

}  // namespace
