// Loading glass catalogues from a temporary installation: missing and malformed files,
// on-demand reading of formula data, lookup order and the glass cache.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lens/glass_cache.h"
#include "lens/glass_catalog.h"
#include "lens/refractive_index.h"
#include "tests/lens/glass/old_private_layout.h"
#include "tests/support/temp_tree.h"

namespace {
namespace fs = std::filesystem;

// Indexes 0 to 6 follow this order, as AllCataloguesLoadInTheirIndexOrder checks, and the private
// catalogue comes after them at index 7. These files go under root/bin/glc, and private.glc goes
// under the data folder.
const char* const kInstalled[] = {"obsolete.glc", "misc.glc",   "ohara.glc", "hoya.glc",
                                  "corning.glc",  "schott.glc", "shared.glc"};

std::string fixture(const std::string& name) {
    return tavo_test::read_file(fs::path(TAVO_FIXTURES_DIR) / "glass" / name);
}

// The name is padded with blanks to ten characters, so "MISC" becomes "MISC" followed by six
// blanks. Callers must pass at most ten characters, or the size_t subtraction wraps. The remaining
// fields give nd 1.5 and vd 50, then zeros and '?' marks.
std::string one_glass_catalog(const char* name) {
    return std::string("5.40     1 Test\n") + name + std::string(10 - std::strlen(name), ' ') +
           " 1.5 50 0 0 0 0 0 0 0 ? ? 0 0 0 0 0 0\n";
}

// The catalogues live in library state that glass_catalog() reads, not in the fixture. TearDown
// therefore closes them, so that no test sees another's catalogues.
class GlassLoadTest : public ::testing::Test {
protected:
    void TearDown() override { close_glass_catalogs(); }

    // Every installed catalogue present with one glass named after it, and a private one.
    void install_all() {
        // "ohara.glc" minus its four-character extension, upper-cased, gives "OHARA", the one
        // glass written into that file.
        for (const char* file : kInstalled) {
            std::string name(file, std::strlen(file) - 4);
            for (char& c : name) c = static_cast<char>(std::toupper(c));
            tree.write_file(fs::path("root/bin/glc") / file, one_glass_catalog(name.c_str()));
        }
        // The private catalogue is taken from the data folder, not the installation root.
        tree.write_file("data/bin/glc/private.glc", one_glass_catalog("PRIVATE"));
    }

    // An empty report list means every catalogue loaded with nothing to say.
    std::vector<GlassLoadReport> load() {
        return read_glass_catalogs(tree.root().string(), tree.data().string());
    }

    tavo_test::TempTree tree;
};

TEST_F(GlassLoadTest, AllCataloguesLoadInTheirIndexOrder) {
    install_all();
    EXPECT_TRUE(load().empty());
    const char* names[] = {"OBSOLETE  ", "MISC      ", "OHARA     ", "HOYA      ",
                           "CORNING   ", "SCHOTT    ", "SHARED    ", "PRIVATE   "};
    // The names are padded to ten characters, because catalogue glass names are stored that way.
    for (int c = 0; c < kGlassCatalogCount; ++c) {
        SCOPED_TRACE(c);
        ASSERT_EQ(glass_catalog(c).count, 1);
        EXPECT_STREQ(glass_catalog(c).glasses[0].name, names[c]);
        EXPECT_NE(glass_catalog(c).file, nullptr);
    }
    EXPECT_EQ(private_catalog_path(), (tree.data() / "bin/glc/private.glc").string());
}

// Index 2 is ohara.glc. A missing file leaves refused false, which sets it apart from the
// malformed files of the next test.
TEST_F(GlassLoadTest, MissingCatalogueGivesOneReportAndLoadingGoesOn) {
    install_all();
    fs::remove(tree.root() / "bin/glc/ohara.glc");
    auto reports = load();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, kMsgCatalogUnreadable);
    EXPECT_EQ(reports[0].path, (tree.root() / "bin/glc/ohara.glc").string());
    EXPECT_EQ(glass_catalog(2).count, 0);
    EXPECT_EQ(glass_catalog(2).file, nullptr);
    EXPECT_FALSE(glass_catalog(2).refused);
    for (int c : {0, 1, 3, 4, 5, 6, 7}) EXPECT_EQ(glass_catalog(c).count, 1) << c;
}

