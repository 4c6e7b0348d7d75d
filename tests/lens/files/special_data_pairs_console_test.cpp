// Every two kinds of special data on one surface, in both orders, entered in a lens block and
// read from a lens file: the surface either holds both, and the lens saved, opened again and
// saved again lists the same and gives the same file, or the second is refused with the message
// the file gives for it, and the lens is the one the first made. A lens block and a file of the
// same lines make the same lens. The kinds are every kind of special data the lens-entry
// commands of the tables make: a command added there without a kind here fails the test. The
// pairs run in parts by their first kind, one session of the program a way in and a part.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/dispatch_slots.h"
#include "tests/support/definition_sources.h"
#include "tests/support/special_data_lens.h"
#include "tests/support/sweep_parts.h"
#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace special_data_pairs {
namespace {

// The surface of the triplet that takes the pair: the flint's front, between the surfaces that
// open and close a module around it.
constexpr int kSurface = 3;

// A kind of special data: its lines at the surface, and lines it needs at the surfaces before
// and after it (a module's start or end, the source of a pickup).
struct Kind {
    const char* name;
    const char* lines;
    const char* before = "";
    const char* after = "";
};

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> kKinds = {
        {"even asphere", "AD 1e-7\nAE -2e-10\nAF 1e-13\nAG -1e-16"},
        {"series asphere", "ASP ASR 6\nAS2 1e-7\nAS3 -2e-10"},
        {"odd asphere", "ASP ISR 6\nAT3 1e-6\nAT5 -1e-8"},
        {"cone asphere", "ASP CNR 4\nCNS 0.001\nAT3 1e-6"},
        {"Zernike asphere", "ASP ZSR 4\nAS1 1e-4"},
        {"radial asphere", "ASP ARA 3\nAS1 1e-4"},
        {"asphere of a form and order", "ASP 101 1004\nAS1 1e-6"},
        {"decentre and tilt", "DT 1\nDCX 0.05\nDCY 0.1\nDCZ 0.02\nTLA 0.5\nTLB 0.2\nTLC 1"},
        {"tilts first", "DT -1\nDCY 0.1\nTLA 0.5"},
        {"decentre in the frame of a surface", "DCY 0.1\nGC 1"},
        {"coordinate return", "RCO 1"},
        {"bend", "BEN"},
        {"decentre pickup", "PK TD -1", "DCY 0.2"},
        {"mirrored decentre pickup", "PK TDM -1", "DCY 0.2"},
        {"toric", "CVX -0.02"},
        {"toric by radius", "RDX -60"},
        {"hologram",
         "HV1 1\nHV2 -1\nHOR 1\nHWV 0.6328\nHX1 1\nHY1 2\nHZ1 -100\nHX2 -1\nHY2 -2\nHZ2 100"},
        {"diffractive", "DOE DFR 4\nDOR 2\nDWV 0.55\nDF1 -1e-4\nDF2 1e-6"},
        {"odd diffractive", "DOE DRA 3\nDF1 1e-4"},
        {"zone plate", "ZOE ZRR 4\nZRT 1\nZR1 1e-4"},
        {"diffractive pickup", "PK DFC -1", "DOE DFR 2\nDF1 1e-4"},
        {"gradient index",
         "GDT ARG\nDTH 0.5\nNZ1 WV1 0.001\nNZ2 WV1 1e-5\nNZ3 WV1 1e-7\nNZ4 WV1 1e-9\n"
         "NR1 WV1 -1e-4\nNR2 WV1 1e-6\nNR3 WV1 1e-8\nNR4 WV1 1e-10"},
        {"general gradient index",
         "GDT GRD\nGWV 0.6\nGMZ 0.1\nGOZ 0.2\nGNZ0 1e-4\nGRA1 1e-5\nGRB2 1e-6\nGRC3 1e-7\n"
         "GRD4 1e-8"},
        {"special apertures",
         "APN 2\nATP A ELL\nAY1 A -8\nAY2 A 8\nAX1 A -6\nAX2 A 6\nAAN A 10\nAAC A TRA\nAGN A 1\n"
         "ATP B 3\nAVX1 B 0\nAVY1 B 1\nAVX2 B 1\nAVY2 B 0\nAVX3 B -1\nAVY3 B 0\nAAC B OBS"},
        {"special aperture pickup", "APN 1\nAPK A -1 A", "APN 1\nAY1 A -9\nAY2 A 9"},
        {"spline", "SPL 2\nSH 1 4\nSH 2 8\nSS 2 -0.05"},
        {"perfect lens", "PFL 200\nPFM -0.5"},
        {"mesh",
         "BDI 4 2\nVX 1 0 0 0\nVX 2 1 0 0 0\nVX 3 0 1 0\nVX 4 1 1 0 1\nPF 1 1 2 3\n"
         "PF 2 2 3 4 1"},
        {"drawn off", "DRW OFF"},
        {"drawn by its aperture", "DRW AP"},
        {"drawn", "DRW ON"},
        {"module start", "LMO ELE\nLMN \"flint\"", "", "LME"},
        {"module end", "LME", "LMO EGR\nLMN \"pair\""},
        {"grating", "GOR 1\nGSP 0.002"},
        {"Fresnel", "FRN FRESNEL\nFCV 0.01\nFCC -1"},
        {"alternate intersection", "ASI ALTERNATE"},
        {"total reflection only", "TIR YES"},
        {"rod", "ROD YES"},
        {"note", "NOT \"a note\""},
        {"tolerances",
         "THT 0.05\nDCT HLD 0.01\nSPT 2\nIRT 0.5\nRDT 0.5\nRNT 1\nTLT 0.1\nCCT 0.1\nDZT 0.02\n"
         "VNT 0.3\nDXT 0.01\nTBT 0.1\nCDX 0.01\nCDY 0.01\nCCA 0.1\nCCB 0.1\nCAA 0.2\nCAB 0.2"},
        {"element drawing",
         "ELMTTL \"lens\" \"D-1\" \"2024\" 1\nELMMED 20 0.1 0.16 3 2 1 1 2 3 0 -0.1\n"
         "ELMSF1 1 -42 0.1 0.25 3\nELMSF2 1 0.5 0.25 0.1 0.1 0.1\n"
         "ELMSF3 1 0.1 0.2 2 3 1 0 1 2\nELMSF4 1 \"a\" \"b\""},
        {"skip", "SKP 5"},
        {"expansion", "TCE 100"},
        {"conic", "CC -0.5"},
        {"curvature pickup", "PK CV -2 0"},
        {"thickness pickup", "PK TH -1 0"},
        {"aperture pickup", "PK AP -1"},
        {"aperture check", "AP CHK 9"},
    };
    return kKinds;
}

