// The lens-entry state as a user meets it in the console: whatever was typed, read or left
// before, a lens typed afterwards lists and saves as it does after a fresh start. Each run types
// its own lines first, then the same probe: Output on shown, a radius changed at a named
// surface, the Cooke triplet typed as a block, a radius changed in it, the lens saved and listed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace lens_entry_console {

namespace fs = std::filesystem;

const std::string kCooke =
    "LEN NEW \"Cooke\"\nNXT\nSRF 21.48 2 N-SK16 10\nSRF -124.1 5.26 AIR 10\nAST\n"
    "SRF -19.1 1.25 N-F2 8\nRD 22\nTH 4.69\nAIR\nNXT\nSRF 328.9 2.25 N-SK16 10\n"
    "RD -16.7\nTH 43\nAIR\nPY 0\nNXT\nEND\n";

struct File {
    const char* name;  // below the data folder
    std::string text;
};

struct ProbeRun {
    std::string before;  // what the lines before the probe showed
    std::string probe;   // what the probe showed, the save's folder written as "@"
    std::string saved;   // the lens file the probe saved
};

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

// The lines typed, then the probe. "@" in the lines stands for the test's folder.
ProbeRun run_probe(std::string lines, const std::vector<File>& files = {}) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    for (const File& f : files) tree.write_file(fs::path("data") / f.name, f.text);
    const std::string folder = (tree.base() / "out").string();
    fs::create_directories(folder);
    replace_all(lines, "@", tree.base().string());
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(
        tree, lines + "print \"PROBE\"\nshow_setting Output_on\nrd 30 1\n" + kCooke +
                  "rd 22.5 4\nsave_as \"" + folder + "\" \"kept\"\nprint \"LISTING\"\nlen -1\n" +
                  "print \"PROBE END\"\nexit\n");
    EXPECT_EQ(run.exit_code, 0) << run.shown;
    const std::size_t at = run.shown.find("PROBE\n");
    ProbeRun out;
    out.before = run.shown.substr(0, at);
    out.probe = tavo_test::shown_between(run.shown, "PROBE\n", "PROBE END\n");
    replace_all(out.probe, folder, "@");
    out.saved = tavo_test::read_file(fs::path(folder) / "kept.len");
    return out;
}

const ProbeRun& fresh() {
    static const ProbeRun run = run_probe("");
    return run;
}

// The probe as a fresh start shows it, and the file it saves.
void expect_as_fresh(const ProbeRun& run) {
    ASSERT_NE(fresh().probe.find("RADIUS DATA"), std::string::npos) << fresh().probe;
    EXPECT_EQ(run.probe, fresh().probe);
    EXPECT_EQ(run.saved, fresh().saved);
}