// Each pass reinstalls every file before overwriting schott.glc (index 5). The previous case's bad
// file is therefore replaced, not added to.
TEST_F(GlassLoadTest, MalformedCataloguesAreRefusedWithTheirPath) {
    const char* cases[] = {"bad_number.glc", "not_finite.glc", "long_line.glc", "long_bubble.glc",
                           "missing_formula.glc"};
    for (const char* name : cases) {
        SCOPED_TRACE(name);
        install_all();
        tree.write_file("root/bin/glc/schott.glc", fixture(name));
        auto reports = load();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].message, kMsgCatalogUnreadable);
        EXPECT_EQ(reports[0].path, (tree.root() / "bin/glc/schott.glc").string());
        EXPECT_EQ(glass_catalog(5).count, 0);
        EXPECT_EQ(glass_catalog(5).file, nullptr);
        // A malformed catalogue is marked refused, while a missing one is not.
        EXPECT_TRUE(glass_catalog(5).refused);
        EXPECT_EQ(glass_catalog(6).count, 1);  // the next catalogue still loads
    }
}

// A formula number is only checked when a catalogue loads and converted when a lens reads the
// glass: the load takes a number text exactly when the reading does, with the value it reads.
TEST_F(GlassLoadTest, FormulaNumbersTheLoadTakesAreThoseTheReadingTakes) {
    // taken says whether the load accepts the text, and value is what read_glass_data then gives
    // for the first coefficient. For example, "1e-400" underflows to 0.0 yet is taken, while
    // "1e400" overflows and the whole catalogue is refused.
    const struct {
        std::string text;
        bool taken;
        double value;
    } cases[] = {
        {"1.25", true, 1.25},
        {"+.5", true, 0.5},
        {"-7.", true, -7.0},
        {"1.5E+02", true, 150.0},
        {"2e-99", true, 2e-99},
        {"1e300", true, 1e300},  // a three-digit exponent is converted, not only checked
        {"1e-400", true, 0.0},   // too small for a double: zero, as the reading gives it
        {"0x1p3", true, 8.0},
        {"1e400", false, 0},  // too large for a double
        {"1e", false, 0},
        {"1.2.3", false, 0},
        {".", false, 0},
        {"-", false, 0},
        {"e5", false, 0},
        {"1,5", false, 0},
        {"inf", false, 0},
        {std::string(64, '1'), true, 1.1111111111111111e63},
        {std::string(65, '1'), false, 0},  // longer than any number text of ours
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        install_all();
        // After the two '?' fields come the dispersion kind (3, Conrady) and its count (3), then
        // c.text as the first coefficient. "1.5E+02" must come back as 150.0.
        tree.write_file("root/bin/glc/schott.glc",
                        "5.40     1 Test\nALPHA      1.5 50 0 0 0 0 0 0 0 ? ? 3 3 " + c.text +
                            " 0 0 0 0 0 0 0\n");
        const auto reports = load();
        if (!c.taken) {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].message, kMsgCatalogUnreadable);
            EXPECT_EQ(glass_catalog(5).count, 0);
            continue;
        }
        ASSERT_TRUE(reports.empty());
        ASSERT_EQ(glass_catalog(5).count, 1);
        GlassData g{};
        // read_glass_data takes the glass's file position and catalogue index and fills g. It
        // returns 0 on success, and the formula data are read from the file only here, not at
        // load.
        ASSERT_EQ(read_glass_data(glass_catalog(5).glasses[0].file_position, 5, g), 0);
        EXPECT_EQ(g.dispersion_kind, kDispersionConrady);
        EXPECT_DOUBLE_EQ(g.dispersion[0], c.value);
    }
}

