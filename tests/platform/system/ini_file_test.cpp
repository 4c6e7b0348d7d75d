// The private-profile rules the settings file depends on.
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <climits>
#include <cstring>
#include <filesystem>

#include "platform/status.h"
#include "tests/platform/system/platform_test_helpers.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

// CR LF lines, comments of both kinds, blank lines, names in another case than the lookups.
const char* const kSettings =
    "; written by hand\r\n"
    "[Graphics]\r\n"
    "Graphics_scale = 1.5\r\n"
    "# Graphics_axes=On\r\n"
    ";Hidden=1\r\n"
    "\r\n"
    "   \r\n"
    "[ program ]\r\n"
    "Designer=Ann Smith\r\n"
    "Max_spd_rays=  42abc\r\n"
    "Empty=\r\n"
    "Negative=-17\r\n"
    "Huge=99999999999\r\n"
    "Tiny=-99999999999\r\n"
    "NotNumber=x12\r\n"
    "Plus=+7\r\n"
    "Designer=second one is ignored\r\n"
    "[Lens]\r\n"
    "Lens_file=a.len\r\n";

// One lookup row: the section and key as queried, and the text expected when "<default>" is the
// fallback.
struct TextCase {
    const char* section;
    const char* key;
    const char* expected;
};

TEST(IniFile, TextLookupMatchesWithoutCaseAndFallsBackToTheDefault) {
    platform::IniDocument ini;
    ini.parse(kSettings);
    // "Graphics_scale = 1.5" giving "1.5" shows that blanks around keys and values are dropped. "[
    // program ]" being found as "Program" shows the same for blanks inside the brackets of a
    // section name.
    const TextCase cases[] = {
        {"Graphics", "Graphics_scale", "1.5"},
        {"GRAPHICS", "graphics_SCALE", "1.5"},
        {"Program", "designer", "Ann Smith"},        // first of two equal keys
        {"Program", "Empty", ""},                    // present but empty: not the default
        {"Graphics", "Graphics_axes", "<default>"},  // '#' comment
        {"Graphics", "Hidden", "<default>"},         // ';' comment
        {"Graphics", "Designer", "<default>"},       // key of another section
        {"Optimization", "Designer", "<default>"},   // missing section
        {"Lens", "Lens_file", "a.len"},
        {"Lens", "Missing", "<default>"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.get_text(c.section, c.key, "<default>"), c.expected);
    }
}

// Leading blanks are skipped, then an optional sign and digits are read up to the first non-digit,
// so "  42abc" gives 42. A value with no leading digit gives 0, out-of-range values clamp to
// INT_MAX or INT_MIN, and only an empty or missing value gives the default.
TEST(IniFile, IntegerRuleTakesTheLeadingDecimalInteger) {
    platform::IniDocument ini;
    ini.parse(kSettings);
    const struct {
        const char* key;
        int expected;
    } cases[] = {
        {"Max_spd_rays", 42}, {"Negative", -17}, {"Plus", 7},    {"NotNumber", 0},
        {"Huge", INT_MAX},    {"Tiny", INT_MIN}, {"Empty", 555}, {"Missing", 555},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.get_int("Program", c.key, 555), c.expected);
    }
}