// Reading a lens, by open, revert or import, leaves the output switch as it found it: lines that
// turned it off stay quiet until they turn it on again.
TEST(LensEntryConsole, ReadingALensLeavesTheOutputSwitchAsItWas) {
    const std::string seq =
        tavo_test::read_file(TAVO_FIXTURES_DIR "/foreign/triplet_fictitious.seq");
    ASSERT_FALSE(seq.empty());
    const struct {
        const char* lines;  // run with Output on off
        const char* read;   // what the reading said
    } cases[] = {
        {"open . \"c.len\" no\n", "c.len opened"},
        {"revert\nno\n", "c.len opened"},
        {"import_lens \"@/data/len/t.seq\"\nno\n", "imported from"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        const ProbeRun run = run_probe(
            std::string("open . \"c.len\" no\nrd 40 2\nset_setting Output_on Off\n") + c.lines +
                "show_setting Output_on\nlen -1\nprint \"QUIET\"\nset_setting Output_on On\n",
            {{"len/c.len", fresh().saved}, {"len/t.seq", seq}});
        EXPECT_NE(run.before.find(c.read), std::string::npos) << run.before;
        EXPECT_NE(run.before.find("Output on = Off\n"), std::string::npos) << run.before;
        EXPECT_EQ(run.before.find("RADIUS DATA"), std::string::npos) << run.before;
        expect_as_fresh(run);
    }
}

// A damaged lens file that ends inside a block it opened (the lens's own, or a section of
// operands or variables) is read as far as it goes; the block is ended there, as its END would
// end it, and the reading says so. The lines typed afterwards are no longer taken into it.
TEST(LensEntryConsole, AFileEndingInsideABlockHasTheBlockEndedAndSaysSo) {
    const std::string whole = fresh().saved;
    const std::size_t end = whole.find("END  7\n");
    const std::size_t surface_four = whole.find("NXT  // SRF 4");
    ASSERT_NE(end, std::string::npos) << whole;
    ASSERT_NE(surface_four, std::string::npos) << whole;
    const std::string lens_block = "(LEN NEW \"Cooke\" 49.58 7)";
    const struct {
        std::string text;
        std::string told;    // what the reading says
        const char* listed;  // a line of the lens as read
    } cases[] = {
        // The stop, named on the last surface read, is not taken: END keeps the new lens's.
        {whole.substr(0, surface_four),
         "line 2 " + lens_block + "; the block is ended there\nAST 3 is not taken",
         " IMS   -19.100000"},
        {whole.substr(0, end), "line 2 " + lens_block, " AST   -19.100000"},
        {whole + "OPE NEW\nO 1 \"OP1-50\" 1 \"focal length\"\n", "line 43 (OPE NEW)",
         "O 1    \"OP1-50\""},
        {whole + "VAR NEW\nV 1 1 0 CV\n", "line 43 (VAR NEW)", "V 1    1   -  CV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        const ProbeRun run =
            run_probe("open . \"damaged.len\" no\nprint \"READ\"\nlen -1\nOPE FULL\nVAR LIST\n",
                      {{"len/damaged.len", c.text}});
        EXPECT_NE(run.before.find("The lens file ends inside the block begun at " + c.told),
                  std::string::npos)
            << run.before;
        const std::size_t read = run.before.find("READ\n");
        ASSERT_NE(read, std::string::npos) << run.before;
        EXPECT_NE(run.before.find(c.listed, read), std::string::npos) << run.before;
        expect_as_fresh(run);
    }
}

// A block begun in a sheet ends with the sheet as END ends it: an image surface the block put on
// or before the stop gives way then, with the words IMS typed alone meets, and the stop stays.
TEST(LensEntryConsole, AnImageOnTheStopInASheetGivesWayWithAWord) {
    const struct {
        std::string lines;
        const char* refused;  // the image surface and the stop
    } cases[] = {
        {"open . \"c.len\" no\nsurface_sheet\nLEN\nims 3\nexit_levels\n",
         "The image surface cannot be 3: the aperture stop, surface 3,"},
        {"open . \"c.len\" no\nsurface_sheet\nLEN\nims 2\nexit_levels\n",
         "The image surface cannot be 2: the aperture stop, surface 3,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        const ProbeRun run =
            run_probe(c.lines + "print \"LEFT\"\nlen -1\n", {{"len/c.len", fresh().saved}});
        EXPECT_NE(run.before.find(c.refused), std::string::npos) << run.before;
        EXPECT_EQ(run.before.find("the stop is now surface 1"), std::string::npos) << run.before;
        const std::size_t left = run.before.find("LEFT\n");
        ASSERT_NE(left, std::string::npos) << run.before;
        EXPECT_NE(run.before.find(" AST   -19.100000", left), std::string::npos) << run.before;
        EXPECT_NE(run.before.find("\n  7 ", left), std::string::npos) << run.before;
        expect_as_fresh(run);
    }
}

// A LEN block is the user's to end: ended inside a sheet (by END, or by a lens that replaced its
// own), it stays ended when the sheet is left, however it is left; a block begun in a sheet ends
// with the sheet.
TEST(LensEntryConsole, ABlockEndedInASheetStaysEndedWhenTheSheetIsLeft) {
    const char* const cases[] = {
        "LEN\nsurface_sheet\nEND\nexit_levels\n",
        "LEN\nsurface_sheet\nwavelength_sheet\nEND\nexit_levels\n",
        "LEN\nsurface_sheet\nwavelength_sheet\nEND\nexit_levels 1\n",
        "LEN\nwavelength_sheet\nEND\nexit_levels 1\n",
        // The lens read in the sheet, as the lens typed after it, runs its lines as lens entry.
        "LEN\nsurface_sheet\nopen . \"c.len\" no\nexit_levels\n",
        "open . \"c.len\" no\nLEN\ngto 2\nsurface_sheet\nrevert\nexit_levels\n",
        "surface_sheet\nLEN\nopen . \"c.len\" no\nexit_levels\n",
        "LEN\ngto 2\nwavelength_sheet\nopen . \"c.len\" no\nexit_levels\n",
        "surface_sheet\nLEN\ngto 2\nexit_levels\n",
    };
    for (const char* lines : cases) {
        SCOPED_TRACE(lines);
        const ProbeRun run = run_probe(lines, {{"len/c.len", fresh().saved}});
        EXPECT_EQ(run.before.find("Error"), std::string::npos) << run.before;
        expect_as_fresh(run);
    }
}

// A procedure or a script entry that failed or was stopped midway never ran what it meant to
// switch back or end: the output switch goes back to what the typed line found, and a block the
// line began is ended as its END would end it, with a word. One that ends well leaves what it set.
TEST(LensEntryConsole, ALineCutShortGivesTheOutputSwitchBackAndEndsItsBlock) {
    const std::vector<File> files = {
        {"kpl/quiet.kpl",
         "procedure quiet_fails\n"
         "  body \"set_setting 20 0 0 0 0 0 \\\"\\\" 0;\"\n"
         "  body \"gto 99;\"\n"
         "  body \"set_setting 20 0 0 0 0 0 \\\"\\\" 1;\"\n"
         "procedure block_fails\n"
         "  body \"LEN; GTO 2; RD 61;\"\n"
         "  body \"gto 99;\"\n"
         "  body \"END;\"\n"
         "procedure quiet_asks\n"
         "  param v double\n"
         "  body \"set_setting 20 0 0 0 0 0 \\\"\\\" 0;\"\n"
         "  body \"LEN; GTO 2; prompt(v, \\\"Radius: \\\"); RD v; END;\"\n"
         "  body \"set_setting 20 0 0 0 0 0 \\\"\\\" 1;\"\n"
         "procedure quiet_ends\n"
         "  body \"set_setting 20 0 0 0 0 0 \\\"\\\" 0;\"\n"},
        {"scp/quiet.scp",
         "*fails\nset_setting Output_on Off\nLEN\nGTO 2\nRD 55\ngto 99\nEND\n"
         "set_setting Output_on On\n*ends\nset_setting Output_on Off\n"},
    };
    const struct {
        const char* lines;
        const char* output;  // Output on after them
        const char* ended;   // the block ended, or nullptr
    } cases[] = {
        {"quiet_fails\n", "On", nullptr},
        {"block_fails\n", "On", "(block_fails)"},
        {"script \"fails:quiet\"\n", "On", "(script \"fails:quiet\")"},
        // Stopped at a question the next line does not answer, as Escape stops it.
        {"quiet_asks\nprint \"not an answer\"\n", "On", "(quiet_asks)"},
        {"quiet_ends\n", "Off", nullptr},
        {"script \"ends:quiet\"\n", "Off", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        const ProbeRun run = run_probe(std::string("compile 1 100\n") + c.lines +
                                           "show_setting Output_on\nset_setting Output_on On\n",
                                       files);
        EXPECT_NE(run.before.find("Compile complete"), std::string::npos) << run.before;
        EXPECT_NE(run.before.find(std::string("Output on = ") + c.output + "\n"), std::string::npos)
            << run.before;
        const std::size_t told = run.before.find("The line stopped inside a block it began ");
        if (c.ended == nullptr) {
            EXPECT_EQ(told, std::string::npos) << run.before;
        } else {
            EXPECT_NE(run.before.find(std::string(c.ended) + "; the block is ended there", told),
                      std::string::npos)
                << run.before;
        }
        expect_as_fresh(run);
    }
}

// A script entry that begins a lens block and ends without its END leaves the block open, as a
// typed LEN does, and says so once the entry has run: the user typed no line that began it. An
// entry that ends its block, or runs inside a block begun before it, says nothing; one that
// fails has its block ended, with the word of a line cut short. The entry that ran it goes on in
// the block, up to its END.
TEST(LensEntryConsole, AScriptEntryEndingInsideItsBlockSaysTheBlockIsOpen) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    tree.write_file("data/scp/blk.scp",
                    "*opens\nLEN\nGTO 2\nRD 44\n*closes\nLEN\nGTO 2\nRD 45\nEND\n*inside\nGTO 2\n"
                    "RD 46\n*fails\nLEN\nGTO 2\nRD 47\ngto 99\nEND\n*nest\nscript \"opens:blk\"\n"
                    "print \"nest-after\"\n*nestown\nscript \"closes:blk\"\nLEN\nGTO 2\nRD 48\n"
                    "*nestend\nscript \"opens:blk\"\nprint \"nest-after\"\nEND\n"
                    "*nestmid\nscript \"opens:blk\" // c\nRD 49\nEND\nprint \"nest-after\"\n"
                    "*other\n");
    const std::string opened = "open . \"" TAVO_INSTALL_DIR "/public/len/cooke_triplet.len\" no\n";
    const std::string open_word = "ended inside a block it began; the block stays open";
    const struct {
        const char* lines;
        const char* said;  // once, or nullptr for no word of an open block
        const char* radius;
        const char* later;  // shown after the word: the rest of the entry that ran the one named
    } cases[] = {
        {"script \"opens:blk\"\nprint \"R\" rd[2]\nEND\n", "The script entry opens:blk ", "44",
         nullptr},
        {"script \"closes:blk\"\nprint \"R\" rd[2]\n", nullptr, "45", nullptr},
        {"LEN\nscript \"inside:blk\"\nEND\nprint \"R\" rd[2]\n", nullptr, "46", nullptr},
        {"script \"fails:blk\"\nprint \"R\" rd[2]\n", nullptr, "47", nullptr},
        {"script \"nest:blk\"\nprint \"R\" rd[2]\nEND\n", "The script entry opens:blk ", "44",
         "nest-after"},
        {"script \"nestown:blk\"\nprint \"R\" rd[2]\nEND\n", "The script entry nestown:blk ", "48",
         nullptr},
        // The lines after an entry that began a block are read in the block it left open: its
        // END, and a surface line, are the block's.
        {"script \"nestend:blk\"\nprint \"R\" rd[2]\n", "The script entry opens:blk ", "44",
         "END            8"},
        {"script \"nestmid:blk\"\nprint \"R\" rd[2]\n", "The script entry opens:blk ", "49",
         "nest-after"},
    };
    std::vector<std::string> case_lines;
    for (const auto& c : cases) case_lines.push_back(opened + c.lines);
    const std::vector<std::string> shown = tavo_test::shown_by_case(tree, "", case_lines);
    ASSERT_EQ(shown.size(), std::size(cases));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].lines);
        const std::string& s = shown[k];
        EXPECT_EQ(tavo_test::times_shown(s, open_word), cases[k].said != nullptr ? 1 : 0) << s;
        if (cases[k].said != nullptr) {
            const std::size_t word = s.find(std::string(cases[k].said) + open_word);
            EXPECT_NE(word, std::string::npos) << s;
            if (cases[k].later != nullptr) {
                EXPECT_NE(s.find(cases[k].later, word), std::string::npos) << s;
            }
        }
        EXPECT_NE(s.find(std::string("R   ") + cases[k].radius + ".000000"), std::string::npos)
            << s;
        EXPECT_EQ(s.find("Error while compiling"), std::string::npos) << s;
    }
    // The failing entry's block was ended as a line cut short ends it.
    const std::string& failed = shown[3];
    EXPECT_NE(failed.find("The line stopped inside a block it began (script \"fails:blk\")"),
              std::string::npos)
        << failed;
}

}  // namespace lens_entry_console