// Every number of a line is the double strtod gives for its text, to the last bit: the short
// forms a catalogue holds, and those on either side of where a shorter way of reading them
// would round differently.
TEST_F(GlassLoadTest, NumbersAreReadToTheLastBitAsTheCLibraryReadsThem) {
    const char* const cases[] = {
        "1.516800",
        "0.1",
        "0.3",
        "-0.0",
        "+2.5",
        "1.",
        ".5",
        "1.5E+02",
        "8.60743147e-01",
        "1e22",
        "1e23",                     // beyond the exact powers of ten
        "123456789012345",          // fifteen digits
        "1234567890123456",         // sixteen
        "9007199254740993",         // 2^53 + 1: not a double
        "0.000000000000000000001",  // leading zeros count as digits
        "1.2345678901234e-22",
        "1.2345678901234e-23",
        "4.9e-324",
        "1.7976931348623157e308",
        "2.2250738585072011e-308",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        install_all();
        // The same text fills nd, vd and the first dispersion coefficient, so the load's path and
        // the on-demand path are both checked.
        tree.write_file("root/bin/glc/schott.glc",
                        std::string("5.40     1 Test\nALPHA      ") + text + " " + text +
                            " 0 0 0 0 0 0 0 ? ? 3 3 " + text + " 0 0 0 0 0 0 0\n");
        ASSERT_TRUE(load().empty());
        const double expected = std::strtod(text, nullptr);
        const CatalogGlass& glass = glass_catalog(5).glasses[0];
        GlassData g{};
        ASSERT_EQ(read_glass_data(glass.file_position, 5, g), 0);
        for (const double read : {glass.nd, glass.vd, g.dispersion[0]}) {
            // memcmp compares the bit patterns. A "-0.0" read as +0.0 would fail here, though
            // EXPECT_EQ on doubles would pass it.
            EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << read << " " << expected;
        }
    }
}

// The whole numbers of a line (kinds and counts) are taken in every form the reading of a number
// takes, within the int range.
TEST_F(GlassLoadTest, WholeNumbersOfALineAreTakenInEveryFormWithinRange) {
    const struct {
        const char* text;
        bool taken;
        int value;
    } cases[] = {
        {"6", true, 6},
        {"+6", true, 6},
        {"-6", true, -6},
        {"0006", true, 6},
        {"123456789", true, 123456789},
        {"2147483647", true, 2147483647},  // ten digits
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"6x", false, 0},
        {"6.0", false, 0},
        {"-", false, 0},
        {"+-6", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        install_all();
        // The field after "? ? 0" is the dispersion count, read into dispersion_count.
        // "2147483647" fits an int, but one more, "2147483648", refuses the catalogue.
        tree.write_file("root/bin/glc/schott.glc",
                        std::string("5.40     1 Test\nALPHA      1.5 50 0 0 0 0 0 0 0 ? ? 0 ") +
                            c.text + " 0 0 0 0\n");
        const auto reports = load();
        if (!c.taken) {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].message, kMsgCatalogUnreadable);
            continue;
        }
        ASSERT_TRUE(reports.empty());
        GlassData g{};
        ASSERT_EQ(read_glass_data(glass_catalog(5).glasses[0].file_position, 5, g), 0);
        EXPECT_EQ(g.dispersion_count, c.value);
    }
}

TEST_F(GlassLoadTest, HeaderCountAboveTheRoomIsCappedAndReported) {
    install_all();
    // The header claims 401 glasses, and all 401 lines follow.
    std::string text = "5.40   401 Big\n";
    char line[64];
    for (int i = 0; i < 401; ++i) {
        // %04d gives G0000 to G0400, and six blanks pad each name to ten characters.
        std::snprintf(line, sizeof line, "G%04d      1.5 50 0 0 0 0 0 0 0 ? ? 0 0 0 0 0 0\n", i);
        text += line;
    }
    tree.write_file("root/bin/glc/hoya.glc", text);
    auto reports = load();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].path, (tree.root() / "bin/glc/hoya.glc").string());
    // Glass i sits at index i, so the last one kept, G0399 at kCatalogRoom - 1, shows the room is
    // 400 and G0400 is dropped.
    EXPECT_EQ(glass_catalog(3).count, kCatalogRoom);
    EXPECT_STREQ(glass_catalog(3).glasses[kCatalogRoom - 1].name, "G0399     ");
}

