// A private glass catalogue edited by hand so that its header counts other glasses than it
// holds, run through the console program: it is reported at start, every glass it holds can be
// used, and no store or delete rewrites it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

// A namespace of its own: the test programs are built from combined sources.
namespace private_catalog_console {

namespace fs = std::filesystem;

// Two glass lines in the writer's own form.
const char kZeta[] =
    "ZETA       1.500000 0.00 0.00 0.0 0 1.000 0.00 0     0 ? ? 1 6 2.25000000e+00 "
    "0.00000000e+00 0.00000000e+00 0.00000000e+00 0.00000000e+00 0.00000000e+00 0 0 0 0\n";
const char kZetb[] =
    "ZETB       1.600000 0.00 0.00 0.0 0 1.000 0.00 0     0 ? ? 1 6 2.56000000e+00 "
    "0.00000000e+00 0.00000000e+00 0.00000000e+00 0.00000000e+00 0.00000000e+00 0 0 0 0\n";

int times_shown(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

TEST(PrivateCatalogConsole, ACatalogueWhoseCountDiffersFromItsGlassesIsNeverRewritten) {
    struct Case {
        const char* name;
        const char* header;
        int counted;
    };
    const Case cases[] = {
        {"count below the glass lines", "5.40     1 Private\n", 1},
        {"count above the glass lines", "5.40     3 Private\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        const std::string before = std::string(c.header) + kZeta + kZetb;
        const fs::path catalogue = tree.write_file("data/bin/glc/private.glc", before);
        const std::string path = catalogue.string();
        const tavo_test::TavoltRun run =
            tavo_test::run_tavolt(tree,
                                  "private_glass 0 0 \"NEWONE\" 2.25\n"
                                  "private_glass 0 0 \"ZETA\" 2.4\n"
                                  "private_glass 1 0 \"ZETB\"\n"
                                  "glass_catalog 2 7 0 0 \"ZETB\"\n"
                                  "new_lens t 0 2\nexit_levels\ngla 1 ZETB\nprint \"on\"\n");
        EXPECT_EQ(run.exit_code, 0);
        const std::string mismatch = "The glass catalogue " + path +
                                     " holds 2 glasses where its first line says " +
                                     std::to_string(c.counted);
        // Once at start, and once for each of the three edits refused.
        EXPECT_EQ(times_shown(run.shown, mismatch), 4) << run.shown;
        EXPECT_EQ(run.shown.find("stored in the private catalogue"), std::string::npos)
            << run.shown;
        EXPECT_EQ(run.shown.find("deleted from the private catalogue"), std::string::npos)
            << run.shown;
        // The glass the count leaves out is there to describe and to use.
        EXPECT_NE(run.shown.find("PRIVATE catalogue: 2 glasses"), std::string::npos) << run.shown;
        EXPECT_NE(run.shown.find(" ZETB      "), std::string::npos) << run.shown;
        EXPECT_EQ(run.shown.find("is in no glass catalogue"), std::string::npos) << run.shown;
        EXPECT_NE(run.shown.find("on\n"), std::string::npos) << run.shown;
        EXPECT_EQ(tavo_test::read_file(catalogue), before);
    }
}

// A private catalogue that is an empty file holds no glass to lose: it is an empty catalogue,
// unsaid, and the first glass stored writes it. One that is no catalogue (a damaged header, a
// line that gives no glass) is said at start with why, and no store replaces it.
TEST(PrivateCatalogConsole, AnEmptyCatalogueTakesGlassesAndADamagedOneIsSaidAndKept) {
    struct Case {
        const char* name;
        std::string text;
        bool stored;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"a header of no catalogue", "[TAVO LT 5.40]\n" + std::string(kZeta), false},
        {"a glass line of no glass", std::string("5.40     2 Private\n") + kZeta + "ZETB 1.6 x\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        const fs::path catalogue = tree.write_file("data/bin/glc/private.glc", c.text);
        const tavo_test::TavoltRun run =
            tavo_test::run_tavolt(tree, "private_glass 0 0 \"NEWONE\" 2.25\n");
        EXPECT_EQ(run.exit_code, 0);
        const std::string said = "The glass catalogue " + catalogue.string() +
                                 " cannot be read: it is no glass catalogue, or a damaged one. "
                                 "Its glasses are not in use, and no glass is stored into it";
        if (c.stored) {
            EXPECT_EQ(run.shown.find("cannot be read"), std::string::npos) << run.shown;
            EXPECT_NE(run.shown.find("Glass NEWONE stored in the private catalogue"),
                      std::string::npos)
                << run.shown;
            EXPECT_NE(tavo_test::read_file(catalogue).find("NEWONE"), std::string::npos);
        } else {
            EXPECT_EQ(times_shown(run.shown, said), 1) << run.shown;
            EXPECT_EQ(run.shown.find("stored in the private catalogue"), std::string::npos)
                << run.shown;
            EXPECT_EQ(tavo_test::read_file(catalogue), c.text);
        }
    }
}

// Glasses whose values are far beyond any real glass (coefficients of 1e99 give an index of
// 6.5e49; a thermal expansion of 1e70) are stored as the catalogue reads them back: the next
// run reads the whole catalogue, stores and deletes in it, and a lens of such a glass opens as
// it was saved. Written with their column's decimals these numbers were longer than a number
// the reader takes, and the catalogue was not read again: every private glass was lost.
TEST(PrivateCatalogConsole, GlassesOfExtremeValuesAreReadBackWithTheWholeCatalogue) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const fs::path catalogue = tree.data() / "bin" / "glc" / "private.glc";
    const tavo_test::TavoltRun first = tavo_test::run_tavolt_in_tree(
        tree,
        "private_glass 0 0 \"HUGE\" 1e99 1e99 1e99 1e-99 1e-99 1e-99\n"
        "private_glass 0 0 \"WARM\" 2.3 -0.01 0.01 0 0 0 1e70\n"
        "private_glass 0 0 \"PLAIN\" 2.25\n"
        "new_lens t 0 2\nexit_levels\ngla 1 HUGE\ngla 2 WARM\n"
        "printf \"==listed==\\n\"\nLEN -1\nprintf \"==end==\\n\"\nsave_as . extreme\n",
        120);
    EXPECT_EQ(first.exit_code, 0);
    EXPECT_EQ(times_shown(first.shown, "stored in the private catalogue"), 3) << first.shown;
    const std::string file = tavo_test::read_file(catalogue);
    for (const char* line : {"\nHUGE ", "\nWARM ", "\nPLAIN "}) {
        EXPECT_NE(file.find(line), std::string::npos) << line << "\n" << file;
    }

    const tavo_test::TavoltRun second = tavo_test::run_tavolt_in_tree(
        tree,
        "glass_catalog 0 7\nprivate_glass 0 0 \"MORE\" 2.4\nprivate_glass 1 0 \"PLAIN\"\n"
        "open . extreme no\nprintf \"==listed==\\n\"\nLEN -1\nprintf \"==end==\\n\"\n",
        120);
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_EQ(second.shown.find("cannot be read"), std::string::npos) << second.shown;
    EXPECT_EQ(second.shown.find("Error"), std::string::npos) << second.shown;
    EXPECT_NE(second.shown.find("PRIVATE catalogue: 3 glasses"), std::string::npos) << second.shown;
    EXPECT_NE(second.shown.find("Glass MORE stored"), std::string::npos) << second.shown;
    EXPECT_NE(second.shown.find("Glass PLAIN deleted"), std::string::npos) << second.shown;
    auto listing = [](const std::string& shown) {
        const std::size_t from = shown.find("==listed==\n");
        const std::size_t to = shown.find("==end==");
        return from == std::string::npos || to == std::string::npos ? std::string("(none)")
                                                                    : shown.substr(from, to - from);
    };
    EXPECT_NE(listing(first.shown).find("HUGE"), std::string::npos) << first.shown;
    EXPECT_EQ(listing(second.shown), listing(first.shown));
}

// Glasses added by hand at the end of the file, before the glasses of their names' order, one in
// small letters, with the count put right: they are found by their names like the others, and a
// store keeps every glass.
TEST(PrivateCatalogConsole, AGlassAddedByHandOutOfOrderIsFoundAndKept) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    std::string added = kZeta;
    added.replace(0, 4, "ALFA");
    std::string small = kZetb;
    small.replace(0, 4, "beta");
    const fs::path catalogue =
        tree.write_file("data/bin/glc/private.glc",
                        std::string("5.40     4 Private\n") + kZeta + "\n" + kZetb + added + small);
    const tavo_test::TavoltRun run =
        tavo_test::run_tavolt(tree,
                              "glass_catalog 2 7 0 0 \"ALFA\"\n"
                              "new_lens t 0 2\nexit_levels\ngla 1 ALFA\ngla 2 beta\n"
                              "list_radii\n"
                              "private_glass 0 0 \"NEWONE\" 2.25\n");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.shown.find("is in no"), std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find(" ALFA      "), std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find("ALFA C"), std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find("BETA C"), std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find("Glass NEWONE stored"), std::string::npos) << run.shown;
    // Rewritten whole, in the order of the names, and read so at the next start.
    const std::string after = tavo_test::read_file(catalogue);
    EXPECT_EQ(after.rfind("5.40     5 Private\nALFA ", 0), 0u) << after;
    for (const char* name : {"\nBETA ", "\nNEWONE ", "\nZETA ", "\nZETB "})
        EXPECT_NE(after.find(name), std::string::npos) << name << after;
    const tavo_test::TavoltRun again = tavo_test::run_tavolt(tree, "glass_catalog 0 7\n");
    EXPECT_NE(again.shown.find(
                  "PRIVATE catalogue: 5 glasses\nALFA       BETA       NEWONE     ZETA       ZETB"),
              std::string::npos)
        << again.shown;
}

}  // namespace private_catalog_console
