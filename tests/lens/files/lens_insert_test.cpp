// Inserting a lens file into the lens with insert_file, and the surface text the spreadsheet
// copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "lens/lens_data.h"
#include "lens/lens_insert.h"
#include "runtime/messages.h"
#include "tests/entry/entry_fixture.h"

namespace {

namespace fs = std::filesystem;
using entry_test::Entry;

class Insert : public Entry {
protected:
    void SetUp() override {
        Entry::SetUp();
        // Five surfaces: radii 10, 20, 30, 40 on surfaces 1..4, the image on 5.
        run_all({"LEN NEW \"Host\"", "EBR 4", "ANG 3", "WV 0.55 0.6", "WW 1 0.5", "NXT", "RD 10",
                 "TH 1", "NXT", "RD 20", "TH 2", "NXT", "RD 30", "TH 3", "NXT", "RD 40", "TH 4",
                 "NXT", "END"});
        folder_ = run_.tree.base() / "insert";
        fs::create_directories(folder_);
    }
    std::string write(const std::vector<std::string>& lines) const {
        const fs::path file = folder_ / "part.len";
        std::ofstream out(file);
        for (const std::string& line : lines) out << line << "\n";
        return file.string();
    }
    static double radius(int n) {
        return surface(n).curvature != 0 ? 1.0 / surface(n).curvature : 0;
    }