// A header whose count is above or below the glass lines that follow (one byte edited, a glass
// added by hand): every glass line is read and the catalogue is reported; the private one is
// marked so that no store rewrites it. Blank lines are no glass lines.
TEST_F(GlassLoadTest, HeaderCountOtherThanTheGlassLinesKeepsEveryGlassAndIsReported) {
    const std::string glass = " 1.5 50 0 0 0 0 0 0 0 ? ? 0 0 0 0 0 0\n";
    struct Case {
        const char* name;
        int catalog;
        std::string text;
        int header;
        std::vector<const char*> glasses;
    };
    // The fixture's header says 3 while it holds only the ALPHA line. The private cases put 1 or 0
    // over three and one glass lines, with blank lines between that are not counted.
    const Case cases[] = {
        {"count above the lines",
         5,
         tavo_test::read_file(fs::path(TAVO_FIXTURES_DIR) / "glass" / "short_file.glc"),
         3,
         {"ALPHA     "}},
        {"count below the lines",
         kPrivateCatalog,
         "5.40     1 Private\nAAA       " + glass + "BBB       " + glass + "\nCCC       " + glass +
             "\n",
         1,
         {"AAA       ", "BBB       ", "CCC       "}},
        {"count of none",
         kPrivateCatalog,
         "5.40     0 Private\nAAA       " + glass,
         0,
         {"AAA       "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install_all();
        const fs::path path = c.catalog == kPrivateCatalog ? tree.data() / "bin/glc/private.glc"
                                                           : tree.root() / "bin/glc/schott.glc";
        // write_file wants a path below the tree's base, so the absolute path is made relative to
        // it.
        tree.write_file(fs::relative(path, tree.base()), c.text);
        auto reports = load();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].message, kMsgCatalogCountDiffers);
        EXPECT_EQ(reports[0].path, path.string());
        const GlassCatalog& catalog = glass_catalog(c.catalog);
        EXPECT_EQ(catalog.header_count, c.header);
        ASSERT_EQ(catalog.count, static_cast<int>(c.glasses.size()));
        // glass_lines counts the lines actually read, which the count of loaded glasses must equal
        // whatever the header says.
        EXPECT_EQ(catalog.glass_lines, catalog.count);
        for (int k = 0; k < catalog.count; ++k) EXPECT_STREQ(catalog.glasses[k].name, c.glasses[k]);
        EXPECT_NE(catalog.file, nullptr);
        // Only the private catalogue is marked refused on a count mismatch, so that no store
        // rewrites it. An installed catalogue stays usable and unmarked.
        EXPECT_EQ(catalog.refused, c.catalog == kPrivateCatalog);
        // The loop closes catalogues itself because TearDown runs only once, after the last case.
        close_glass_catalogs();
    }
    // A count that matches, with a blank line at the end, is no mismatch.
    install_all();
    tree.write_file("data/bin/glc/private.glc", "5.40     1 Private\nAAA       " + glass + "\n");
    EXPECT_TRUE(load().empty());
    EXPECT_FALSE(glass_catalog(kPrivateCatalog).refused);
}

// glass_test::old_private_catalog writes the earlier layout of the private file. With no
// conversion given (nullptr), it is reported and loads no glass.
TEST_F(GlassLoadTest, OldPrivateLayoutWithoutConversionLeavesThePrivateCatalogueEmpty) {
    install_all();
    // The old layout with no glasses.
    tree.write_file("data/bin/glc/private.glc", glass_test::old_private_catalog({}, 0));
    auto reports = read_glass_catalogs(tree.root().string(), tree.data().string(), nullptr);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].path, private_catalog_path());
    EXPECT_EQ(glass_catalog(kPrivateCatalog).count, 0);

    // A conversion that writes a text catalogue lets the private glasses load.
    close_glass_catalogs();
    // The lambda captures nothing, as it must to be passed where a plain function is expected, so
    // the text it writes is kept in a static.
    static std::string converted;
    converted = one_glass_catalog("CONVERTED");
    auto convert = [](const std::string& path) {
        FILE* f = std::fopen(path.c_str(), "w");
        // A nonzero result tells the loader the conversion failed, and 0 that the file was
        // written.
        if (f == nullptr) return 3;
        std::fputs(converted.c_str(), f);
        std::fclose(f);
        return 0;
    };
    // The converted file is read as a text catalogue, and CONVERTED, padded to ten characters,
    // becomes the private glass.
    EXPECT_TRUE(read_glass_catalogs(tree.root().string(), tree.data().string(), convert).empty());
    ASSERT_EQ(glass_catalog(kPrivateCatalog).count, 1);
    EXPECT_STREQ(glass_catalog(kPrivateCatalog).glasses[0].name, "CONVERTED ");
}

