// Values that are not finite (a product that overflows, its negative, their difference) typed
// into the lens every way a user can: the lens-data commands outside and inside a lens block,
// the command language's lens variables, a number cell of the surface sheet, and the scaling of
// the lens (by a factor too large as well). Each is
// refused with a message naming the value, the lens keeps what it had, and the lens saved
// afterwards opens again to the very same listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace non_finite {
namespace {

struct Case {
    const char* line;
    const char* value;  // as the message names it
    // What the message says after it: lens data keeps its old value; a command refuses the
    // argument before it runs.
    const char* rest = ": the old value stays";
};

const Case kCases[] = {
    {"ebr p", "inf"},
    {"ebr q", "nan"},
    {"nao p", "inf"},
    {"obh n", "-inf"},
    {"ang p", "inf"},
    {"wv p", "inf"},
    {"ww p 1 1", "inf"},
    {"wv_ 2 q", "nan"},
    {"uni p", "inf"},
    {"ebr = p", "inf"},
    {"ebr += n", "-inf"},
    {"th[1] = q", "nan"},
    {"cc[1] = n", "-inf"},
    {"wavelength[1] = p", "inf"},
    // Inside a lens block, at surface 1.
    {"LEN\nNXT\nrd p", "inf"},
    {"th q", "nan"},
    {"cc n", "-inf"},
    {"dcx p\nEND", "inf"},
    // The surface sheet's current number cell.
    {"surface_sheet\np\nexit_levels", "inf"},
    // Scaling the lens by a factor, and to a focal length.
    {"scale 3 1 0 2 p", "inf", ""},
    {"scale 0 0 0 0 q", "nan", ""},
};

// The whole-lens listing that follows each "LEN -1", up to the value printed after it.
std::vector<std::string> listings(const std::string& shown) {
    std::vector<std::string> out;
    for (std::size_t at = shown.find("RADIUS DATA"); at != std::string::npos;
         at = shown.find("RADIUS DATA", at + 1)) {
        out.push_back(shown.substr(at, shown.find("Value: ", at) - at));
    }
    return out;
}

TEST(NonFiniteConsole, EverySetterAndCellRefusesItAndTheSavedLensOpensTheSame) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string folder = tree.base().string();
    std::string lines =
        "LEN NEW \"Mirror\"\nEBR 10\nANG 0.5\nNXT\nRD -200\nTH -100\nRFL\nCC -1\nNXT\nEND\n"
        "h = 1e30\np = h*h*h*h*h*h*h*h*h*h*h\nn = -p\nq = p - p\nLEN -1\n0 + ebr\n";
    for (const Case& c : kCases) lines += std::string(c.line) + "\n";
    // A finite factor that would take the lens's lengths past what a number holds.
    lines += "scale 3 1 0 2 h*h*h*h\n";
    lines += "LEN -1\n0 + ebr\nsave_as \"" + folder + "\" kept\nopen \"" + folder +
             "\" kept no\nLEN -1\n0 + ebr\n";
    const std::string shown = tavo_test::run_tavolt(tree, lines).shown;
    // One refusal a case, in order, each naming its value.
    std::size_t at = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        const std::string message =
            std::string("The value ") + c.value + " is not a finite number" + c.rest;
        at = shown.find(message, at);
        ASSERT_NE(at, std::string::npos) << shown;
        at += message.size();
    }
    EXPECT_EQ(shown.find("is not a finite number", at), std::string::npos) << shown;
    EXPECT_NE(shown.find("the factor must lie between 1e-100 and 1e100", at), std::string::npos)
        << shown;
    // Before, after and reopened: the same lens.
    const std::vector<std::string> lens = listings(shown);
    ASSERT_EQ(lens.size(), 3u) << shown;
    EXPECT_NE(lens[0].find("ENT BEAM RADIUS      10.000000"), std::string::npos) << lens[0];
    EXPECT_EQ(lens[1], lens[0]);
    EXPECT_EQ(lens[2], lens[0]);
    const std::string file = tavo_test::read_file(tree.base() / "kept.len");
    EXPECT_NE(file.find("EBR"), std::string::npos) << file;
    for (const char* word : {"inf", "nan", "INF", "NAN"}) {
        EXPECT_EQ(file.find(word), std::string::npos) << file;
    }
}

}  // namespace
}  // namespace non_finite