    fs::path folder_;
};

// A part as the writer saves it: image surface 4, three surfaces of radii 100, 200, 300 with
// lens-level lines that must not reach the host.
const std::vector<std::string> kPart = {"// TAVO 5.40 0 0 0",
                                        "LEN NEW \"Part\" 50 4",
                                        "EBR  9.0",
                                        "ANG  20.0",
                                        "tem 30",
                                        "DES \"Other\"",
                                        "WV 0.4 0.5 0.7",
                                        "WW 1 1 1",
                                        "// SRF 0",
                                        "AIR ",
                                        "TH  1e+20",
                                        "NXT  // SRF 1",
                                        "RD   100.0",
                                        "TH   5.0",
                                        "GLA N-BK7",
                                        "NXT  // SRF 2",
                                        "RD   200.0",
                                        "TH   6.0",
                                        "NXT  // SRF 3",
                                        "RD   300.0",
                                        "TH   7.0",
                                        "AST ",
                                        "NXT  // SRF 4",
                                        "AIR ",
                                        "END  4",
                                        "LEN",
                                        "DLNF 1",
                                        "END"};

TEST_F(Insert, AFourSurfaceFileBeforeSurfaceTwoGivesImageEight) {
    const LensData before = lens_data();
    const std::string file = write(kPart);
    ASSERT_EQ(run("insert_file . " + file + " 2"), 0) << error_text();
    EXPECT_EQ(lens_data().image_surface, 8);
    const double expected[] = {10, 100, 200, 300, 20, 30, 40};
    for (int n = 1; n <= 7; ++n) EXPECT_DOUBLE_EQ(radius(n), expected[n - 1]) << n;
    EXPECT_EQ(surface(2).thickness, 5.0);
    EXPECT_EQ(surface(4).thickness, 7.0);
    // The part's general data, wavelengths and stop stay out.
    EXPECT_EQ(lens_data().entrance_beam_radius, before.entrance_beam_radius);
    EXPECT_EQ(lens_data().field_angle, before.field_angle);
    EXPECT_EQ(lens_data().temperature, 20.0);
    EXPECT_STREQ(lens_data().title, before.title);
    ASSERT_EQ(lens_data().wavelength_count, 2);
    EXPECT_EQ(lens_data().wavelengths[0].wavelength, 0.55);
    EXPECT_EQ(lens_data().wavelengths[1].weight, 0.5);
    EXPECT_EQ(lens_data().aperture_stop, before.aperture_stop);
}

TEST_F(Insert, AFailingLineInsertsNothingAndReportsIt) {
    std::vector<std::string> part = kPart;
    // Surface 2 of the part fails on a line no lens data may hold.
    part.insert(part.begin() + 17, "exit");
    const std::string file = write(part);
    ASSERT_EQ(run("gto 4"), 0);
    take_output();
    EXPECT_NE(run("insert_file . " + file + " 2"), 0);
    // The user is still at the surface they were at, not where the reading stopped.
    EXPECT_EQ(lens_data().current_surface, 4);
    // Surface 1 of the part had gone in: it goes again, and the lens is the one it was. The
    // line is named by its number in the file, as opening the file names it.
    const std::string shown = take_output();
    EXPECT_NE(shown.find("Error at line 18:\n  exit\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Nothing of " + file + " is inserted"), std::string::npos);
    EXPECT_EQ(lens_data().image_surface, 5);
    const double expected[] = {10, 20, 30, 40};
    for (int n = 1; n <= 4; ++n) EXPECT_DOUBLE_EQ(radius(n), expected[n - 1]) << n;
    ASSERT_EQ(lens_data().wavelength_count, 2);
    EXPECT_EQ(lens_data().wavelengths[0].wavelength, 0.55);

    struct Case {
        std::vector<std::string> lines;
        int target;
        const char* error;
        std::string named;  // the failed line as the output names it; empty for the lens's place
    };
    std::vector<std::string> refused;  // errors composed below, which cases point into
    const std::string long_line = "RD " + std::string(300, '1');
    std::vector<Case> cases = {
        {{"// TAVO 5.40 0 0 0", "LEN NEW \"No count\"", "NXT", "END"},
         2,
         "The lens file's LEN NEW line gives no image surface",
         "Error at line 2:\n  LEN NEW \"No count\"\n"},
        {{"// TAVO 5.40 0 0 0", "LEN NEW \"Big\" 0 11", "NXT", "END"},
         2,
         "The lens has reached the surface limit 12",
         "Error at line 2:\n  LEN NEW \"Big\" 0 11\n"},
        {{"// TAVO 5.40 0 0 0", "LEN NEW \"Long\" 0 3", "NXT", "TH 2", "NXT", long_line, "END"},
         2,
         nullptr,
         "Error at line 6:\n  RD 111"},
        {kPart, 9, "A lens file cannot be inserted before surface 9: the lens has surfaces 1 to 5",
         ""},
        // The image surface the LEN NEW line gives, and the surface a GTO line steps to, are
        // read as the language reads them: a fraction or a number it cannot hold refuses the
        // line as opening the file refuses it, a hexadecimal number is its value.
        {{"// TAVO 5.40 0 0 0", "LEN NEW \"o\" 10 3.5", "NXT", "END"},
         2,
         "A whole number is needed here",
         "Error at line 2:\n  LEN NEW \"o\" 10 3.5\n"},
        {{"// TAVO 5.40 0 0 0", "LEN NEW \"o\" 10 1e+", "NXT", "END"},
         2,
         "Invalid number 1e+",
         "Error at line 2:\n  LEN NEW \"o\" 10 1e+\n"},
        {{"// TAVO 5.40 0 0 0", "LEN NEW \"o\" 10 0xB", "NXT", "END"},
         2,
         "The lens has reached the surface limit 12",
         "Error at line 2:\n  LEN NEW \"o\" 10 0xB\n"},
        {{"// TAVO 5.40 0 0 0", "LEN NEW \"o\" 10 3", "GTO  1", "TH 2", "GTO 2.5", "TH 3", "END"},
         2,
         "A whole number is needed here",
         "Error at line 5:\n  GTO 2.5\n"},
        // The file's END is refused by the file's own stop, as opening it refuses it, also when
        // it falls inside a group and the image would move on to the stop; the statements after
        // it do not run.
        {{"// TAVO 5.40 0 0 0", "LEN NEW \"o\" 10 5", "NXT", "TH 1", "NXT", "TH 2", "NXT", "AST",
          "NXT", "END 2 ; GTO 1 ; TH 6"},
         2,
         "The image surface cannot be 2: the aperture stop, surface 3, would no longer lie inside "
         "the lens. Move the stop (AST) first",
         "Error at line 10:\n  END 2 ; GTO 1 ; TH 6\n"},
        {{"// TAVO 5.40 0 0 0", "LEN NEW \"o\" 10 5", "NXT", "NXT", "LMO ELE", "RD 50", "NXT",
          "RD -50", "LME", "NXT", "AST", "NXT", "END 2"},
         2,
         "The image surface cannot be 4: the aperture stop, surface 4, would no longer lie inside "
         "the lens. Move the stop (AST) first",
         "Error at line 13:\n  END 2\n"},
    };
    // A line of the file's lens that would choose a surface of the lens it goes into, in any of
    // its statements, is refused and named: the file's own steps alone choose its surfaces.
    const std::string not_run =
        " is not run in a lens file inserted into the lens: the file's own NXT, GTO and SRF lines "
        "decide which of its surfaces go in and where its data go, and the lens keeps its own "
        "surfaces";
    const std::pair<const char*, const char*> choosing[] = {
        {"DEL 5", "del"},
        {"DEL 1", "del"},
        {"INS 1", "ins"},
        {"IMS 3", "ims"},
        {"TH 2 ; DEL 1", "del"},
        {"delete_surfaces 1 2", "delete_surfaces"},
        {"insert_surface 1", "insert_surface"},
    };
    refused.reserve(std::size(choosing));
    for (const auto& [line, name] : choosing) {
        std::vector<std::string> part = kPart;
        part.insert(part.begin() + 16, line);
        refused.push_back(name + not_run);
        cases.push_back(
            {part, 2, refused.back().c_str(), "Error at line 17:\n  " + std::string(line) + "\n"});
    }
    // The END line is refused as opening the file refuses it, by the number the language reads
    // in either form: not the digits before a hexadecimal mark.
    const std::pair<const char*, const char*> ends[] = {
        {"END  99", "The image surface 99 is outside 1..12"},
        {"END -0x10", "The image surface -16 is outside 1..12"},
        {"END(-0x1)", "The image surface -1 is outside 1..12"},
        {"END -0x80000000", "The image surface -2147483648 is outside 1..12"},
        {"END 0x10", "The image surface 16 is outside 1..12"},
        {"END  0xg", nullptr},
        {"END 3.5", "A whole number is needed here"},
        {"END 1e+", nullptr},
    };
    for (const auto& [end, error] : ends) {
        cases.push_back({{"// TAVO 5.40 0 0 0", "LEN NEW \"End\" 0 3", "NXT", "TH 2", "NXT", end},
                         2,
                         error,
                         "Error at line 6:\n  " + std::string(end) + "\n"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named.empty() ? c.lines.back() : c.named);
        EXPECT_NE(run("insert_file . " + write(c.lines) + " " + std::to_string(c.target)), 0);
        if (c.error != nullptr) EXPECT_EQ(error_text(), c.error);
        const std::string said = take_output();
        // Nothing went in, so nothing of it is said to have changed.
        EXPECT_EQ(said.find("is not kept"), std::string::npos) << said;
        if (!c.named.empty()) {
            EXPECT_NE(said.find(c.named), std::string::npos) << said;
        } else {
            EXPECT_EQ(said.find("Error at line"), std::string::npos) << said;
        }
        EXPECT_EQ(lens_data().image_surface, 5);
        EXPECT_EQ(lens_data().current_surface, 4);
        for (int n = 1; n <= 4; ++n) EXPECT_DOUBLE_EQ(radius(n), expected[n - 1]) << n;
    }
}

// A LEN NEW line whose image surface is written in hexadecimal gives that surface, and a GTO
// line that names surface 1 so begins the surfaces inserted.
TEST_F(Insert, HexadecimalNumbersOfTheFileAreTheirValues) {
    const std::string file = write({"// TAVO 5.40 0 0 0", "LEN NEW \"Hex\" 50 0x3", "GTO 0x1",
                                    "RD 100", "TH 5", "NXT", "RD 200", "TH 6", "NXT", "END 0x3"});
    ASSERT_EQ(run("insert_file . " + file + " 2"), 0) << error_text();
    EXPECT_EQ(lens_data().image_surface, 7);
    const double expected[] = {10, 100, 200, 20, 30, 40};
    for (int n = 1; n <= 6; ++n) EXPECT_DOUBLE_EQ(radius(n), expected[n - 1]) << n;
}

// A file written by hand is inserted as opening it gives it: a GTO line goes to the surface it
// names, adding none when the file reached it before, and the image surface is the one END
// names, not the surface the lines reached last; an END that names a surface inside a group ends
// the lens at the first surface after it in no group. A line's statements after a step or END,
// and the lines after END before the next block, go where opening the file puts them.
TEST_F(Insert, AHandWrittenFileGivesTheSurfacesOpeningItGives) {
    struct Case {
        std::vector<std::string> surfaces;  // the lines after LEN NEW
        std::vector<double> radii;          // the surfaces before the file's image surface
        // 1 when the file's image surface ends a group: it goes in with the group, its radius
        // the last of radii.
        int image_in_group = 0;
    };
    const std::vector<std::string> three = {"NXT", "RD 50", "NXT", "RD 60", "NXT", "RD 70"};
    const auto back_to = [&](const char* go_to) {
        std::vector<std::string> lines = three;
        for (const char* line : {go_to, "RD 20", "NXT", "END 4"}) lines.emplace_back(line);
        return lines;
    };
    const Case cases[] = {
        {back_to("GTO 0x3"), {50, 60, 20}},
        {back_to("GTO 1e0"), {20, 60, 70}},
        {back_to("GTO 2"), {50, 20, 70}},
        // Surface 0 is the file's object surface: its lines stay out.
        {back_to("GTO 0"), {50, 60, 70}},
        {{"NXT", "RD 50", "TH 2", "NXT", "RD -50", "END 4"}, {50, -50, 0}},
        {{"NXT", "RD 50", "TH 2", "NXT", "RD -50", "END 3"}, {50, -50}},
        {{"NXT", "RD 50", "END"}, {50}},
        {{"GTO 2", "RD 30", "END 3"}, {0, 30}},
        // A group the file enters keeps its surfaces, as opening the file keeps them.
        {{"NXT", "LMO ELE", "RD 50", "NXT", "RD 60", "GTO 1", "RD 55", "NXT", "RD 65", "LME", "NXT",
          "END 4"},
         {55, 65, 0}},
        {{"NXT", "LMO NSS", "RD 50", "NXT", "RD 60", "NXT", "RD 70", "LME", "NXT", "END 4"},
         {50, 60, 70}},
        // END inside a group, on its first surface and below a group that begins where it
        // points: the image goes on past the group, which keeps its surfaces.
        {{"NXT", "RD 50", "NXT", "LMO ELE", "RD -50", "NXT", "RD 40", "NXT", "RD -40", "LME", "NXT",
          "END 3"},
         {50, -50, 40, -40}},
        {{"NXT", "RD 50", "NXT", "LMO ELE", "RD -50", "NXT", "RD 40", "LME", "NXT", "RD 30", "NXT",
          "END 2"},
         {50, -50, 40}},
        {{"NXT", "RD 50", "NXT", "RD 60", "NXT", "LMO ELE", "RD 70", "NXT", "RD 80", "LME", "NXT",
          "END 3"},
         {50, 60, 70, 80}},
        // Statements after a step, a GTO or END on one line, and lines after END before the next
        // block, give their data where opening the file gives it.
        {{"NXT ; RD 50", "NXT", "RD 60", "GTO 1 ; RD 55", "NXT", "END 3 ; RD 70"}, {55, 70}},
        {{"NXT", "RD 80", "NXT ; AST ; RD 33", "NXT", "RD 20", "NXT", "END 4"}, {80, 33, 20}},
        {{"NXT", "RD 50", "NXT", "RD 60", "GTO 1", "END 3", "RD 45", "GTO 2", "RD 65", "LEN",
          "DLNF 1", "END"},
         {45, 65}},
        // SRF enters its surface and steps to the next, on the object surface too; a step after
        // data on one line steps among the file's surfaces.
        {{"SRF 0 1e20 AIR 0", "SRF 50 4 AIR 0", "SRF 60 2 AIR 0", "RD 70", "NXT", "END 4"},
         {50, 60, 70}},
        {{"NXT", "SRF 50 4 AIR 0 ; SRF 60 2 AIR 0 ; RD 70", "NXT", "END 4"}, {50, 60, 70}},
        {{"NXT", "RD 50 ; NXT ; RD 60", "RD 70 ; NXT", "END 4"}, {50, 70, 0}},
        {{"NXT", "RD 50", "NXT", "LMO ELE", "SRF 60 2 AIR 0", "RD -60", "LME", "NXT", "END 4"},
         {50, 60, -60}},
        // A module still open at END takes in the surface reached, and the image moves on.
        {{"NXT", "RD 50", "NXT", "LMO ELE", "RD 60", "NXT", "RD 70", "NXT", "RD 80", "END 3"},
         {50, 60, 70, 80}},
        // END on a group's last surface ends the lens there, as IMS does; inside a group whose
        // last surface is the image, the image stays there.
        {{"NXT", "RD 50", "NXT", "LMO ELE", "RD 60", "NXT", "RD 70", "NXT", "RD -60", "LME", "NXT",
          "RD 30", "END 4"},
         {50, 60, 70, -60},
         1},
        {{"NXT", "RD 50", "NXT", "LMO ELE", "RD 60", "NXT", "RD -60", "LME", "END 2"},
         {50, 60, -60},
         1},
    };
    const std::vector<std::string> host = {"LEN NEW \"Host\"",
                                           "NXT",
                                           "RD 10",
                                           "NXT",
                                           "RD 20",
                                           "NXT",
                                           "RD 30",
                                           "NXT",
                                           "RD 40",
                                           "NXT",
                                           "END"};
    for (const Case& c : cases) {
        std::vector<std::string> lines = {"// TAVO 5.40 0 0 0", "LEN NEW \"o\" 10 4"};
        lines.insert(lines.end(), c.surfaces.begin(), c.surfaces.end());
        std::string named;
        for (const std::string& line : c.surfaces) named += line + "; ";
        SCOPED_TRACE(named);
        const std::string file = write(lines);
        const int inserted = static_cast<int>(c.radii.size());
        ASSERT_EQ(run("open . " + file + " no"), 0) << error_text();
        EXPECT_EQ(lens_data().image_surface, inserted + 1 - c.image_in_group);
        std::vector<std::pair<int, int>> groups;
        for (int n = 1; n <= inserted; ++n) {
            EXPECT_DOUBLE_EQ(radius(n), c.radii[n - 1]) << n;
            groups.emplace_back(surface(n).group_kind, surface(n).group_role);
        }
        run_all(host);
        ASSERT_EQ(run("insert_file . " + file + " 2"), 0) << error_text();
        take_output();
        EXPECT_EQ(lens_data().image_surface, 5 + inserted);
        std::vector<double> expected = {10};
        expected.insert(expected.end(), c.radii.begin(), c.radii.end());
        for (const double r : {20, 30, 40}) expected.push_back(r);
        for (int n = 1; n < lens_data().image_surface && n <= 4 + inserted; ++n)
            EXPECT_DOUBLE_EQ(radius(n), expected[n - 1]) << n;
        for (int n = 1; n <= inserted; ++n) {
            EXPECT_EQ(surface(n + 1).group_kind, groups[n - 1].first) << n;
            EXPECT_EQ(surface(n + 1).group_role, groups[n - 1].second) << n;
        }
    }
}

// A file that ends inside its lens is said to as opening it says it, and is inserted as far as
// it goes.
TEST_F(Insert, AFileWithoutItsEndIsSaidToEndInsideItsLens) {
    std::vector<std::string> part(kPart.begin(), kPart.begin() + 24);
    const std::string file = write(part);
    take_output();
    ASSERT_EQ(run("insert_file . " + file + " 2"), 0) << error_text();
    const std::string said = take_output();
    EXPECT_NE(said.find("The lens file ends inside the block begun at line 2 (LEN NEW \"Part\" "
                        "50 4); the block is ended there"),
              std::string::npos)
        << said;
    EXPECT_EQ(lens_data().image_surface, 8);
    const double expected[] = {10, 100, 200, 300, 20, 30, 40};
    for (int n = 1; n <= 7; ++n) EXPECT_DOUBLE_EQ(radius(n), expected[n - 1]) << n;
}

// After the file's END its lines give data to the surfaces that went in, as opening the file
// gives it; one for a surface that does not go in is said, and one that would choose a surface
// ends what is read, said, so that the lines after it give nothing to the surface at hand. The
// file goes in, and the lens keeps its own surfaces.
TEST_F(Insert, LinesAfterTheEndThatGoNowhereAreSaid) {
    const std::vector<std::string> two = {
        "// TAVO 5.40 0 0 0", "LEN NEW \"o\" 10 3", "NXT", "RD 50", "NXT", "RD 60", "NXT"};
    const std::string rest =
        " after the END of the file's lens would choose a surface: it and the lines after it are "
        "not inserted\n";
    struct Case {
        std::vector<std::string> after;  // END and the lines after it
        double first;                    // the radius of the file's surface 1 as it goes in
        std::string said;
    };
    const Case cases[] = {
        {{"END 3", "TH 99"},
         50,
         "Line 9: TH 99 is not inserted: the file's surface 3, its object or image surface, does "
         "not go in\n"},
        {{"END 3", "GTO 1", "RD 9", "NXT", "RD 5"}, 9, "Line 11: NXT" + rest},
        {{"END 3", "GTO 1", "INS", "RD 12"}, 50, "Line 10: INS" + rest},
        {{"END 3 ; NXT ; RD 11"}, 50, "Line 8: NXT" + rest},
        {{"END 3", "GTO 1", "delete_surfaces 1 ; RD 13"}, 50, "Line 10: delete_surfaces 1" + rest},
        {{"END 3", "GTO 1", "IMS 1", "RD 14"}, 50, "Line 10: IMS 1" + rest},
        {{"END 3", "GTO 1", "SRF 15 1 AIR 0", "RD 16"}, 50, "Line 10: SRF 15 1 AIR 0" + rest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        std::vector<std::string> lines = two;
        lines.insert(lines.end(), c.after.begin(), c.after.end());
        take_output();
        ASSERT_EQ(run("insert_file . " + write(lines) + " 2"), 0) << error_text();
        const std::string said = take_output();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(lens_data().image_surface, 7);
        const double expected[] = {10, c.first, 60, 20, 30, 40};
        for (int n = 1; n <= 6; ++n) EXPECT_DOUBLE_EQ(radius(n), expected[n - 1]) << n;
        run_all({"delete_surfaces 2 3"});
    }
}

TEST_F(Insert, CopiedSurfacesArePiecesOfTheirLines) {
    run_all({"LEN", "GTO 3", "GLA N-F2", "NOT \"x;y\"", "END"});
    EXPECT_EQ(surface_clipboard_text(3, 4),
              "NXT;GLA N-F2;RD   30.0;TH   3.0;NOT  \"x;y\";NXT;AIR ;RD   40.0;TH   4.0;");
}

// The copy goes on the clipboard in the surface-data format and as plain text, the bytes of the
// text without a terminator; a second copy replaces both.
TEST_F(Insert, CopiedSurfacesGoOnTheClipboardInBothForms) {
    run_all({"LEN", "GTO 4", "NOT \"a;b\"", "END"});
    const std::string expected = "NXT;AIR ;RD   40.0;TH   4.0;NOT  \"a;b\";";
    ui().set_clipboard_text("before");
    ASSERT_EQ(copy_surfaces_to_clipboard(4, 4), 0) << error_text();
    const auto& items = ui().clipboard_items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].mime_type, "application/x-tavo-surface-data");
    EXPECT_EQ(std::string(items[0].bytes.begin(), items[0].bytes.end()), expected);
    EXPECT_EQ(items[1].mime_type, "text/plain");
    EXPECT_EQ(std::string(items[1].bytes.begin(), items[1].bytes.end()), expected);
    EXPECT_EQ(ui().clipboard_text(), expected);

    ASSERT_EQ(copy_surfaces_to_clipboard(3, 3), 0);
    EXPECT_EQ(ui().clipboard_text(), "NXT;AIR ;RD   30.0;TH   3.0;");
    EXPECT_EQ(std::string(items[0].bytes.begin(), items[0].bytes.end()),
              "NXT;AIR ;RD   30.0;TH   3.0;");
}

// A copy that does not fit gives nothing rather than surfaces missing lines.
TEST_F(Insert, ACopyThatCannotGrowStopsWithOutOfMemory) {
    run_all({"LEN", "GTO 3", "GLA N-F2", "END"});
    // "NXT;GLA N-F2;RD   30.0;TH   3.0;NXT;AIR ;RD   40.0;TH   4.0;" is 60 characters.
    const std::string whole = "NXT;GLA N-F2;RD   30.0;TH   3.0;NXT;AIR ;RD   40.0;TH   4.0;";
    struct Case {
        std::size_t limit;
        int result;
        std::string text;
    };
    const Case cases[] = {
        {60, 0, whole}, {200, 0, whole}, {59, -10, ""}, {20, -10, ""}, {0, -10, ""}};
    for (const Case& c : cases) {
        const std::size_t boxes = ui().message_boxes_shown().size();
        std::string text = "stale";
        EXPECT_EQ(copy_surface_text(3, 4, text, c.limit), c.result) << c.limit;
        EXPECT_EQ(text, c.text) << c.limit;
        const auto& shown = ui().message_boxes_shown();
        ASSERT_EQ(shown.size(), boxes + (c.result != 0 ? 1 : 0)) << c.limit;
        if (c.result != 0) {
            EXPECT_EQ(shown.back().text, "Out of memory");
        }
    }
    // The writer is back in file mode and unlimited afterwards.
    EXPECT_EQ(surface_clipboard_text(4, 4), "NXT;AIR ;RD   40.0;TH   4.0;");
}

}  // namespace