TEST_F(GlassLoadTest, CatalogueValuesAndFormulaDataAreRead) {
    install_all();
    tree.write_file("root/bin/glc/schott.glc", fixture("good.glc"));
    ASSERT_TRUE(load().empty());
    const GlassCatalog& cat = glass_catalog(5);
    ASSERT_EQ(cat.count, 4);
    const CatalogGlass& alpha = cat.glasses[0];
    EXPECT_STREQ(alpha.name, "ALPHA     ");
    EXPECT_DOUBLE_EQ(alpha.nd, 1.5168);
    EXPECT_DOUBLE_EQ(alpha.vd, 64.17);
    EXPECT_DOUBLE_EQ(alpha.density, 2.51);
    EXPECT_DOUBLE_EQ(alpha.dn_dt, 1.5);
    EXPECT_DOUBLE_EQ(alpha.tce, 71.0);
    EXPECT_DOUBLE_EQ(alpha.transmission, 0.998);
    EXPECT_DOUBLE_EQ(alpha.cost, 1.0);
    EXPECT_DOUBLE_EQ(alpha.hardness, 450.0);
    EXPECT_EQ(alpha.chemical_class, 1);
    EXPECT_STREQ(alpha.bubble_class, "A1");
    EXPECT_EQ(alpha.availability, 'P');

    GlassData g{};
    ASSERT_EQ(read_glass_data(alpha.file_position, 5, g), 0);
    EXPECT_STREQ(g.name, "ALPHA     ");
    EXPECT_EQ(g.dispersion_kind, kDispersionSellmeier);
    EXPECT_DOUBLE_EQ(g.dispersion[0], 1.03961212);
    EXPECT_DOUBLE_EQ(g.dispersion[5], 103.560653);
    EXPECT_EQ(g.thermal_kind, kThermalAbsolute);
    EXPECT_DOUBLE_EQ(g.thermal[5], 0.17);
    EXPECT_DOUBLE_EQ(g.tce, 71.0);
    EXPECT_EQ(g.table_flag, 0);

    // A table count of 55 gives 40 pairs.
    ASSERT_EQ(read_glass_data(cat.glasses[1].file_position, 5, g), 0);
    EXPECT_EQ(g.dispersion_kind, kDispersionPowerSeries);
    EXPECT_EQ(g.thermal_kind, kThermalDndT);
    EXPECT_DOUBLE_EQ(g.thermal[0], 2.5);
    EXPECT_EQ(g.table_flag, 1);
    EXPECT_EQ(g.table_count, kMaxTablePairs);
    // Table pair 39 holds the fixture's wavelength 0.30 + 0.02 × 39 = 1.08 and value 0.50 + 0.01 ×
    // 39 = 0.89.
    EXPECT_DOUBLE_EQ(g.table_wavelengths[39], 0.30 + 0.02 * 39);
    EXPECT_DOUBLE_EQ(g.table_values[39], 0.50 + 0.01 * 39);

    // Kind 4 reads no coefficients; the thermal data follow at once.
    g.dispersion[0] = -7.0;
    ASSERT_EQ(read_glass_data(cat.glasses[3].file_position, 5, g), 0);
    EXPECT_EQ(g.dispersion_kind, 4);
    EXPECT_DOUBLE_EQ(g.dispersion[0], -7.0);
    EXPECT_EQ(g.thermal_kind, kThermalDndT);
    EXPECT_DOUBLE_EQ(g.thermal[0], 3.5);
}

