#include "tests/support/special_data_lens.h"

#include <algorithm>
#include <map>
#include <vector>

namespace tavo_test {

std::string special_data_lens(const std::string& title) {
    return "LEN NEW \"" + title +
           "\"\nEBR 5\nANG 5\nSNO1 \"Lens note\"\nELMDF1 0.16 0.1 0.25 0.5 0.2 0.1\n"
           "WV 0.58756 0.48613 0.65627\nWW 1 1 1\n"
           // 1: an element (a module) begins; model glass, decentred,
           // tolerances and an element drawing.
           "NXT\nLMO ELE\nLMN \"Doublet\"\nRD 100\nTH 5\nGLA MOD \"G1\" 1.6 50\nAP 10\n"
           "DT 1\nDCY 0.1\nTHT 0.05\nRDT HLD 0.5\n"
           "ELMTTL \"Title\" \"1\" \"2024\" 0\nELMSF2 1 0.1 0.2 0.3 0.4 0.5\n"
           // 2: series asphere, a note and a drawing switch; the module ends.
           "NXT\nRD -100\nTH 5\nASP ASR 10\nNOT \"Surface note\"\nDRW ON\nLME\n"
           // 3: cone asphere, reference surface, decentred in the frame of surface 1.
           "NXT\nTH 5\nASP CNR 6\nRFS\nDT 1\nGC 1\n"
           "NXT\nPK CV -3 0\nTH 5\nDOE DFR 10\n"  // 4: diffractive, curvature pickup
           "NXT\nPK TH -4 0\nZOE ZRR 10\n"        // 5: zone plate, thickness pickup
           // 6: hologram on a polynomial asphere, coordinate return.
           "NXT\nTH 5\nHV1 0\nHV2 0\nHOR 1\nAD 1e-6\nAE 1e-9\nRCO 1\n"
           "NXT\nTH 5\nGDT ARG\nGSP 0.001\nGOR 1\n"             // 7: gradient index, grating
           "NXT\nTH 5\nGDT GRD\nFRN FRESNEL\nFCV 0.001\n"       // 8: general gradient, Fresnel
           "NXT\nTH 5\nAPN 2\nATP A REC\nATP B 4\nCVX 0.002\n"  // 9: special apertures, toric
           // 10: curvature solve into a glass given by its indices, spline profile and mesh.
           "NXT\nPU -0.05\nGLA \"G2\" 1.5 1.51 1.49\nTH 5\nSPL 3\n"
           "BDI 3 1\nVX 1 0 0 0\nVX 2 1 0 0\nVX 3 0 1 0\nPF 1 1 2 3\n"
           "NXT\nPY 0\nPFL 50\n"  // 11: perfect lens, thickness solve
           "NXT\nEND\n";
}

std::string special_data_optimisation() {
    return "OPE NEW\nO 1 \"OP1 - 80\"\nEND\nVAR NEW\nV 1 2 1 CV\nEND\n";
}

int special_data_surface(const std::string& symbol) {
    static const std::map<std::string, int> kSurfaces = {
        {"v_v", 2},    {"as__l", 2},  {"asp_l", 2},   {"not_l", 2},  {"drw_l", 2},  {"at__l", 3},
        {"cns_l", 3},  {"gc_l", 3},   {"df__l", 4},   {"dwv_l", 4},  {"doe_l", 4},  {"dor_l", 4},
        {"pk", 4},     {"pk_l", 4},   {"zr__l", 5},   {"zoe_l", 5},  {"zrt_l", 5},  {"ad_l", 6},
        {"ae_l", 6},   {"af_l", 6},   {"ag_l", 6},    {"hv1_l", 6},  {"hv2_l", 6},  {"hor_l", 6},
        {"hwv_l", 6},  {"hx1_l", 6},  {"hy1_l", 6},   {"hz1_l", 6},  {"hx2_l", 6},  {"hy2_l", 6},
        {"hz2_l", 6},  {"rco_l", 6},  {"dth_l", 7},   {"gdt_l", 7},  {"nz1", 7},    {"nz2", 7},
        {"nz3", 7},    {"nz4", 7},    {"nr1", 7},     {"nr2", 7},    {"nr3", 7},    {"nr4", 7},
        {"nz1_l", 7},  {"nz2_l", 7},  {"nz3_l", 7},   {"nz4_l", 7},  {"nr1_l", 7},  {"nr2_l", 7},
        {"nr3_l", 7},  {"nr4_l", 7},  {"gor_l", 7},   {"gsp_l", 7},  {"gra__l", 8}, {"grb__l", 8},
        {"grc__l", 8}, {"grd__l", 8}, {"gwv_l", 8},   {"gnz__l", 8}, {"gmz_l", 8},  {"goz_l", 8},
        {"frn_l", 8},  {"fcv_l", 8},  {"fcc_l", 8},   {"apn", 9},    {"apn_l", 9},  {"ay1", 9},
        {"ay1_l", 9},  {"ay2", 9},    {"ay2_l", 9},   {"ax1", 9},    {"ax1_l", 9},  {"ax2", 9},
        {"ax2_l", 9},  {"aan", 9},    {"aan_l", 9},   {"atp", 9},    {"atp_l", 9},  {"aac", 9},
        {"aac_l", 9},  {"apk", 9},    {"apk_l", 9},   {"avx__l", 9}, {"avy__l", 9}, {"agn_l", 9},
        {"cvx_l", 9},  {"rdx_l", 9},  {"gla__l", 10}, {"tn5_l", 10}, {"pu_l", 10},  {"puc_l", 10},
        {"pi_l", 10},  {"pic_l", 10}, {"spl", 10},    {"sh", 10},    {"ss", 10},    {"bdi", 10},
        {"bdd", 10},   {"vx", 10},    {"pf", 10},     {"pfl_l", 11}, {"pfm_l", 11}, {"py_l", 11},
        {"pyc_l", 11}, {"ets_l", 11}, {"et_l", 11},
    };
    const auto it = kSurfaces.find(symbol);
    return it == kSurfaces.end() ? 1 : it->second;
}

namespace {

// What a parameter that is not swept is given on a keyword's line: a text, word or number that
// picks what the keyword works on, 1 for another number the command needs, "" for none (left
// out).
std::string given_argument(const SourceCommand& c, const SourceParam& p, const std::string& title) {
    static const std::map<int, std::vector<SourceListItem>> lists = read_source_lists();
    const std::map<std::string, std::string> texts = {{"wavelength", "WV1"},    {"name", "\"G1\""},
                                                      {"medium", "AIR"},        {"title", title},
                                                      {"text", "\"OP1 - 80\""}, {"followed", "A"}};
    const std::string symbol = c.symbol();
    if (p.kind == "text" && p.name == "aperture") {
        // The second aperture is the polygon.
        return symbol == "avx__l" || symbol == "avy__l" ? "B" : "A";
    }
    if (p.kind == "text") return texts.count(p.name) != 0 ? texts.at(p.name) : "";
    if (p.leading_word()) return "";
    if (p.list_number() >= 0 && lists.count(p.list_number()) != 0 &&
        !lists.at(p.list_number()).empty()) {
        return lists.at(p.list_number()).front().word;  // a kind or a mode: the first
    }
    const bool required = p.keys.count("default") == 0;
    if (p.kind == "int" &&
        (p.name == "surface" || (required && (p.name == "first" || p.name == "last")))) {
        return std::to_string(special_data_surface(symbol));
    }
    if (p.kind == "int" && p.name == "source") return "-1";  // the surface before
    if (p.kind == "int" && p.name == "term") return "3";     // a cone's terms begin at 3
    if (p.kind == "int" &&
        (p.name == "index" || p.name.rfind("vertex", 0) == 0 || p.name == "point" ||
         p.name == "entry" || p.name == "row" || p.name == "side" || p.name == "face" ||
         p.name == "line" || p.name == "number" || p.name == "order")) {
        return "1";
    }
    if (p.keys.count("lower") != 0) return p.keys.at("lower");
    if (required && (p.kind == "int" || p.kind == "double")) return "1";
    return "";
}

// A numbered parameter's stem: "value" of "value3", "" for a name without a number.
std::string stem_of(const std::string& name) {
    const std::size_t end = name.find_last_not_of("0123456789");
    return end == std::string::npos || end + 1 == name.size() ? "" : name.substr(0, end + 1);
}

}  // namespace

std::string keyword_line(const SourceCommand& c, std::size_t i, const std::string& value,
                         const std::string& title) {
    // The numbered values before the one swept are 1: the line has it in its place.
    const std::string stem = stem_of(c.params[i].name);
    std::vector<std::string> args;
    for (std::size_t k = 0; k < c.params.size(); ++k) {
        const bool before = k < i && !stem.empty() && stem_of(c.params[k].name) == stem;
        args.push_back(k == i ? value : before ? "1" : given_argument(c, c.params[k], title));
    }
    // A word before the swept argument that leaves it out (PK GLA has no second source) would
    // hand the value to the next argument: the first word of its list that keeps it instead.
    static const std::map<int, std::vector<SourceListItem>> lists = read_source_lists();
    for (std::size_t k = 0; k < i; ++k) {
        const auto list = lists.find(c.params[k].list_number());
        if (list == lists.end() || list->second.empty() || args[k] != list->second.front().word)
            continue;
        const auto keeps = [&](const SourceListItem& item) {
            return std::find(item.leaves_out.begin(), item.leaves_out.end(), static_cast<int>(i)) ==
                   item.leaves_out.end();
        };
        const auto word = std::find_if(list->second.begin(), list->second.end(), keeps);
        if (word != list->second.end()) args[k] = word->word;
    }
    // Nothing after the last argument given: the rest are left out.
    while (args.size() > i + 1 && args.back().empty()) args.pop_back();
    std::string line = c.symbol();
    for (const std::string& arg : args) line += " " + (arg.empty() ? std::string("*") : arg);
    return line;
}

std::string output_mark(const std::string& name) {
    return "printf \"==" + name + "==\\n\"\n";
}

}  // namespace tavo_test