// The limit counts the terminating zero: limit 8 copies the seven characters "abcdefg" plus a
// zero. The return value is the number of characters copied, not counting the zero.
TEST(IniFile, ValueIsCutToLimitMinusOneCharacters) {
    platform::IniDocument ini;
    ini.parse("[S]\nK=abcdefgh\n");
    const struct {
        std::size_t limit;
        const char* expected;
    } cases[] = {{9, "abcdefgh"}, {8, "abcdefg"}, {2, "a"}, {1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        char buffer[16];
        // Filling the buffer with '#' first makes any byte written at or past buffer[limit] show
        // up in the check below.
        std::memset(buffer, '#', sizeof buffer);
        const std::size_t copied = ini.get_text("S", "K", "", buffer, c.limit);
        EXPECT_EQ(copied, std::strlen(c.expected));
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(buffer[c.limit], '#') << "wrote past the limit";
    }
    // The default is limited the same way.
    char buffer[4] = {'#', '#', '#', '#'};
    // The default is cut by the same rule: "Off!" with limit 3 becomes "Of", and the call returns
    // 2.
    EXPECT_EQ(ini.get_text("S", "Missing", "Off!", buffer, 3), 2u);
    EXPECT_STREQ(buffer, "Of");
    EXPECT_EQ(buffer[3], '#');
    // A zero limit leaves no room even for the terminator, so the call returns 0.
    EXPECT_EQ(ini.get_text("S", "K", "", buffer, 0), 0u);
}

// A file that does not exist is no error: every getter gives back its default, and the buffer form
// copies "abc" and returns 3.
TEST(IniFile, MissingFileGivesDefaults) {
    tavo_test::TempTree tree;
    const std::string path = (tree.data() / "tavo.ini").string();
    EXPECT_EQ(platform::ini_get_text(path, "Program", "Designer", "nobody"), "nobody");
    EXPECT_EQ(platform::ini_get_int(path, "Program", "Max_spd_rays", 2000), 2000);
    char buffer[8];
    EXPECT_EQ(platform::ini_get_text(path, "Program", "Designer", "abc", buffer, sizeof buffer),
              3u);
    EXPECT_STREQ(buffer, "abc");
}

TEST(IniFile, WritingUpdatesInPlaceAndKeepsTheRest) {
    tavo_test::TempTree tree;
    const fs::path path = tree.write_file("data/tavo.ini",
                                          "; my settings\n"
                                          "[Graphics]\n"
                                          "graphics_scale=1.5\n"
                                          "; keep this comment\n"
                                          "Graphics_axes=On\n"
                                          "\n"
                                          "[Program]\n"
                                          "Designer=Ann\n");
    const std::string file = path.string();
    ASSERT_EQ(platform::ini_put_text(file, "GRAPHICS", "Graphics_scale", "2.25"), 0);
    ASSERT_EQ(platform::ini_put_text(file, "Graphics", "Graphics_labels", "Off"), 0);
    ASSERT_EQ(platform::ini_put_text(file, "Lens", "Lens_file", "x.len"), 0);
    // The expected text shows the writing rules. An existing key is rewritten on its own line,
    // keeping the file's spelling graphics_scale. A new key goes after the section's last entry,
    // ahead of the blank line. Comments and blank lines stay where they were. A missing section is
    // added at the end, after one blank line.
    EXPECT_EQ(tavo_test::read_file(path),
              "; my settings\n"
              "[Graphics]\n"
              "graphics_scale=2.25\n"
              "; keep this comment\n"
              "Graphics_axes=On\n"
              "Graphics_labels=Off\n"
              "\n"
              "[Program]\n"
              "Designer=Ann\n"
              "\n"
              "[Lens]\n"
              "Lens_file=x.len\n");
    EXPECT_EQ(platform::ini_get_text(file, "graphics", "GRAPHICS_SCALE", ""), "2.25");
}

// Many keys set on one document, as the settings file is written: each lands where one set on
// a freshly read file would put it, and is found by the lookups that follow.
TEST(IniFile, ManyWritesToOneDocumentPlaceEachKeyAsOneWriteWould) {
    platform::IniDocument ini;
    // The text has a key before any section header, a section "[a]" that matches "[A]" apart from
    // case, and "One" in both of them, so writes must pick the first matching section and key.
    ini.parse(
        "Loose=before any section\n"
        "[A]\n"
        "One=1\n"
        "; note\n"
        "[b]\n"
        "Two=2\n"
        "[a]\n"
        "Three=3\n"
        "One=shadowed\n");
    const struct {
        const char* section;
        const char* key;
        const char* value;
        const char* found;  // what a lookup gives afterwards
    } sets[] = {
        {"a", "ONE", "10", "10"},            // the first of two, under the file's spelling
        {"A", "Three", "30", "30"},          // in the second section of that name
        {"A", "Four", "4", "4"},             // new: after the first section's last entry
        {"a", "Five", "5", "5"},             // after the key just added
        {"C", "Six", "6", "6"},              // new section at the end
        {"c", "Seven", "7", "7"},            // into the section just made
        {"B", "Two", " 20 ", "20"},          // blanks around a value are not kept
        {"A", "Loose", "inside", "inside"},  // the line before any section is no key of A
        {"a", "four", "40", "40"},           // a key added earlier is rewritten in place
    };
    for (const auto& s : sets) {
        SCOPED_TRACE(std::string(s.section) + "/" + s.key);
        // Each write is read back at once, so a write that lands in the wrong place shows up at
        // the step that caused it.
        ASSERT_EQ(ini.set_text(s.section, s.key, s.value), platform::kOk);
        EXPECT_EQ(ini.get_text(s.section, s.key, "<default>"), s.found);
    }
    // The second "[a]" gets only Three, which exists nowhere else; "One=shadowed" stays as it was
    // because writes take the first match. The "Four" added earlier is rewritten in its own place,
    // not added a second time.
    EXPECT_EQ(ini.text(),
              "Loose=before any section\n"
              "[A]\n"
              "One=10\n"
              "Four=40\n"
              "Five=5\n"
              "Loose=inside\n"
              "; note\n"
              "[b]\n"
              "Two=20\n"
              "[a]\n"
              "Three=30\n"
              "One=shadowed\n"
              "\n"
              "[C]\n"
              "Six=6\n"
              "Seven=7\n");
    EXPECT_EQ(ini.get_text("a", "one", ""), "10");
    // A key written before every section header is not found under any named section.
    EXPECT_EQ(ini.get_text("Nowhere", "Loose", "<default>"), "<default>");
}

TEST(IniFile, WritingCreatesAMissingFile) {
    tavo_test::TempTree tree;
    const std::string file = (tree.data() / "new.ini").string();
    ASSERT_EQ(platform::ini_put_text(file, "Program", "Version_number", "5.40"), 0);
    // A missing file is created holding only the new section, with no blank line before it.
    EXPECT_EQ(tavo_test::read_file(file), "[Program]\nVersion_number=5.40\n");
}

TEST(IniFile, RefusesTextsThatWouldBreakTheFile) {
    tavo_test::TempTree tree;
    const fs::path path = tree.write_file("data/tavo.ini", "[Program]\nDesigner=Ann\n");
    const std::string before = tavo_test::read_file(path);
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"Program", "Designer", "Bob\n[Graphics]"},
        {"Program", "Designer", "Bob\rX"},
        {"Program", "A=B", "1"},
        {"Pro]gram", "Designer", "1"},
        {"", "Designer", "1"},
        {"Program", " ", "1"},
        {"Program", ";Designer", "1"},
        {"Program", "[Designer", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(platform::ini_put_text(path.string(), c.section, c.key, c.value),
                  platform::kBadArgument);
        // A refused write leaves the file byte for byte as it was.
        EXPECT_EQ(tavo_test::read_file(path), before);
    }
}

TEST(IniFile, FailedWriteInReadOnlyFolderKeepsTheOldFile) {
    tavo_test::TempTree tree;
    const fs::path folder = tree.base() / "locked";
    const fs::path path = tree.write_file("locked/tavo.ini", "[Program]\nDesigner=Ann\n");
    // With 0555 the folder can be read but not written, so nothing can be created or replaced in
    // it.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const int result = tavo_test::run_forked([&] {
        // The write runs in a forked child that drops privileges first, because a privileged
        // process could write to the folder despite its mode. A child that cannot drop privileges
        // returns kCannotSetUp, and the test is skipped.
        if (!tavo_test::become_unprivileged()) return tavo_test::kCannotSetUp;
        return -platform::ini_put_text(path.string(), "Program", "Designer", "Bob");
    });
    ::chmod(folder.c_str(), 0755);
    if (result == tavo_test::kCannotSetUp) GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(result, -platform::kAccessDenied);
    EXPECT_EQ(tavo_test::read_file(path), "[Program]\nDesigner=Ann\n");
    // Exactly one entry left in the folder shows that the failed write left no temporary or
    // partial file beside the original.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

}  // namespace