namespace {

TEST_F(Insert, TheDialogInsertsBeforeTheCurrentSurface) {
    const std::string file = write(kPart);
    run_all({"LEN", "GTO 4", "END"});
    ASSERT_EQ(lens_data().current_surface, 4);
    ui().queue_dialog_answer(file);
    ASSERT_EQ(insert_lens_file(), 0) << error_text();
    EXPECT_EQ(lens_data().image_surface, 8);
    const double expected[] = {10, 20, 30, 100, 200, 300, 40};
    for (int n = 1; n <= 7; ++n) EXPECT_DOUBLE_EQ(radius(n), expected[n - 1]) << n;
    // Cancelled: nothing happens, no fault, and the question is noted as left unanswered.
    EXPECT_EQ(insert_lens_file_dialog(2), 0);
    EXPECT_TRUE(question_went_unanswered());
    EXPECT_EQ(lens_data().image_surface, 8);
    // A name the dialog refuses with its reason is no cancel: the insertion fails, inserting
    // nothing.
    for (const char* refused : {"\"\"", "*"}) {
        forget_unanswered_question();
        ui().queue_dialog_answer(refused);
        EXPECT_EQ(insert_lens_file_dialog(2), kStopped) << refused;
        EXPECT_FALSE(question_went_unanswered()) << refused;
        EXPECT_EQ(lens_data().image_surface, 8) << refused;
    }
}

}  // namespace
