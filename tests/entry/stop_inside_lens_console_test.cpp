// The aperture stop and the reference surface stay inside the lens, typed as a user types them:
// a new image surface that would leave them out, and a stop or reference surface put past the
// image or on the object surface, are refused and change nothing; whatever is taken gives back the
// same lens when it is saved and opened again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace stop_inside_lens_console {

const std::string kTriplet = TAVO_INSTALL_DIR "/public/len/cooke_triplet.len";

struct SavedRun {
    std::string shown;
    std::string saved;  // the lens file the lines saved
};

// For each case's lines, in one session: the triplet opened anew, the lines typed, the
// whole-lens listing, a save to a file of the case's own, the file opened again and listed
// again.
std::vector<SavedRun> run_and_reopen(const std::vector<std::string>& case_lines) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string folder = (tree.base() / "out").string();
    std::filesystem::create_directories(folder);
    std::vector<std::string> typed;
    for (std::size_t k = 0; k < case_lines.size(); ++k) {
        const std::string kept = "kept" + std::to_string(k);
        typed.push_back("open . \"" + kTriplet + "\" no\n" + case_lines[k] +
                        "print \"FIRST\"\nlen -1\n" + "save_as \"" + folder + "\" \"" + kept +
                        "\"\nopen \"" + folder + "\" \"" + kept +
                        ".len\"\nprint \"AGAIN\"\nlen -1\nprint \"END\"\n");
    }
    const std::vector<std::string> shown = tavo_test::shown_by_case(tree, "", typed);
    std::vector<SavedRun> runs;
    for (std::size_t k = 0; k < case_lines.size(); ++k) {
        runs.push_back({shown[k], tavo_test::read_file(tree.base() / "out" /
                                                       ("kept" + std::to_string(k) + ".len"))});
    }
    return runs;
}

TEST(StopInsideLensConsole, ALineThatWouldLeaveTheStopOutIsRefusedAndTheLensReadsBackTheSame) {
    const struct {
        const char* lines;
        const char* refusal;    // nullptr: taken
        const char* stop_line;  // the stop's line in the listing: its label on its surface
    } cases[] = {
        {"ims 4\n", "The image surface cannot be 4: the aperture stop, surface 5,", " AST    "},
        {"ims 5\n", "The image surface cannot be 5: the aperture stop, surface 5,", " AST    "},
        {"ast 9\n", "The aperture stop cannot be surface 9", " AST    "},
        {"ast 8\n", "The aperture stop cannot be surface 8", " AST    "},
        // The surface sheet's AST, at the image surface's row.
        {"surface_sheet\ngto 8\nast\nexit_levels\n", "The aperture stop cannot be surface 8",
         " AST    "},
        {"rfs 9\n", "The reference surface cannot be surface 9", " AST    "},
        // Rays are aimed at the reference surface: it lies before the image surface, as the stop
        // does, on every way in (the sheet's choice and the command language's item too).
        {"rfs 8\n", "The reference surface cannot be surface 8: it is the image surface",
         " AST    "},
        {"gto 8\naperopt reference\n",
         "The reference surface cannot be surface 8: it is the image surface", " AST    "},
        {"gto 8\naperopt stop\n", "The aperture stop cannot be surface 8", " AST    "},
        {"rfs = 8\n", "The value 8 is not taken here: this item takes 0 to 7", " AST    "},
        {"ast 2\nrfs 6\nims 6\n",
         "The image surface cannot be 6: the reference surface, surface 6,", " AST  -341.48"},
        {"ast 2\nrfs 6\nimage_surface = 6\n",
         "The value 6 is not taken here: this item takes 7 to 12", " AST  -341.48"},
        {"LEN\nrfs 7\nEND 7\nEND\n",
         "The image surface cannot be 7: the reference surface, surface 7,", " AST    "},
        // The object surface, gone to or named, is no stop: refused with the reason, in a lens
        // block and in the sheet too.
        {"gto 0\nast\n",
         "The aperture stop cannot be surface 0, the object surface: it stays "
         "at surface 5",
         " AST    "},
        {"ast 0\n", "The aperture stop cannot be surface 0", " AST    "},
        {"LEN\ngto 0\nast\nEND\n", "The aperture stop cannot be surface 0", " AST    "},
        {"surface_sheet\ngto 0\nast\nexit_levels\n", "The aperture stop cannot be surface 0",
         " AST    "},
        {"ast 2\nrfs 6\nims 5\n",
         "The image surface cannot be 5: the reference surface, surface 6,", " AST  -341.48"},
        // The command language's lens items, as the commands.
        {"image_surface = 4\n", "The value 4 is not taken here: this item takes 6 to 12",
         " AST    "},
        {"ast = 8\n", "The value 8 is not taken here: this item takes 1 to 7", " AST    "},
        // The stop moved first, the lens may end before the old one.
        {"ast 3\nims 4\n", nullptr, " AST   -42.65"},
        {"ast 2\nims 6\n", nullptr, " AST  -341.48"},
        // The global coordinate surface stays inside the lens as the reference surface does,
        // typed and as the command language's item.
        {"gcs 9\n", "The global coordinate surface cannot be surface 9", " AST    "},
        {"gcs = 9\n", "The value 9 is not taken here: this item takes 0 to 8", " AST    "},
        {"ast 2\ngcs 6\nims 5\n",
         "The image surface cannot be 5: the global coordinate surface, surface 6,",
         " AST  -341.48"},
        {"ast 2\ngcs 6\nimage_surface = 5\n",
         "The value 5 is not taken here: this item takes 6 to 12", " AST  -341.48"},
        {"ast 2\ngcs 5\nims 5\n", nullptr, " AST  -341.48"},
    };
    std::vector<std::string> case_lines;
    for (const auto& c : cases) case_lines.push_back(c.lines);
    const std::vector<SavedRun> runs = run_and_reopen(case_lines);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const auto& c = cases[k];
        SCOPED_TRACE(c.lines);
        const SavedRun& run = runs[k];
        if (c.refusal != nullptr) {
            EXPECT_NE(run.shown.find(c.refusal), std::string::npos) << run.shown;
        } else {
            EXPECT_EQ(run.shown.find("cannot be"), std::string::npos) << run.shown;
        }
        const std::string first = tavo_test::shown_between(run.shown, "FIRST\n", "Lens file");
        const std::string again = tavo_test::shown_between(run.shown, "AGAIN\n", "END\n");
        ASSERT_NE(first.find("RADIUS DATA"), std::string::npos) << run.shown;
        EXPECT_NE(first.find(c.stop_line), std::string::npos) << first;
        // Saved and opened again, the lens lists as it did.
        EXPECT_EQ(first, again);
        if (c.refusal != nullptr) {
            EXPECT_NE(run.saved.find("END  8"), std::string::npos) << run.saved;
        }
    }
}

}  // namespace stop_inside_lens_console