namespace lens_entry_console {

// A pickup line naming a later surface (PK 8 ... on surface 6 of the triplet) is taken typed, in
// a block and as a lens file's line, where the file has not yet read that surface: the three
// give the same lens, and each saved and opened again gives it back.
TEST(LensEntryConsole, APickupNamingALaterSurfaceReadsTheSameOnEveryPath) {
    const std::string triplet =
        tavo_test::read_file(TAVO_INSTALL_DIR "/public/len/cooke_triplet.len");
    const std::size_t sixth = triplet.find("RD   204.52\n");
    ASSERT_NE(sixth, std::string::npos);
    const std::string file = std::string(triplet).insert(sixth + 12, "PK 8 CV 1 0\n");
    const struct {
        const char* what;
        bool from_file;
        const char* lines;
    } cases[] = {
        {"typed", false, "gto 6\npk 8 cv 1 0\n"},
        {"in a block", false, "LEN\ngto 6\nPK 8 CV 1 0\nEND\n"},
        {"a lens file line", true, ""},
    };
    std::string first_listing;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        const std::string opened =
            c.from_file ? tree.write_file("pk8.len", file).string()
                        : std::string(TAVO_INSTALL_DIR "/public/len/cooke_triplet.len");
        const std::string folder = (tree.base() / "out").string();
        fs::create_directories(folder);
        const tavo_test::TavoltRun run = tavo_test::run_tavolt(
            tree, "open . \"" + opened + "\" no\n" + c.lines +
                      "print \"FIRST\"\nlist_pickups\nlen -1\nsave_as \"" + folder +
                      "\" \"kept\"\nopen \"" + folder +
                      "\" \"kept.len\" no\nprint \"AGAIN\"\nlist_pickups\nlen -1\n"
                      "print \"END\"\nexit\nNo\n");
        EXPECT_EQ(run.exit_code, 0) << run.shown;
        EXPECT_EQ(run.shown.find("Error"), std::string::npos) << run.shown;
        const std::string first = tavo_test::shown_between(run.shown, "FIRST\n", "Lens file");
        const std::string again = tavo_test::shown_between(run.shown, "AGAIN\n", "END\n");
        EXPECT_NE(first.find("  8     CV     1"), std::string::npos) << first;
        EXPECT_EQ(first, again);
        if (first_listing.empty()) {
            first_listing = first;
        } else {
            EXPECT_EQ(first, first_listing);
        }
    }
}

}  // namespace lens_entry_console
