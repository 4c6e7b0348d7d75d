// The surface spreadsheet in the console program: a new lens opens the sheet with the current
// cell on the beam radius, a typed number is that cell's value, a typed command runs at the
// surface of the cell's row, and the way the sheet is left decides whether the edits stay.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

std::string run_console(const std::string& lines) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    std::filesystem::create_directories(tree.data() / "len");
    return tavo_test::run_tavolt(tree, lines).shown;
}

TEST(SheetConsole, TypedLinesEditTheNewLensAndTheWayOutDecidesWhetherTheyStay) {
    struct Case {
        const char* leave;
        const char* values;  // beam radius, object distance, thickness of surface 1
    } cases[] = {
        {"exit_levels", "2.0;50.0;0.0;"},
        // Left as cancelled, the question answered OK: the new lens as the sheet found it
        // (object at infinity).
        {"exit_levels 1\nok", "1.0;1.0e+20;0.0;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leave);
        const std::string shown = run_console(std::string("new_lens t 0 2\n2\nTH 50\n") + c.leave +
                                              "\n0 + ebr\nth[0]\nth[1]\n");
        // The new lens looks at infinity: its first sheet shows the beam radius and field.
        const std::size_t first = shown.find("Beam radius (mm)      1.000000");
        ASSERT_NE(first, std::string::npos) << shown;
        // The typed number went to the beam-radius cell, and the sheet was written again.
        const std::size_t edited = shown.find("Beam radius (mm)      2.000000", first);
        ASSERT_NE(edited, std::string::npos) << shown;
        // TH ran at the object surface: the object now stands at 50, and the sheet shows its NA
        // (beam radius 2 at 50: sin(atan(2 / 50)) = 0.039968).
        const std::size_t finite = shown.find("Object NA     0.039968", edited);
        EXPECT_NE(finite, std::string::npos) << shown;
        EXPECT_NE(shown.find(" OBJ |   0.000000    |  50.000000", edited), std::string::npos)
            << shown;
        EXPECT_NE(shown.find("The surface spreadsheet is closed"), std::string::npos);
        EXPECT_EQ(tavo_test::values_shown_after(shown, "The surface spreadsheet is closed"),
                  c.values)
            << shown;
        EXPECT_EQ(shown.find("Error"), std::string::npos) << shown;
    }
}

// END with a comment after it is END: in a sheet it leaves the sheet (the surface sheet reads it
// as lens entry and stays), or ends the lens block open in it, and shows what END alone shows
// there; a word that only begins with END is no way out.
TEST(SheetConsole, EndWithACommentIsEnd) {
    const std::string lens = TAVO_INSTALL_DIR "/public/len/cooke_triplet.len";
    // {E} stands for the END line.
    const struct {
        const char* lines;
        int closed;  // times the surface sheet says it is closed
    } ways[] = {
        {"surface_sheet\n{E}\ngto 2\nrd 40\nexit_levels\n", 1},
        {"LEN\nsurface_sheet\n{E}\nprint \"after the block\"\n{E}\nrd[2]\nexit_levels\n", 1},
        {"gto 2\nspecialspr 1\n{E}\nrd 40\n", 0},
    };
    // END alone first, the others after it.
    const char* const ends[] = {"END",  "END // c",  "end /* c */", "  End//c", "END /* a */ // b",
                                "END;", "END ; // c"};
    std::vector<std::string> case_lines;
    for (const auto& way : ways) {
        for (const char* end : ends) {
            std::string lines = way.lines;
            for (std::size_t at = lines.find("{E}"); at != std::string::npos;
                 at = lines.find("{E}")) {
                lines.replace(at, 3, end);
            }
            case_lines.push_back("open . \"" + lens + "\" no\n" + lines);
        }
    }
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::vector<std::string> shown = tavo_test::shown_by_case(tree, "", case_lines);
    const std::size_t per_way = std::size(ends);
    ASSERT_EQ(shown.size(), std::size(ways) * per_way);
    for (std::size_t w = 0; w < std::size(ways); ++w) {
        const std::string& alone = shown[w * per_way];
        EXPECT_EQ(alone.find("Error"), std::string::npos) << alone;
        EXPECT_EQ(tavo_test::times_shown(alone, "The surface spreadsheet is closed"),
                  ways[w].closed)
            << alone;
        for (std::size_t e = 1; e < per_way; ++e) {
            SCOPED_TRACE(std::string(ways[w].lines) + " with " + ends[e]);
            EXPECT_EQ(shown[w * per_way + e], alone);
        }
    }
    // A word that runs on from END is a name of its own.
    const std::vector<std::string> other = tavo_test::shown_by_case(
        tree, "", {"open . \"" + lens + "\" no\nsurface_sheet\nENDX // c\nprint \"open\"\n"});
    ASSERT_EQ(other.size(), 1u);
    EXPECT_NE(other[0].find("Unknown name endx"), std::string::npos) << other[0];
    EXPECT_EQ(other[0].find("is closed"), std::string::npos) << other[0];
}

// END given a number, or followed by statements, is END on every way in: in the surface sheet
// with no block open it does what the same line does ending a block typed outside one, typed in
// the sheet or run there as a line of a script entry, the number naming the image surface and the
// statements after it running once; the sheet stays open, as after IMS, until it is left.
// Refused, nothing after it on the line runs.
TEST(SheetConsole, EndWithANumberOrStatementsAfterItEndsASheetAsItEndsABlock) {
    const std::string lens = TAVO_INSTALL_DIR "/public/len/cooke_triplet.len";
    const struct {
        const char* end;
        bool refused;
    } ends[] = {
        {"END ; print 505", false},
        {"END 8 // c", false},
        {"end 7;print 505", false},
        {"END 6 /* c */ ; print 505 ; print 404", false},
        // The comment takes the rest of the line with it.
        {"END 7 // c ; print 505", false},
        {"END 99 ; print 505", true},
    };
    // The block typed first; {E} stands for the END line, {S} for a script entry holding it.
    const char* const ways[] = {"LEN\n{E}\nprint 303\n", "surface_sheet\n{E}\nprint 303\n",
                                "surface_sheet\nscript \"{S}:ends\"\nprint 303\n"};
    const char* const closers[] = {"END\n", "exit_levels\n", "exit_levels\n"};
    constexpr std::size_t kWays = std::size(ways);
    std::string entries;
    std::vector<std::string> case_lines;
    for (std::size_t e = 0; e < std::size(ends); ++e) {
        const std::string entry = "e" + std::to_string(e);
        entries += "*" + entry + "\n" + ends[e].end + "\n";
        for (std::size_t w = 0; w < kWays; ++w) {
            std::string lines = ways[w];
            if (const std::size_t at = lines.find("{E}"); at != std::string::npos) {
                lines.replace(at, 3, ends[e].end);
            } else {
                lines.replace(lines.find("{S}"), 3, entry);
            }
            if (ends[e].refused || w > 0) lines += closers[w];
            case_lines.push_back("open . \"" + lens + "\" no\n" + lines + "list_radii\n");
        }
    }
    // END on every way out of a level with no block open leaves the lens as the same change typed
    // outside: the image surface it names keeps its glass (as IMS leaves it), and a change made
    // before it on its line or in its script is kept, nothing asked.
    const struct {
        const char* lines;
        const char* typed;  // the same change typed outside any level
    } kept[] = {
        {"surface_sheet\nEND 6\n", "ims 6\n"},
        {"wavelength_sheet\nEND 6\n", "ims 6\n"},
        {"special_data_sheet 2 3\nEND 6\n", "ims 6\n"},
        {"tolerance_sheet\nEND 6\n", "ims 6\n"},
        {"element_sheet 1\nEND 6\n", "ims 6\n"},
        {"surface_sheet\nscript \"six:ends\"\n", "ims 6\n"},
        {"surface_sheet\nif (1) { END 6 }\n", "ims 6\n"},
        {"surface_sheet\ngto 2\nrd 63 ; END\n", "gto 2\nrd 63\n"},
        {"surface_sheet\ngto 2\nif (1) { rd 63 ; END 6 }\n", "gto 2\nrd 63\nims 6\n"},
        {"surface_sheet\ngto 2\nscript \"kept:ends\"\n", "gto 2\nrd 63\n"},
        // Levels that read no lens entry of their own.
        {"spot_settings\nscript \"six:ends\"\n", "ims 6\n"},
        {"gaussian_beam\nscript \"six:ends\"\n", "ims 6\n"},
        {"script \"spot:ends\"\n", "ims 6\n"},
    };
    entries += "*six\nEND 6\n*kept\nrd 63\nEND\n*spot\nspot_settings\nEND 6\n";
    // The surface sheet, which END leaves open, is left after the listing.
    const auto left = [](const std::string& lines) {
        return lines.find("surface_sheet") != std::string::npos ? "exit_levels\n" : "";
    };
    for (const auto& k : kept) {
        for (const char* lines : {k.lines, k.typed}) {
            case_lines.push_back("open . \"" + lens + "\" no\n" + lines + "ims 8\nlist_radii\n" +
                                 left(lines));
        }
    }
    // A refused END n in a script entry is refused as typed, the lines before it taken: what it
    // ends is known only once it has run. The entry stops at the refused line, as it stops at
    // every refused line, and leaves the block ended with a word or the sheet open.
    const struct {
        const char* lines;
        const char* typed;
    } refused_in_entry[] = {
        {"surface_sheet\nscript \"refused:ends\"\nexit_levels\n",
         "surface_sheet\nrd 52\nEND 99\nEND\nexit_levels\n"},
        {"script \"block:ends\"\n", "LEN\nrd 52\nEND 99\nEND\n"},
    };
    entries += "*refused\nrd 52\nEND 99\nEND\n*block\nLEN\nrd 52\nEND 99\nEND\n";
    for (const auto& r : refused_in_entry) {
        for (const char* lines : {r.lines, r.typed}) {
            case_lines.push_back("open . \"" + lens + "\" no\n" + lines + "list_radii\n");
        }
    }
    // What follows END in the surface sheet runs in the sheet, in a script entry as typed: the
    // rest of its line and the entry's lines after it; the sheet is left after them.
    const struct {
        const char* before;  // typed before the entry
        const char* entry;
    } after_end[] = {
        {"surface_sheet\n", "END ; print 505\nprint 606\n"},
        {"surface_sheet\n", "END 6 // c\nprint 606\nprint 707\n"},
        {"surface_sheet\n", "LEN\nEND ; print 505\nEND ; print 606\nprint 707\n"},
        {"", "surface_sheet\nEND 6 ; print 505\nprint 606\n"},
        {"", "print 101\nsurface_sheet\ngto 2\nrd 63\nEND\n"},
    };
    for (std::size_t a = 0; a < std::size(after_end); ++a) {
        const std::string entry = "after" + std::to_string(a);
        entries += "*" + entry + "\n" + after_end[a].entry;
        for (const std::string& lines :
             {"script \"" + entry + ":ends\"\n", std::string(after_end[a].entry)}) {
            case_lines.push_back("open . \"" + lens + "\" no\n" + after_end[a].before + lines +
                                 "print 303\nlist_radii\nexit_levels\n");
        }
    }
    // END as a line of a script entry leaves every level as END typed there does, whether the
    // level was open before the entry or the entry opened it: the rest of its line and of the
    // entry run after it, and the END typed next finds no level left. The operand and variable
    // sheets read END as their own, the others with no block open as the lens END. (The surface
    // sheet reads END as lens entry and stays.)
    const char* const levels[] = {"wavelength_sheet",
                                  "special_data_sheet 2 12",
                                  "element_sheet 1",
                                  "slider_design",
                                  "tolerance_sheet",
                                  "element_defaults_sheet",
                                  "element_tolerance_sheet",
                                  "paraxial_window",
                                  "open_aux_sheet",
                                  "spot_settings",
                                  "gaussian_beam",
                                  "ose",
                                  "vse"};
    constexpr char kLeaving[] = "END ; print 505\nprint 606\n";
    entries += std::string("*leave\n") + kLeaving;
    for (std::size_t l = 0; l < std::size(levels); ++l) {
        const std::string level = std::string(levels[l]) + "\n";
        const std::string entry = "opens" + std::to_string(l);
        entries += "*" + entry + "\n" + level + kLeaving;
        for (const std::string& lines : {level + kLeaving, level + "script \"leave:ends\"\n",
                                         "script \"" + entry + ":ends\"\n"}) {
            case_lines.push_back("open . \"" + lens + "\" no\n" + lines +
                                 "print 303\nEND\nlist_radii\n");
        }
    }
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    tree.write_file("data/scp/ends.scp", entries);
    const std::vector<std::string> shown = tavo_test::shown_by_case(tree, "", case_lines);
    ASSERT_EQ(shown.size(), std::size(ends) * kWays + 2 * std::size(kept) +
                                2 * std::size(refused_in_entry) + 2 * std::size(after_end) +
                                3 * std::size(levels));
    // The numbers printed, in order, and the lens listed at the end.
    const auto printed = [](const std::string& text) {
        std::string numbers;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            const std::size_t first = line.find_first_not_of(' ');
            if (first != std::string::npos &&
                line.find_first_not_of("0123456789", first) == std::string::npos) {
                numbers += line.substr(first) + ";";
            }
        }
        return numbers;
    };
    // The listing alone: a surface sheet still open after it writes itself again, and says so
    // when it is left.
    const auto listed = [](const std::string& text) {
        const std::size_t at = text.rfind("RADIUS DATA");
        if (at == std::string::npos) return std::string("(no listing)");
        std::size_t end = text.find("\nThe surface spreadsheet is closed", at);
        if (const std::size_t sheet = text.find(" | Groups:", at); sheet < end) {
            end = text.rfind('\n', sheet);
        }
        std::string listing = text.substr(at, end == std::string::npos ? end : end - at);
        while (!listing.empty() && (listing.back() == '\n' || listing.back() == ' ')) {
            listing.pop_back();
        }
        return listing;
    };
    for (std::size_t e = 0; e < std::size(ends); ++e) {
        const std::string& block = shown[e * kWays];
        for (std::size_t w = 1; w < kWays; ++w) {
            SCOPED_TRACE(std::string(ends[e].end) + " in " + ways[w]);
            const std::string& sheet = shown[e * kWays + w];
            EXPECT_EQ(printed(sheet), printed(block)) << block << sheet;
            EXPECT_EQ(listed(sheet), listed(block));
            const std::size_t closed = sheet.find("The surface spreadsheet is closed");
            ASSERT_NE(closed, std::string::npos) << sheet;
            if (ends[e].refused) {
                EXPECT_EQ(printed(block), "303;") << block;
                for (const std::string& s : {block, sheet}) {
                    EXPECT_NE(s.find("The image surface 99 is outside 1..12"), std::string::npos)
                        << s;
                }
            } else {
                EXPECT_EQ(block.find("Error"), std::string::npos) << block;
                EXPECT_EQ(sheet.find("Error"), std::string::npos) << sheet;
                if (printed(block).starts_with("505;")) {
                    EXPECT_LT(sheet.find("\n505\n"), closed) << sheet;
                }
            }
            // Still open when the next line runs.
            EXPECT_LT(sheet.find("\n303\n"), closed) << sheet;
        }
    }
    // The image surface each number names, and the statements that ran.
    EXPECT_EQ(printed(shown[0]), "505;303;");
    EXPECT_NE(listed(shown[2 * kWays]).find(" IMS   -37.050000"), std::string::npos)
        << shown[2 * kWays];
    EXPECT_EQ(printed(shown[3 * kWays]), "505;404;303;");
    EXPECT_EQ(printed(shown[4 * kWays]), "303;");
    for (std::size_t k = 0; k < std::size(kept); ++k) {
        SCOPED_TRACE(kept[k].lines);
        const std::string& in_level = shown[std::size(ends) * kWays + 2 * k];
        const std::string& typed = shown[std::size(ends) * kWays + 2 * k + 1];
        EXPECT_NE(listed(typed).find("N-SK4"), std::string::npos) << typed;
        EXPECT_EQ(listed(in_level), listed(typed)) << in_level;
        for (const char* never : {"takes no glass", "differs from the copy", "Error"}) {
            EXPECT_EQ(in_level.find(never), std::string::npos) << in_level;
        }
    }
    // The numbers printed and the sheet's closing, in order.
    const auto in_order = [](const std::string& text) {
        std::string order;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            const std::size_t first = line.find_first_not_of(' ');
            if (line.find("The surface spreadsheet is closed") != std::string::npos) {
                order += "closed;";
            } else if (first != std::string::npos &&
                       line.find_first_not_of("0123456789", first) == std::string::npos) {
                order += line.substr(first) + ";";
            }
        }
        return order;
    };
    const std::size_t after_at =
        std::size(ends) * kWays + 2 * std::size(kept) + 2 * std::size(refused_in_entry);
    for (std::size_t a = 0; a < std::size(after_end); ++a) {
        SCOPED_TRACE(after_end[a].entry);
        const std::string& in_entry = shown[after_at + 2 * a];
        const std::string& typed = shown[after_at + 2 * a + 1];
        EXPECT_EQ(in_order(in_entry), in_order(typed)) << in_entry << typed;
        EXPECT_NE(in_order(typed).find("closed;"), std::string::npos) << typed;
        EXPECT_EQ(listed(in_entry), listed(typed));
        EXPECT_EQ(in_entry.find("Error"), std::string::npos) << in_entry;
    }
    for (std::size_t r = 0; r < std::size(refused_in_entry); ++r) {
        SCOPED_TRACE(refused_in_entry[r].lines);
        const std::size_t at = std::size(ends) * kWays + 2 * std::size(kept) + 2 * r;
        const std::string& in_entry = shown[at];
        const std::string& typed = shown[at + 1];
        EXPECT_NE(listed(typed).find("52.000000"), std::string::npos) << typed;
        EXPECT_EQ(listed(in_entry), listed(typed)) << in_entry;
        EXPECT_NE(in_entry.find("The image surface 99 is outside 1..12"), std::string::npos)
            << in_entry;
        EXPECT_EQ(in_entry.find("Unknown name"), std::string::npos) << in_entry;
    }
    const std::size_t levels_at = shown.size() - 3 * std::size(levels);
    for (std::size_t l = 0; l < std::size(levels); ++l) {
        const std::string& typed = shown[levels_at + 3 * l];
        EXPECT_EQ(printed(typed), "505;606;303;") << typed;
        for (std::size_t w = 0; w < 3; ++w) {
            SCOPED_TRACE(std::string(levels[l]) + (w == 0   ? " typed"
                                                   : w == 1 ? " then the entry"
                                                            : " in the entry"));
            const std::string& s = shown[levels_at + 3 * l + w];
            EXPECT_EQ(printed(s), printed(typed)) << s;
            EXPECT_EQ(listed(s), listed(typed));
            // Only the END typed after the level is gone is refused.
            EXPECT_EQ(tavo_test::times_shown(s, "Unknown name end"), 1) << s;
            EXPECT_EQ(tavo_test::times_shown(s, "Error"), 1) << s;
        }
    }
}

}  // namespace