// The handlers of the lens-entry commands that put data on a surface beside its radius,
// thickness, aperture and glass: toric, decentre, modules, drawing data, aspheres, gradient
// index, hologram, spline, diffractive, special apertures, perfect lens, tolerances, the
// element drawing, and the pickups.
const std::set<int> kSurfaceDataHandlers = {
    kSlotToleranceData,   kSlotSetElementData,  kSlotPickup,      kSlotToricCurvature,
    kSlotDecentreTilt,    kSlotLensModule,      kSlotDrawingData, kSlotPolynomialAsphere,
    kSlotGrinData,        kSlotHologramData,    kSlotAsphereData, kSlotSplineProfile,
    kSlotDiffractiveData, kSlotSpecialAperture, kSlotPerfectLens};
// The surface data handler's commands of special surface items.
const std::set<std::string> kSurfaceItems = {"gor", "gsp", "frn", "fcv", "fcc", "rod", "asi",
                                             "tir", "dor", "skp", "not", "tce", "cc"};
// Commands of those handlers that make no data of a surface: the tolerances' test wavelength,
// the lens-wide grouping of a range, and the commands that take data away.
const std::set<std::string> kNoSurfaceData = {"twl", "grp", "ugr", "bdd"};

// The words the lines of the kinds begin with, lower case.
std::set<std::string> words_of_kinds() {
    std::set<std::string> words;
    for (const Kind& k : kinds()) {
        for (const char* text : {k.lines, k.before, k.after}) {
            std::istringstream in(text);
            for (std::string line; std::getline(in, line);) {
                std::string word = line.substr(0, line.find(' '));
                for (char& c : word) c = static_cast<char>(std::tolower(c));
                words.insert(word);
            }
        }
    }
    return words;
}