TEST_F(GlassLoadTest, ReadingFromAnUnloadedCatalogueGivesAir) {
    install_all();
    // Index 1 (misc.glc) is left unloaded. Reading from it yields air rather than an error, and
    // g's earlier kind is overwritten.
    fs::remove(tree.root() / "bin/glc/misc.glc");
    load();
    GlassData g{};
    g.dispersion_kind = kDispersionSellmeier;
    EXPECT_EQ(read_glass_data(0, 1, g), 0);
    EXPECT_STREQ(g.name, "AIR       ");
    EXPECT_EQ(g.dispersion_kind, kDispersionNone);
    // Index 8 lies one past the private catalogue at 7 and gives the unreadable message.
    EXPECT_EQ(read_glass_data(0, 8, g), kMsgCatalogUnreadable);
}

TEST_F(GlassLoadTest, LookupSearchesFromPrivateDownToObsolete) {
    install_all();
    tree.write_file("root/bin/glc/schott.glc", one_glass_catalog("N-BK7"));
    tree.write_file("root/bin/glc/obsolete.glc", one_glass_catalog("OLDONE"));
    tree.write_file("data/bin/glc/private.glc", one_glass_catalog("N-BK7"));
    ASSERT_TRUE(load().empty());
    char name[kGlassNameLength + 1];
    int catalog = -1;
    pad_glass_name("N-BK7", name);
    // N-BK7 is in both schott (5) and private (7). The private copy is found, so the search starts
    // at the private end.
    EXPECT_EQ(find_glass(name, catalog), glass_catalog(7).glasses[0].file_position);
    EXPECT_EQ(catalog, kPrivateCatalog);
    pad_glass_name("OLDONE", name);
    EXPECT_GE(find_glass(name, catalog), 0);
    EXPECT_EQ(catalog, kObsoleteCatalog);
    pad_glass_name("NOSUCH", name);
    EXPECT_EQ(find_glass(name, catalog), -1);
    // A glass found nowhere gives -1, and catalog is set to 0 rather than left at its earlier
    // value.
    EXPECT_EQ(catalog, 0);
}

// unsorted.glc holds A1 to A5 out of name order. It loads without a report, but find_glass misses
// at least one of them, which is all this test asserts.
TEST_F(GlassLoadTest, UnsortedCatalogueLoadsButBinarySearchMissesSome) {
    install_all();
    tree.write_file("root/bin/glc/shared.glc", fixture("unsorted.glc"));
    ASSERT_TRUE(load().empty());
    ASSERT_EQ(glass_catalog(6).count, 5);
    int missed = 0;
    for (const char* n : {"A1", "A2", "A3", "A4", "A5"}) {
        char name[kGlassNameLength + 1];
        pad_glass_name(n, name);
        int catalog;
        if (find_glass(name, catalog) < 0) ++missed;
    }
    EXPECT_GT(missed, 0);
}

TEST(GlassName, PaddedAndCutToTenCharacters) {
    char name[kGlassNameLength + 1];
    // Filling with 'x' first shows that pad_glass_name writes every blank and the terminator
    // itself.
    std::memset(name, 'x', sizeof name);
    pad_glass_name("SF6", name);
    EXPECT_STREQ(name, "SF6       ");
    pad_glass_name("ABCDEFGHIJKLMN", name);
    EXPECT_STREQ(name, "ABCDEFGHIJ");
}

TEST(GlassCacheTest, ResetLeavesAirAloneAndGrowingAddsEntries) {
    // The argument 10 is the number of wavelengths. After a reset, only entry 0, AIR, holds an
    // index array, with 1.0 at every wavelength.
    ASSERT_EQ(reset_glass_cache(10), 0);
    GlassCache& cache = glass_cache();
    EXPECT_EQ(cache.count, 1);
    EXPECT_EQ(cache.capacity, kGlassCacheStep);
    EXPECT_STREQ(cache.entries[0].name, "AIR       ");
    for (int w = 0; w < 10; ++w) EXPECT_EQ(cache.entries[0].index[w], 1.0);
    // One growth adds kGlassCacheStep entries, each with a blank name and an index array allocated
    // already.
    ASSERT_EQ(grow_glass_cache(), 1);
    EXPECT_EQ(cache.capacity, 2 * kGlassCacheStep);
    EXPECT_STREQ(cache.entries[2 * kGlassCacheStep - 1].name, "          ");
    ASSERT_NE(cache.entries[2 * kGlassCacheStep - 1].index, nullptr);

    // A glass added and the cache reset: "AIR" alone again, arrays kept.
    pad_glass_name("N-BK7", cache.entries[1].name);
    cache.entries[0].index[3] = 1.5;
    cache.count = 2;
    double* kept = cache.entries[1].index;
    ASSERT_EQ(reset_glass_cache(10), 0);
    EXPECT_EQ(cache.count, 1);
    EXPECT_STREQ(cache.entries[1].name, "          ");
    // The reset blanks the name but keeps the same index array, so the allocation is reused, not
    // freed.
    EXPECT_EQ(cache.entries[1].index, kept);
    EXPECT_EQ(cache.entries[0].index[3], 1.0);
    // Freeing leaves entries null, so the next test's reset starts from nothing.
    free_glass_cache();
    EXPECT_EQ(glass_cache().entries, nullptr);
}

}  // namespace