namespace stop_inside_lens_console {

// A stop named on the surface that END then makes the image, in a lens file or a typed lens
// block: the lens is read on, the AST line is not taken and the stop stays where it was before
// it (a lens file's new lens: surface 1), and the user is told which line gave way.
TEST(StopInsideLensConsole, AStopLeftOnTheImageSurfaceStaysWhereItWasWithAWord) {
    std::string file = tavo_test::read_file(kTriplet);
    const std::size_t stop = file.find("AST \n");
    ASSERT_NE(stop, std::string::npos);
    file.erase(stop, 5);
    const std::size_t end = file.find("END  8");
    ASSERT_NE(end, std::string::npos);
    file.insert(end, "AST \n");
    const struct {
        const char* what;
        bool from_file;
        const char* lines;
        const char* said;
        const char* stop_listed;  // the stop's line in the radii listing
        const char* stop;
    } cases[] = {
        {"lens file", true, "",
         "AST 8 is not taken: the aperture stop must lie before the image surface, surface 8. "
         "The stop stays surface 1",
         " AST    37.400000", "STOP   1\n"},
        {"typed block", false, "LEN\n// the stop\n\nAST 8\nEND 8\n",
         "AST 8 is not taken: the aperture stop must lie before the image surface, surface 8. "
         "The stop stays surface 5",
         "  1     37.400000", "STOP   5\n"},
        {"typed block, stop past the end", false, "LEN\nAST 8\nEND 7\n",
         "AST 8 is not taken: the aperture stop must lie before the image surface, surface 7. "
         "The stop stays surface 5",
         "  1     37.400000", "STOP   5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        tree.write_file("stop8.len", file);
        const std::string opened = c.from_file ? (tree.base() / "stop8.len").string() : kTriplet;
        const tavo_test::TavoltRun run = tavo_test::run_tavolt(
            tree, "open . \"" + opened + "\" no\n" + c.lines +
                      "print \"FIRST\"\nlist_radii\nprint \"STOP\", ast\nexit\nNo\n");
        EXPECT_EQ(run.exit_code, 0) << run.shown;
        EXPECT_NE(run.shown.find(c.said), std::string::npos) << run.shown;
        EXPECT_EQ(run.shown.find("the stop is now surface 1"), std::string::npos) << run.shown;
        const std::string listed = tavo_test::shown_between(run.shown, "FIRST\n", "STOP");
        // The whole lens was read, the last element still there; surface 1 listed as the stop
        // or by its number.
        EXPECT_NE(listed.find(c.stop_listed), std::string::npos) << listed;
        EXPECT_NE(listed.find("  6    204.520000"), std::string::npos) << listed;
        EXPECT_NE(run.shown.find(c.stop), std::string::npos) << run.shown;
    }
}

}  // namespace stop_inside_lens_console

namespace stop_inside_lens_console {

// A global coordinate surface that a lens block or a lens file leaves past the image surface
// (the surfaces may come after it, so the line is taken where it stands) is put back where END
// finds it: on the last one the lines named inside the lens, else on the one the block began
// with, and the user is told, as for the reference surface.
TEST(StopInsideLensConsole, AGlobalSurfacePastTheImageIsPutBackAtTheEndWithAWord) {
    std::string file = tavo_test::read_file(kTriplet);
    const std::size_t end = file.find("END  8");
    ASSERT_NE(end, std::string::npos);
    file.insert(end, "GCS 10\n");
    const struct {
        const char* what;
        bool from_file;
        const char* lines;
        const char* said;
        const char* gcs;  // what print shows afterwards
    } cases[] = {
        {"lens file", true, "",
         "The global coordinate surface, surface 10, lies beyond the image surface, surface 8: "
         "the global coordinate surface stays surface 1",
         "GCS   1\n"},
        {"typed block", false, "LEN\nGCS 10\nEND\n",
         "The global coordinate surface, surface 10, lies beyond the image surface, surface 8: "
         "the global coordinate surface stays surface 1",
         "GCS   1\n"},
        // END 7 would cut the lens before the global coordinate surface: refused as IMS 7 is,
        // the block staying open for the END after it.
        {"typed block, one named inside", false, "LEN\nGCS 4\nGCS 8\nEND 7\nEND\n",
         "The image surface cannot be 7: the global coordinate surface, surface 8, would no "
         "longer lie inside the lens",
         "GCS   8\n"},
        {"typed block, named before its surface", false, "LEN NEW\nGCS 2\nNXT\nNXT\nNXT\nEND\n",
         nullptr, "GCS   2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        tree.write_file("gcs10.len", file);
        const std::string opened = c.from_file ? (tree.base() / "gcs10.len").string() : kTriplet;
        const tavo_test::TavoltRun run = tavo_test::run_tavolt(
            tree, "open . \"" + opened + "\" no\n" + c.lines + "print \"GCS\", gcs\nexit\nNo\n");
        EXPECT_EQ(run.exit_code, 0) << run.shown;
        if (c.said != nullptr) {
            EXPECT_NE(run.shown.find(c.said), std::string::npos) << run.shown;
        } else {
            EXPECT_EQ(run.shown.find("global coordinate surface"), std::string::npos) << run.shown;
        }
        EXPECT_NE(run.shown.find(c.gcs), std::string::npos) << run.shown;
    }
}

}  // namespace stop_inside_lens_console

namespace stop_inside_lens_console {

// A copy of the triplet edited outside the program (its header's sums no longer those of its
// lines) opens unchanged: leaving asks nothing until the lens is changed, and asks nothing once
// the change is undone. A stop line the reading could not take is named as any refused line is,
// and leaves the lens the file gives without it: no change either.
TEST(StopInsideLensConsole, ALensFileEditedByHandOpensUnchanged) {
    const std::string triplet = tavo_test::read_file(kTriplet);
    const std::size_t stop = triplet.find("AST \n");
    const std::size_t last = triplet.find("AP  11.6\nNXT  // SRF 8");
    const std::size_t end = triplet.find("END  8");
    ASSERT_NE(stop, std::string::npos);
    ASSERT_NE(last, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    std::string stop7 = triplet;
    stop7.insert(last + 9, "AST\n").erase(stop, 5);
    std::string two_stops = triplet;
    two_stops.insert(last + 9, "AST\n");
    std::string stop8 = triplet;
    stop8.insert(end, "AST\n").erase(stop, 5);
    std::string radius = triplet;
    radius.replace(radius.find("RD   37.4"), 9, "RD   37.5");
    const char kAsked[] = "The lens has changed since it was opened or saved. Save it?";
    const struct {
        const char* what;
        const std::string* file;
        const char* lines;
        int stop;
        bool asked;
    } cases[] = {
        {"stop moved to 7", &stop7, "", 7, false},
        {"two stop lines", &two_stops, "// nothing typed\n\n", 7, false},
        {"a radius edited", &radius, "", 5, false},
        {"changed", &stop7, "gto 1\nrd 40\n", 7, true},
        {"changed back", &stop7, "gto 1\nrd 40\nrd 37.4\n", 7, false},
        {"stop moved off the image", &stop8, "", 1, false},
        // Once saved, the file holds the change: going back to the lens as first read is a
        // change from the file as it now is.
        {"saved, then back as read", &stop7, "gto 1\nrd 40\nfile_save\nrd 37.4\n", 7, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        const std::filesystem::path lens = tree.write_file("edited.len", *c.file);
        const tavo_test::TavoltRun run =
            tavo_test::run_tavolt(tree, "open . \"" + lens.string() + "\" no\n" + c.lines +
                                            "print \"STOP\", ast\nexit\nNo\n");
        EXPECT_EQ(run.exit_code, 0) << run.shown;
        EXPECT_NE(run.shown.find("STOP   " + std::to_string(c.stop) + "\n"), std::string::npos)
            << run.shown;
        EXPECT_EQ(run.shown.find(kAsked) != std::string::npos, c.asked) << run.shown;
        // The stop left on the image is the file's AST line that is not taken, and it says so.
        EXPECT_EQ(run.shown.find("AST 8 is not taken") != std::string::npos, c.stop == 1)
            << run.shown;
        EXPECT_EQ(run.shown.find("Error at line") != std::string::npos, c.stop == 1) << run.shown;
        // Nothing was saved over the file but what the user saved.
        const bool saved = std::string(c.lines).find("file_save") != std::string::npos;
        EXPECT_EQ(tavo_test::read_file(lens) == *c.file, !saved);
    }
}

}  // namespace stop_inside_lens_console

namespace stop_inside_lens_console {

// A reference or global coordinate line that END finds past the image surface leaves the lens as
// it would be without the line: a reference that followed the stop still follows it (to where
// the stop was later moved), the user is told the surface it truly stays on, a lens file so read
// opens unchanged, and saved it holds no trace of the line.
TEST(StopInsideLensConsole, ALineRefusedAtTheEndLeavesTheLensAsWithoutIt) {
    const std::string triplet = tavo_test::read_file(kTriplet);
    const std::size_t first_aperture = triplet.find("AP  14.7\n");
    ASSERT_NE(first_aperture, std::string::npos);
    const auto on_surface_one = [&](const char* line) {
        return std::string(triplet).insert(first_aperture + 9, line);
    };
    const char kAsked[] = "The lens has changed since it was opened or saved. Save it?";
    const struct {
        const char* what;
        std::string file;   // opened when not empty, else the triplet
        const char* lines;  // typed after opening
        const char* said;
        const char* printed;  // what print shows afterwards
        const char* saved_without;
    } cases[] = {
        {"reference past the image in a file", on_surface_one("RFS 9\n"), "",
         "The reference surface, surface 9, lies beyond the image surface, surface 8: the "
         "reference surface stays surface 5",
         "SURFACES   5   1\n", "RFS"},
        {"two references past the image in a file", on_surface_one("RFS 9\nRFS 10\n"), "",
         "The reference surface, surface 10, lies beyond the image surface, surface 8: the "
         "reference surface stays surface 5",
         "SURFACES   5   1\n", "RFS"},
        {"global surface past the image in a file", on_surface_one("GCS 9\n"), "",
         "The global coordinate surface, surface 9, lies beyond the image surface, surface 8: "
         "the global coordinate surface stays surface 1",
         "SURFACES   5   1\n", "GCS"},
        {"reference past the image in a typed block", "",
         "LEN NEW\nRFS 9\nNXT\nNXT\nAST\nNXT\nEND\n",
         "The reference surface, surface 9, lies beyond the image surface, surface 3: the "
         "reference surface stays surface 2",
         "SURFACES   2   1\n", "RFS"},
        // Rays are aimed at the reference surface: on the image surface it is refused as past
        // it, in a file and in a block whose END makes its surface the image.
        {"reference on the image in a file", on_surface_one("RFS 8\n"), "",
         "The reference surface, surface 8, is the image surface, which rays are not aimed at: "
         "the reference surface stays surface 5",
         "SURFACES   5   1\n", "RFS"},
        {"reference left on the image by a deletion", "", "rfs 7\ndelete_surfaces 7 7\n",
         "The reference surface, surface 7, does not lie before the image surface, surface 7: "
         "the reference surface is now the aperture stop, surface 5",
         "SURFACES   5   1\n", "RFS"},
        {"reference on the surface END makes the image", "",
         "LEN NEW\nNXT\nNXT\nAST\nNXT\nRFS\nEND\n",
         "The reference surface, surface 3, is the image surface, which rays are not aimed at: "
         "the reference surface stays surface 2",
         "SURFACES   2   1\n", "RFS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        const std::string opened =
            c.file.empty() ? kTriplet : tree.write_file("edited.len", c.file).string();
        const std::string folder = (tree.base() / "out").string();
        std::filesystem::create_directories(folder);
        const std::string given = "open . \"" + opened + "\" no\n" + c.lines;
        const tavo_test::TavoltRun run =
            tavo_test::run_tavolt(tree, given + "print \"SURFACES\", rfs, gcs\nexit\nNo\n");
        EXPECT_EQ(run.exit_code, 0) << run.shown;
        const tavo_test::TavoltRun saving =
            tavo_test::run_tavolt(tree, given + "save_as \"" + folder + "\" \"kept\"\nexit\nNo\n");
        EXPECT_EQ(saving.exit_code, 0) << saving.shown;
        EXPECT_NE(run.shown.find(c.said), std::string::npos) << run.shown;
        EXPECT_NE(run.shown.find(c.printed), std::string::npos) << run.shown;
        // Read from a file, the lens is the file's: leaving asks nothing.
        if (!c.file.empty()) {
            EXPECT_EQ(run.shown.find(kAsked), std::string::npos) << run.shown;
        }
        const std::string saved = tavo_test::read_file(tree.base() / "out" / "kept.len");
        ASSERT_NE(saved.find("END"), std::string::npos) << saving.shown;
        EXPECT_EQ(saved.find(c.saved_without), std::string::npos) << saved;
    }
}

// An image surface a block names before the stop (END n, or IMS n ended by END; in a block, the
// sheet or a lens file's last line) gives way at END as IMS n typed alone does: the same words,
// and the lens keeps its stop and every surface.
TEST(StopInsideLensConsole, AnImageBeforeTheStopNamedInABlockIsRefusedAtTheEnd) {
    std::string file = tavo_test::read_file(kTriplet);
    const std::size_t end = file.find("END  8");
    ASSERT_NE(end, std::string::npos);
    file.replace(end, 6, "END  4");
    const char kSaid[] =
        "The image surface cannot be 4: the aperture stop, surface 5, would no longer lie inside "
        "the lens. Move the stop (AST) first";
    const struct {
        const char* what;
        bool from_file;
        const char* lines;
    } cases[] = {
        {"lens file", true, ""},
        {"END n", false, "LEN 0\nEND 4\n"},
        {"IMS in a block", false, "LEN 0\nims 4\nEND\n"},
        {"IMS past, then before", false, "LEN\nims 9\nims 4\nEND\n"},
        {"in the sheet", false, "surface_sheet\nEND 4\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        tree.write_file("end4.len", file);
        const std::string opened = c.from_file ? (tree.base() / "end4.len").string() : kTriplet;
        const tavo_test::TavoltRun run = tavo_test::run_tavolt(
            tree, "open . \"" + opened + "\" no\n" + c.lines +
                      "print \"STOP\", ast\nprint \"IMAGE\", image_surface\nexit\nNo\n");
        EXPECT_EQ(run.exit_code, 0) << run.shown;
        EXPECT_NE(run.shown.find(kSaid), std::string::npos) << run.shown;
        EXPECT_EQ(run.shown.find("the stop is now surface 1"), std::string::npos) << run.shown;
        EXPECT_NE(run.shown.find("STOP   5\n"), std::string::npos) << run.shown;
        const bool past = std::string(c.what).find("past") != std::string::npos;
        EXPECT_NE(run.shown.find(past ? "IMAGE   9\n" : "IMAGE   8\n"), std::string::npos)
            << run.shown;
    }
}

}  // namespace stop_inside_lens_console

namespace stop_inside_lens_console {

// An image surface named before the stop is refused at its own line wherever the line is given,
// with the words IMS typed alone gives: the lines after it go on at the surface they were at (a
// NXT after it does not land on a surface of the lens it would have cut), a lens file names the
// line, and an END that names its own image surface drops nothing without a word.
TEST(StopInsideLensConsole, AnImageBeforeTheStopIsRefusedAtItsLineOnEveryPath) {
    // The line in surface 6, and in the stop's own surface 5, the last the file's lens has
    // reached when the line comes (the stop on the image surface of a lens still growing).
    const std::string triplet = tavo_test::read_file(kTriplet);
    const auto with_ims4_after = [&triplet](const char* before, int* line) {
        std::string text = triplet;
        const std::size_t at = text.find(before);
        EXPECT_NE(at, std::string::npos) << before;
        const std::size_t after = at + std::strlen(before);
        text.insert(after, "IMS 4\n");
        *line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + after, '\n'));
        return text;
    };
    int sixth_line = 0;
    int fifth_line = 0;
    const std::string in_sixth = with_ims4_after("RD   204.52\n", &sixth_line);
    const std::string in_fifth = with_ims4_after("AST \n", &fifth_line);
    const char kSaid[] =
        "The image surface cannot be 4: the aperture stop, surface 5, would no longer lie inside "
        "the lens. Move the stop (AST) first";
    const struct {
        const char* what;
        const std::string* file;  // opened instead of the shipped lens, its IMS line's number
        int line;
        const char* lines;
        const char* seventh;  // surface 7 in the radii listing
    } cases[] = {
        {"typed", nullptr, 0, "gto 6\nims 4\nrd 99\n", "  6     99.000000"},
        {"in a block, then NXT", nullptr, 0, "LEN\ngto 6\nIMS 4\nNXT\nRD 99\nEND\n",
         "  7     99.000000"},
        {"in a block ended with its image", nullptr, 0, "LEN\nIMS 4\nEND 8\n", "  7    -37.050000"},
        {"in the surface sheet", nullptr, 0, "surface_sheet\ngto 6\nims 4\nexit_levels\n",
         "  7    -37.050000"},
        {"a lens file line", &in_sixth, sixth_line, "", "  7    -37.050000"},
        {"a lens file line at the stop's own surface", &in_fifth, fifth_line, "",
         "  7    -37.050000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        if (c.file != nullptr) tree.write_file("ims4.len", *c.file);
        const std::string opened =
            c.file != nullptr ? (tree.base() / "ims4.len").string() : kTriplet;
        const tavo_test::TavoltRun run = tavo_test::run_tavolt(
            tree, "open . \"" + opened + "\" no\n" + c.lines +
                      "print \"FIRST\"\nlist_radii\nprint \"STOP\", ast\nprint \"IMAGE\", "
                      "image_surface\nexit\nNo\n");
        EXPECT_EQ(run.exit_code, 0) << run.shown;
        const std::size_t said = run.shown.find(kSaid);
        ASSERT_NE(said, std::string::npos) << run.shown;
        // Said at the line, before the block's end closes it.
        const std::size_t end = run.shown.find("END            8");
        if (end != std::string::npos) {
            EXPECT_LT(said, end) << run.shown;
        }
        if (c.file != nullptr) {
            EXPECT_NE(run.shown.find("Error at line " + std::to_string(c.line) + ":\n  IMS 4\n"),
                      std::string::npos)
                << run.shown;
        }
        const std::string listed = tavo_test::shown_between(run.shown, "FIRST\n", "STOP");
        EXPECT_NE(listed.find(" AST       --          9.850000"), std::string::npos) << listed;
        EXPECT_NE(listed.find(c.seventh), std::string::npos) << listed;
        EXPECT_NE(run.shown.find("STOP   5\n"), std::string::npos) << run.shown;
        EXPECT_NE(run.shown.find("IMAGE   8\n"), std::string::npos) << run.shown;
    }
}

}  // namespace stop_inside_lens_console