// Whether a line of the kinds runs the command: by its name, or, for a name that ends in "_",
// by that name with a number in place of the "_" (AS2 for as_).
bool used_by_kinds(const std::set<std::string>& words, const std::string& name) {
    if (words.count(name) != 0) return true;
    if (name.empty() || name.back() != '_') return false;
    const std::string stem = name.substr(0, name.size() - 1);
    for (const std::string& w : words) {
        if (w.size() > stem.size() && w.compare(0, stem.size(), stem) == 0 &&
            w.find_first_not_of("0123456789", stem.size()) == std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(SpecialDataPairsConsole, EveryCommandThatPutsDataOnASurfaceHasAKind) {
    const std::set<std::string> words = words_of_kinds();
    std::size_t checked = 0;
    for (const tavo_test::SourceCommand& c : tavo_test::read_definition_sources()) {
        if (!c.lens_data || c.params.empty() || c.file == "import.def") continue;
        const std::string& name = c.names.front();
        const bool special = kSurfaceDataHandlers.count(c.handler) != 0 ||
                             (c.handler == kSlotSurfaceData && kSurfaceItems.count(name) != 0);
        if (!special || kNoSurfaceData.count(name) != 0) continue;
        ++checked;
        EXPECT_TRUE(used_by_kinds(words, name)) << name << " makes special data no kind gives";
    }
    EXPECT_GT(checked, 80u);
}

std::string mark(const std::string& name) {
    return tavo_test::output_mark(name);
}

// A saved file after its header line, which carries the sums.
std::string file_body(const std::filesystem::path& path) {
    const std::string text = tavo_test::read_file(path);
    const std::size_t first = text.find('\n');
    return first == std::string::npos ? "(none)" : text.substr(first);
}

std::string joined(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + "\n" + b;
}

// The lines of a file with text added at the end of surface n's lines (the image surface's end
// at the END line).
std::string with_lines_at(const std::string& file, int n, const std::string& text) {
    if (text.empty()) return file;
    std::size_t at = file.find("NXT  // SRF " + std::to_string(n + 1) + "\n");
    if (at == std::string::npos) at = file.find("\nEND ") + 1;
    return file.substr(0, at) + text + "\n" + file.substr(at);
}

// What the program said while a kind was entered or a file read: the messages it showed, and
// whether anything was refused.
std::string messages_of(const std::string& said) {
    std::string out;
    std::size_t at = 0;
    while ((at = said.find("TAVO LT:", at)) != std::string::npos) {
        const std::size_t end = said.find("[OK", at);
        std::string text = said.substr(at, end == std::string::npos ? 200 : end - at);
        // The reader names the line a message came from; typed, it is the command's.
        const std::size_t call = text.find("Error in the call of");
        if (call != std::string::npos) text = text.substr(text.find('\n', call) + 1);
        out += text + "|";
        at += 8;
    }
    return out;
}

// A pickup on a surface with a skip link: the set-up goes past that surface and never resolves
// it, so that the surface lists the value it had before; that is the set-up's matter, not the
// file's.
bool unresolved_pickup(int a, int b) {
    if (b < 0) return false;
    const std::string one = kinds()[a].name;
    const std::string other = kinds()[b].name;
    const auto pickup = [](const std::string& n) {
        return n == "curvature pickup" || n == "thickness pickup";
    };
    return (one == "skip" && pickup(other)) || (other == "skip" && pickup(one));
}

// A kind that is one line at the surface and nothing at the others.
bool one_line(const Kind& k) {
    return std::string(k.lines).find('\n') == std::string::npos && k.before[0] == '\0' &&
           k.after[0] == '\0';
}

struct Case {
    int first;
    int second;  // -1: the first alone
    std::string id;
};

// The cases of one way in (a lens block typed, or a file opened) whose first kinds are given,
// in one run of the program; what each said and left is read back by its id.
struct Sweep {
    std::string shown;
    std::vector<Case> cases;
    // Where each mark line (==name==) begins and where the text after it begins.
    std::map<std::string, std::pair<std::size_t, std::size_t>> marks;

    void find_marks() {
        for (std::size_t at = 0; at < shown.size();) {
            std::size_t end = shown.find('\n', at);
            if (end == std::string::npos) end = shown.size();
            if (end - at > 4 && shown.compare(at, 2, "==") == 0 &&
                shown.compare(end - 2, 2, "==") == 0) {
                marks.emplace(shown.substr(at + 2, end - at - 4), std::make_pair(at, end + 1));
            }
            at = end + 1;
        }
    }
    // The text between two marks.
    std::string between(const std::string& from, const std::string& to) const {
        const auto a = marks.find(from);
        const auto b = marks.find(to);
        if (a == marks.end() || b == marks.end()) return "(no mark " + from + " or " + to + ")";
        return shown.substr(a->second.second, b->second.first - a->second.second);
    }
};

// In the sanitizer build, where a session's every line costs several times as much, a first
// kind meets the second kinds of a fixed eighth of the table (those whose number added to its
// own is a multiple of eight) beside none: every kind still comes first in its part, comes
// second after several others, and alone; the normal build runs every pair.
constexpr int kSecondKindStride = 8;

bool pair_sampled(int first, int second) {
    return !tavo_test::sanitizer_build() || second < 0 || (first + second) % kSecondKindStride == 0;
}

Sweep sweep(tavo_test::TempTree& tree, const std::string& way, const std::string& base_file,
            const std::vector<int>& firsts) {
    const std::string folder = "\"" + tree.base().string() + "\"";
    const std::string listing = "LEN -1\nlist_special 0 0 0 0\n";
    Sweep out;
    std::string lines;
    const int count = static_cast<int>(kinds().size());
    for (const int a : firsts) {
        for (int b = -1; b < count; ++b) {
            if (b == a || unresolved_pickup(a, b) || !pair_sampled(a, b)) continue;
            const Kind& first = kinds()[a];
            const Kind none{"", ""};
            const Kind& second = b < 0 ? none : kinds()[b];
            const std::string id = way + std::to_string(a) + "_" + std::to_string(b + 1);
            out.cases.push_back({a, b, id});
            const std::string before = joined(first.before, second.before);
            const std::string at = joined(first.lines, second.lines);
            const std::string after = joined(first.after, second.after);
            std::string entered;
            if (way == "file") {
                std::string text = with_lines_at(base_file, kSurface - 1, before);
                text = with_lines_at(text, kSurface, at);
                text = with_lines_at(text, kSurface + 1, after);
                tree.write_file(id + ".len", text);
                entered = "open " + folder + " " + id + " no\n";
            } else {
                entered = "open " + folder + " base no\nLEN\ngto " + std::to_string(kSurface - 1) +
                          "\n" + (before.empty() ? "" : before + "\n") + "NXT\n" + at + "\nNXT\n" +
                          (after.empty() ? "" : after + "\n") + "END\n";
            }
            lines += mark("in" + id) + entered + mark("entered" + id) + "save_as " + folder + " a" +
                     id + "\n" + mark("listing" + id) + listing + mark("saved" + id) + "open " +
                     folder + " a" + id + " no\n" + mark("opened" + id) + listing +
                     mark("listed" + id) + "save_as " + folder + " b" + id + "\n";
        }
    }
    lines += mark("done");
    out.shown = tavo_test::run_tavolt_in_tree(tree, lines, 280).shown;
    out.find_marks();
    return out;
}

// The kinds by their number, the first of a pair.
const std::vector<int>& first_kinds() {
    static const std::vector<int> kFirsts = [] {
        std::vector<int> out;
        for (int a = 0; a < static_cast<int>(kinds().size()); ++a) out.push_back(a);
        return out;
    }();
    return kFirsts;
}

constexpr std::size_t kFirstKindsPerPart = 6;

class SpecialDataPairSweep : public ::testing::TestWithParam<tavo_test::SweepPart> {};

TEST_P(SpecialDataPairSweep, EveryPairOnASurfaceIsHeldAndGivenBackOrTheSecondIsRefused) {
    // Every first kind of the part, also in the sanitizer build: there the pairs are sampled by
    // their second kind (pair_sampled), so that every kind still comes second.
    const std::vector<int> firsts = tavo_test::rows_of(first_kinds(), GetParam(), 1);
    ASSERT_FALSE(firsts.empty());
    tavo_test::TempTree tree(tavo_test::memory_temp_folder());
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string base_file = tavo_test::read_file(std::filesystem::path(TAVO_INSTALL_DIR) /
                                                       "public/len/cooke_triplet.len");
    ASSERT_NE(base_file.find("NXT  // SRF 5\n"), std::string::npos);
    tree.write_file("base.len", base_file);

    const Sweep typed = sweep(tree, "typed", base_file, firsts);
    const Sweep read = sweep(tree, "file", base_file, firsts);
    for (const Sweep* s : {&typed, &read}) {
        ASSERT_NE(s->shown.find("==done=="), std::string::npos)
            << s->shown.substr(s->shown.size() > 3000 ? s->shown.size() - 3000 : 0);
        // Six marks a case, and the last: every case is read from its own part of the output.
        ASSERT_EQ(s->marks.size(), 6 * s->cases.size() + 1);
    }
    const auto between = [](const Sweep& s, const std::string& from, const std::string& to,
                            const std::string& id) { return s.between(from + id, to + id); };
    for (std::size_t k = 0; k < typed.cases.size(); ++k) {
        const Case& c = typed.cases[k];
        const std::string pair = std::string(kinds()[c.first].name) + " then " +
                                 (c.second < 0 ? "nothing" : kinds()[c.second].name);
        for (const Sweep* s : {&typed, &read}) {
            const std::string& id = s->cases[k].id;
            SCOPED_TRACE(pair + (s == &typed ? " (typed in a block)" : " (in a file)"));
            const std::string said = between(*s, "in", "entered", id);
            const bool refused = said.find("Error") != std::string::npos;
            const std::string a = file_body(tree.base() / ("a" + id + ".len"));
            const std::string before = between(*s, "listing", "saved", id);
            if (c.second < 0) {
                EXPECT_FALSE(refused) << said;
            } else if (refused && one_line(kinds()[c.second])) {
                // A kind of one line refused: the lens is the one the first kind made alone. (The
                // other lines of a longer kind may stand where one of them is refused.)
                const std::string alone =
                    (s == &typed ? "typed" : "file") + std::to_string(c.first) + "_0";
                EXPECT_EQ(a, file_body(tree.base() / ("a" + alone + ".len"))) << said;
                EXPECT_EQ(before, between(*s, "listing", "saved", alone));
            }
            const std::string opening = between(*s, "saved", "opened", id);
            EXPECT_EQ(opening.find("Error"), std::string::npos) << opening;
            EXPECT_EQ(between(*s, "opened", "listed", id), before);
            EXPECT_EQ(file_body(tree.base() / ("b" + id + ".len")), a);
        }
        // A block and a file of the same lines: the same refusals, the same lens.
        SCOPED_TRACE(pair);
        const std::string typed_said = between(typed, "in", "entered", c.id);
        const std::string read_said = between(read, "in", "entered", read.cases[k].id);
        EXPECT_EQ(messages_of(typed_said), messages_of(read_said)) << typed_said << "\n----\n"
                                                                   << read_said;
        EXPECT_EQ(file_body(tree.base() / ("a" + c.id + ".len")),
                  file_body(tree.base() / ("a" + read.cases[k].id + ".len")));
    }
}

INSTANTIATE_TEST_SUITE_P(FirstKinds, SpecialDataPairSweep,
                         ::testing::ValuesIn(tavo_test::sweep_parts(first_kinds().size(),
                                                                    kFirstKindsPerPart)),
                         tavo_test::sweep_part_name);

}  // namespace
}  // namespace special_data_pairs