namespace {

// This reuses GlassLoadTest's setup and TearDown under a name of its own.
class CatalogueValuesTest : public GlassLoadTest {};

TEST_F(CatalogueValuesTest, NdAndVdRecomputedAtTheLensWavelengths) {
    install_all();
    tree.write_file("root/bin/glc/schott.glc", fixture("good.glc"));
    ASSERT_TRUE(load().empty());
    // These are the d, F and C wavelengths in micrometres, passed as a pointer and a count.
    const double lens[] = {0.5875618, 0.4861327, 0.6562725};
    ASSERT_EQ(recompute_catalog_dispersion({lens, 3}), 0);
    // N-BK7 at d, F and C, computed by hand from its Sellmeier form.
    const double nd = 1.516800034500589, nf = 1.522376289731229, nc = 1.514322347261375;
    double n, v;
    ASSERT_EQ(glass_nd_vd(0, 5, &n, &v), 0);
    EXPECT_NEAR(n, nd, 1e-10);
    // Abbe number: V = (nd − 1) / (nF − nC) from the three indices recomputed at the lens
    // wavelengths.
    EXPECT_NEAR(v, (nd - 1.0) / (nf - nc), 1e-6);
    // Kind 4 has no formula to compute with.
    ASSERT_EQ(glass_nd_vd(3, 5, &n, &v), 0);
    EXPECT_EQ(n, 0.0);
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(catalog_wavelengths()[1], 0.4861327);
    // good.glc holds four glasses, so index 4 is past the end. Catalogue 8 does not exist and
    // fails before the null outputs are touched.
    EXPECT_EQ(glass_nd_vd(4, 5, &n, &v), kMsgGlassNotDescribed);
    EXPECT_EQ(glass_nd_vd(0, 8, nullptr, nullptr), kMsgGlassNotDescribed);
    const double dfc[] = {kLineD, kLineF, kLineC};
    // The recomputation changes library-wide state, so the standard d, F and C lines are put back
    // for the tests that follow.
    recompute_catalog_dispersion({dfc, 3});
}

TEST_F(CatalogueValuesTest, DescriptionLine) {
    install_all();
    tree.write_file("root/bin/glc/schott.glc", fixture("good.glc"));
    ASSERT_TRUE(load().empty());
    std::string line;
    ASSERT_EQ(glass_description(0, 5, 3, line), 0);
    EXPECT_EQ(line,
              "ALPHA; n=1.516800; V=64.17; dens=2.51; hard=450; chem=1;\n dndT=1.5; TCE=71;"
              " bub=A1; trans=0.998; cost=1.00; avail=P");
    ASSERT_EQ(glass_description(2, 5, 2, line), 0);
    // GAMMA lacks these values, so they print as " - ", with cost as " * " and the bubble class
    // and availability as "?". Called with 2 rather than 3, the line also has no V field.
    EXPECT_EQ(line,
              "GAMMA; n=1.509064; dens= - ; hard= - ; chem= - ;\n dndT= - ; TCE= - ; bub=?;"
              " trans= - ; cost= * ; avail=?");
    EXPECT_EQ(glass_description(4, 5, 3, line), kMsgGlassNotDescribed);
}

}  // namespace
