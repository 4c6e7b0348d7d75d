#include "tests/support/special_data_lens.h"

#include <map>

namespace tavo_test {

std::string special_data_lens(const std::string& title, bool with_perfect_lens) {
    return "LEN NEW \"" + title +
           "\"\nEBR 5\nANG 5\nWV 0.58756 0.48613 0.65627\nWW 1 1 1\n"
           "NXT\nRD 100\nTH 5\nGLA MOD \"G1\" 1.6 50\nAP 10\nDT 1\n"  // 1: plain, decentred
           "NXT\nRD -100\nTH 5\nASP ASR 10\n"                         // 2: series asphere
           "NXT\nTH 5\nASP CNR 6\n"                                   // 3: cone asphere
           "NXT\nTH 5\nDOE DFR 10\n"                                  // 4: diffractive
           "NXT\nTH 5\nZOE ZRR 10\n"                                  // 5: zone plate
           "NXT\nTH 5\nHV1 0\nHV2 0\nHOR 1\n"                         // 6: hologram
           "NXT\nTH 5\nGDT ARG\n"                                     // 7: gradient index
           "NXT\nTH 5\nGDT GRD\n"                                     // 8: general gradient index
           "NXT\nTH 5\nAPN 2\nATP A REC\nATP B 4\n"                   // 9: special apertures
           "NXT\nTH 5\nBDI 3 1\n"                                     // 10: mesh
           "NXT\nTH 5\nSPL 3\n" +                                     // 11: spline
           std::string(with_perfect_lens ? "NXT\nTH 5\nPFL 50\n" : "") +  // 12: perfect lens
           "NXT\nTH 5\nNXT\nEND\n";
}

int special_data_surface(const std::string& symbol, bool with_perfect_lens) {
    static const std::map<std::string, int> kSurfaces = {
        {"as__l", 2},  {"at__l", 3},  {"cns_l", 3}, {"df__l", 4},  {"dwv_l", 4},  {"zr__l", 5},
        {"hwv_l", 6},  {"hx1_l", 6},  {"hy1_l", 6}, {"hz1_l", 6},  {"hx2_l", 6},  {"hy2_l", 6},
        {"hz2_l", 6},  {"dth_l", 7},  {"nz1_l", 7}, {"nz2_l", 7},  {"nz3_l", 7},  {"nz4_l", 7},
        {"nr1_l", 7},  {"nr2_l", 7},  {"nr3_l", 7}, {"nr4_l", 7},  {"gra__l", 8}, {"grb__l", 8},
        {"grc__l", 8}, {"grd__l", 8}, {"gwv_l", 8}, {"gnz__l", 8}, {"gmz_l", 8},  {"goz_l", 8},
        {"ay1", 9},    {"ay1_l", 9},  {"ay2", 9},   {"ay2_l", 9},  {"ax1", 9},    {"ax1_l", 9},
        {"ax2", 9},    {"ax2_l", 9},  {"aan", 9},   {"aan_l", 9},  {"avx__l", 9}, {"avy__l", 9},
        {"vx", 10},    {"sh", 11},    {"ss", 11},   {"pfl_l", 12}, {"pfm_l", 12},
    };
    const auto it = kSurfaces.find(symbol);
    if (it == kSurfaces.end() || (it->second == 12 && !with_perfect_lens)) return 1;
    return it->second;
}

std::string keyword_line(const SourceCommand& c, std::size_t i, const std::string& value,
                         const std::string& title) {
    const std::map<std::string, std::string> texts = {
        {"wavelength", "WV1"}, {"name", "\"G1\""}, {"medium", "AIR"}, {"title", title}};
    const bool polygon = c.symbol() == "avx__l" || c.symbol() == "avy__l";
    std::string line = c.symbol();
    for (std::size_t k = 0; k < c.params.size() && k <= i; ++k) {
        const SourceParam& p = c.params[k];
        std::string arg = "*";
        if (k == i) {
            arg = value;
        } else if (p.kind == "text" && p.name == "aperture") {
            arg = polygon ? "B" : "A";
        } else if (p.kind == "text" && texts.count(p.name) != 0) {
            arg = texts.at(p.name);
        } else if (p.kind == "int" &&
                   (p.name == "index" || p.name == "term" || p.name == "vertex" ||
                    p.name == "point" || p.name == "entry" || p.name == "row" || p.name == "side" ||
                    p.name == "surface")) {
            arg = "1";
        }
        line += " " + arg;
    }
    return line;
}

std::string output_mark(const std::string& name) {
    return "printf \"==" + name + "==\\n\"\n";
}

}  // namespace tavo_test
