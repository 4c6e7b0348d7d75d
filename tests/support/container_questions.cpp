#include "tests/support/container_questions.h"

#include "runtime/script_commands.h"
#include "tests/support/definition_sources.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

namespace tavo_test {

namespace {

// A lens value asked for: `line` runs what the command needs first (the surface it works on, the
// data it changes), then the command, which asks `questions`; its star form writes '*' for the
// first of them. The command ends the line, where the answers to what it leaves out join it in
// the history; a block the line began ends on the next. `took` is what it, or the line after
// it, shows of the answers, or "".
struct LensValue {
    std::string name;
    std::string before;  // the lines it needs first, ending in "; "
    std::string word;    // the command as the line writes it
    std::string after;   // the line after it: one ending a block `before` began ("end_l"), a
                         // probe of what it took, or ""
    std::vector<std::string> questions;
    std::vector<std::string> answers;
    std::string took = "";
};

AskingCommand lens_value(const LensValue& v) {
    AskingCommand c;
    c.name = v.name;
    c.questions = v.questions;
    c.answers = v.answers;
    c.star = v.before + v.word + " *";
    c.star_questions = v.questions;
    c.star_answers = v.answers;
    c.took = v.took;
    c.line = v.before + v.word;
    c.probe = v.after;
    return c;
}

// The lens values of a surface and of the lens that a line may leave out: each asks, since no
// value (0 or any other) stands for one it leaves out. Those of a lens block alone run by the
// name a line anywhere calls them ("cvf_l"), or, numbered (AS2), in a block the line begins.
// The lines run first write a list's words as their numbers: a procedure's body reads no word of
// a lens block's list.
// Each works on a surface of the triplet, made ready for it first.
std::vector<AskingCommand> lens_values() {
    const std::string at2 = "gto 2; ";
    // The values a group holds fixed, on a surface of their own: a fixed value refuses the
    // plain entries and solves the others make.
    const std::string at6 = "gto 6; ";
    const std::vector<LensValue> values = {
        {"cvf_l", at6, "cvf_l", "", {"Enter curvature:"}, {"0.0%"}, "CVF     0.0%0000"},
        {"ctf_l", at6, "ctf_l", "", {"Enter curvature:"}, {"0.0%"}, "CTF     0.0%0000"},
        {"rdf_l", at6, "rdf_l", "", {"Enter radius:"}, {"%0"}, "RDF    %0.000000"},
        {"rtf_l", at6, "rtf_l", "", {"Enter radius:"}, {"%0"}, "RTF    %0.000000"},
        {"thf_l", at6, "thf_l", "", {"Enter thickness:"}, {"%"}, "THF     %.000000"},
        {"tce_l", at2, "tce_l", "", {"Enter coefficient:"}, {"%"}, "TCE      %.000000"},
        {"gor_l", at2, "gor_l", "", {"Enter order:"}, {"%"}, "GOR            %"},
        {"gsp_l", at2, "gsp_l", "", {"Enter spacing:"}, {"0.00%"}, "GSP     0.00%000"},
        {"frn_l", at2, "frn_l", "", {"Enter switch:"}, {"FRESNEL"}, "FRN            1"},
        {"fcv_l", at2, "fcv_l", "", {"Enter curvature:"}, {"0.0%"}, "FCV     0.0%0000"},
        {"fcc_l", at2, "fcc_l", "", {"Enter conic:"}, {"-%"}, "FCC    -%.000000"},
        {"rod_l", at2, "rod_l", "", {"Enter switch:"}, {"YES"}, "ROD            1"},
        {"asi_l", at2, "asi_l", "", {"Enter switch:"}, {"ALTERNATE"}, "ASI            1"},
        {"tir_l", at2, "tir_l", "", {"Enter switch:"}, {"YES"}, "TIR            1"},
        {"dor_l", at2, "dor_l", "", {"Enter order:"}, {"%"}, "DOR            %"},
        {"skp_l", at2, "skp_l", "", {"Enter surface:"}, {"0"}, "SKP            0"},
        {"pu_l", at2, "pu_l", "", {"Enter slope:"}, {"0.0%"}},
        {"puc_l", at2, "puc_l", "", {"Enter slope:"}, {"0.0%"}},
        {"pi_l", at2, "pi_l", "", {"Enter angle:"}, {"0.0%"}},
        {"pic_l", at2, "pic_l", "", {"Enter angle:"}, {"0.0%"}},
        {"py_l", at2, "py_l", "", {"Enter height:"}, {"%"}},
        {"pyc_l", at2, "pyc_l", "", {"Enter height:"}, {"%"}},
        {"ets_l", at2, "ets_l", "", {"Enter thickness:"}, {"%"}},
        {"et_l", at2, "et_l", "", {"Enter thickness:"}, {"%"}},
        {"pfl_l", at2, "pfl_l", "", {"Enter focal length:"}, {"5%"}, "PFL    5%.000000"},
        {"pfm_l", at2, "pfm_l", "", {"Enter magnification:"}, {"%"}, "PFM     %.000000"},
        // The lens's own values echo nothing with a sheet open: a probe shows what they took,
        // a value of each case's own, which no other case leaves behind.
        {"wv_",
         "",
         "wv_",
         "print wavelength[1]",
         {"Enter entry:", "Enter wavelength:"},
         {"1", "0.5#"},
         "\n   0.5#"},
        {"ww_",
         "",
         "ww_",
         "print weight[1]",
         {"Enter entry:", "Enter weight:"},
         {"1", "0.#"},
         "\n   0.#"},
        {"uni", "", "uni", "", {"Enter millimetres:"}, {"1"}},
        {"tem", "", "tem", "", {"Enter temperature:", "Enter expand:"}, {"2%", "0"}},
        {"amo", "", "amo", "", {"Enter mode:"}, {"TRA"}},
        {"afo", "", "afo", "", {"Enter afocal:"}, {"0"}},
        {"lint", "", "lint", "", {"Enter value:"}, {"%"}},
        {"asp_l", at2, "asp_l", "", {"Enter kind:", "Enter order:"}, {"ASR", "%"}, "ASP ASR  %"},
        {"as__l", "len; gto 2; asp 1 4; ", "as2", "end_l", {"Enter value:"}, {"0.00%"}},
        {"at__l",
         "len; gto 2; asp 3 4; ",
         "at3",
         "end_l",
         {"Enter value:"},
         {"0.00%"},
         "AT3     0.00%000"},
        {"cns_l", at2 + "asp_l 7 4; ", "cns_l", "", {"Enter value:"}, {"0.%"}, "CNS     0.%00000"},
        {"ad_l", at2, "ad_l", "", {"Enter value:"}, {"0.00%"}},
        {"ae_l", at2, "ae_l", "", {"Enter value:"}, {"0.00%"}},
        {"af_l", at2, "af_l", "", {"Enter value:"}, {"0.00%"}},
        {"ag_l", at2, "ag_l", "", {"Enter value:"}, {"0.00%"}},
        {"dt_l", at2, "dt_l", "", {"Enter mode:"}, {"1"}, "DT             1"},
        {"dcx_l", at2, "dcx_l", "", {"Enter value:"}, {"0.%"}, "DCX     0.%00000"},
        {"dcy_l", at2, "dcy_l", "", {"Enter value:"}, {"0.%"}, "DCY     0.%00000"},
        {"dcz_l", at2, "dcz_l", "", {"Enter value:"}, {"0.%"}, "DCZ     0.%00000"},
        {"tla_l", at2, "tla_l", "", {"Enter degrees:"}, {"%"}, "TLA     %.000000"},
        {"tlb_l", at2, "tlb_l", "", {"Enter degrees:"}, {"%"}, "TLB     %.000000"},
        {"tlc_l", at2, "tlc_l", "", {"Enter degrees:"}, {"%"}, "TLC     %.000000"},
        {"gc_l", at2, "gc_l", "", {"Enter surface:"}, {"1"}, "GC             1"},
        {"cvx_l", at2, "cvx_l", "", {"Enter curvature:"}, {"0.0%"}, "CVX     0.0%0000"},
        {"rdx_l", at2, "rdx_l", "", {"Enter radius:"}, {"%0"}, "RDX    %0.000000"},
        {"hv1_l", at2, "hv1_l", "", {"Enter virtual:"}, {"1"}, "HV1            1"},
        {"hv2_l", at2, "hv2_l", "", {"Enter virtual:"}, {"1"}, "HV2            1"},
        {"hor_l", at2, "hor_l", "", {"Enter order:"}, {"%"}},
        {"hwv_l", at2, "hwv_l", "", {"Enter wavelength:"}, {"0.5"}, "HWV     0.500000"},
        {"hx1_l", at2, "hx1_l", "", {"Enter value:"}, {"%"}, "HX1     %.000000"},
        {"hy1_l", at2, "hy1_l", "", {"Enter value:"}, {"%"}, "HY1     %.000000"},
        {"hz1_l", at2, "hz1_l", "", {"Enter value:"}, {"%"}, "HZ1     %.000000"},
        {"hx2_l", at2, "hx2_l", "", {"Enter value:"}, {"%"}, "HX2     %.000000"},
        {"hy2_l", at2, "hy2_l", "", {"Enter value:"}, {"%"}, "HY2     %.000000"},
        {"hz2_l", at2, "hz2_l", "", {"Enter value:"}, {"%"}, "HZ2     %.000000"},
        {"doe_l", at2, "doe_l", "", {"Enter kind:", "Enter order:"}, {"DFR", "%"}, "DOE DFR  %"},
        {"df__l",
         "len; gto 2; doe 0 4; ",
         "df1",
         "end_l",
         {"Enter value:"},
         {"0.00%"},
         "DF1    0.00%000"},
        {"dwv_l", at2, "dwv_l", "", {"Enter wavelength:"}, {"0.5"}, "DWV     0.500000"},
        {"zoe_l", at2, "zoe_l", "", {"Enter kind:", "Enter order:"}, {"ZRR", "%"}},
        {"zr__l",
         "len; gto 2; zoe 4 4; ",
         "zr1",
         "end_l",
         {"Enter value:"},
         {"0.00%"},
         "ZR1    0.00%000"},
        {"zrt_l", at2 + "zoe_l 4 4; ", "zrt_l", "", {"Enter switch:"}, {"On"}, "ZRT On"},
        {"avx__l",
         "len; gto 2; apn 1; atp A 4; ",
         "avx1",
         "end_l",
         {"Enter aperture:", "Enter value:"},
         {"A", "%"},
         "AVX1 A    %.000000"},
        {"avy__l",
         "len; gto 2; apn 1; atp A 4; ",
         "avy1",
         "end_l",
         {"Enter aperture:", "Enter value:"},
         {"A", "%"},
         "AVY1 A    %.000000"},
        {"agn_l",
         at2 + "apn 1; ",
         "agn_l",
         "",
         {"Enter aperture:", "Enter group:"},
         {"A", "%"},
         "AGN A %"},
        {"gdt_l", at2, "gdt_l", "", {"Enter kind:"}, {"ARG"}, "GDT ARG"},
        {"dth_l", at2 + "gdt_l 1; ", "dth_l", "", {"Enter step:"}, {"0.%"}, "DTH     0.%00000"},
        {"gra__l",
         "len; gto 2; gdt 11; ",
         "gra1",
         "end_l",
         {"Enter value:"},
         {"0.0%"},
         "GRA1    0.0%0000"},
        {"grb__l",
         "len; gto 2; gdt 11; ",
         "grb1",
         "end_l",
         {"Enter value:"},
         {"0.0%"},
         "GRB1    0.0%0000"},
        {"grc__l",
         "len; gto 2; gdt 11; ",
         "grc1",
         "end_l",
         {"Enter value:"},
         {"0.0%"},
         "GRC1    0.0%0000"},
        {"grd__l",
         "len; gto 2; gdt 11; ",
         "grd1",
         "end_l",
         {"Enter value:"},
         {"0.0%"},
         "GRD1    0.0%0000"},
        {"gwv_l", at2 + "gdt_l 11; ", "gwv_l", "", {"Enter value:"}, {"0.5"}, "GWV     0.500000"},
        {"gnz__l",
         "len; gto 2; gdt 11; ",
         "gnz1",
         "end_l",
         {"Enter value:"},
         {"0.0%"},
         "GNZ1    0.0%0000"},
        {"gmz_l", at2 + "gdt_l 11; ", "gmz_l", "", {"Enter value:"}, {"0.%"}, "GMZ     0.%00000"},
        {"goz_l", at2 + "gdt_l 11; ", "goz_l", "", {"Enter value:"}, {"0.%"}, "GOZ     0.%00000"},
        {"apn", at2, "apn", "", {"Enter count:"}, {"1"}, "APN            1"},
        {"ay1",
         at2 + "apn 1; ",
         "ay1",
         "",
         {"Enter aperture:", "Enter value:"},
         {"A", "%"},
         "AY1 A    %.000000"},
        {"ay2",
         at2 + "apn 1; ",
         "ay2",
         "",
         {"Enter aperture:", "Enter value:"},
         {"A", "%"},
         "AY2 A    %.000000"},
        {"ax1",
         at2 + "apn 1; ",
         "ax1",
         "",
         {"Enter aperture:", "Enter value:"},
         {"A", "%"},
         "AX1 A    %.000000"},
        {"ax2",
         at2 + "apn 1; ",
         "ax2",
         "",
         {"Enter aperture:", "Enter value:"},
         {"A", "%"},
         "AX2 A    %.000000"},
        {"aan", at2 + "apn 1; ", "aan", "", {"Enter aperture:", "Enter value:"}, {"A", "%"}},
        {"atp",
         at2 + "apn 1; ",
         "atp",
         "",
         {"Enter aperture:", "Enter shape:"},
         {"A", "REC"},
         "ATP A REC"},
        {"aac", at2 + "apn 1; ", "aac", "", {"Enter aperture:", "Enter action:"}, {"A", "OBS"}},
        {"nz1",
         at2 + "gdt_l 1; ",
         "nz1 2",
         "",
         {"Enter wavelength:", "Enter value:"},
         {"WV1", "1.%"},
         "NZ1 WV1    1.%00000"},
        {"nz2",
         at2 + "gdt_l 1; ",
         "nz2 2",
         "",
         {"Enter wavelength:", "Enter value:"},
         {"WV1", "0.0%"}},
        {"nz3",
         at2 + "gdt_l 1; ",
         "nz3 2",
         "",
         {"Enter wavelength:", "Enter value:"},
         {"WV1", "0.0%"}},
        {"nz4",
         at2 + "gdt_l 1; ",
         "nz4 2",
         "",
         {"Enter wavelength:", "Enter value:"},
         {"WV1", "0.0%"}},
        {"nr1",
         at2 + "gdt_l 1; ",
         "nr1 2",
         "",
         {"Enter wavelength:", "Enter value:"},
         {"WV1", "0.0%"}},
        {"nr2",
         at2 + "gdt_l 1; ",
         "nr2 2",
         "",
         {"Enter wavelength:", "Enter value:"},
         {"WV1", "0.0%"}},
        {"nr3",
         at2 + "gdt_l 1; ",
         "nr3 2",
         "",
         {"Enter wavelength:", "Enter value:"},
         {"WV1", "0.0%"}},
        {"nr4",
         at2 + "gdt_l 1; ",
         "nr4 2",
         "",
         {"Enter wavelength:", "Enter value:"},
         {"WV1", "0.0%"}},
        // APK left without the letter it follows follows aperture A.
        {"apk",
         "gto 3; apn 1; gto 2; apn 1; ",
         "apk",
         "",
         {"Enter aperture:", "Enter surface:"},
         {"A", "3"},
         "APK A  3  A"},
        // A pickup asks its kind and source (a glass pickup takes no offset, which the command
        // would ask by itself).
        {"pk", "gto 3; ", "pk 3", "", {"Choose type:", "Enter source:"}, {"GLA", "-1"}},
        // The data of a boundary mesh and a spline profile, on a surface without an asphere (a
        // new profile would ask to drop it), the profile's radii rising (else its set-up says
        // so in a box). They echo nothing with a sheet open: nothing is looked for.
        {"bdi", "gto 4; ", "bdi", "", {"Enter vertices:", "Enter faces:"}, {"3", "1"}},
        {"vx",
         "gto 4; bdi 3 1; ",
         "vx",
         "",
         {"Enter vertex:", "Enter x:", "Enter y:", "Enter z:"},
         {"1", "%", "2", "3"}},
        {"pf",
         "gto 4; bdi 3 1; vx 1 0 0 0; vx 2 1 0 0; vx 3 0 1 0; ",
         "pf",
         "",
         {"Enter face:", "Enter vertex1:", "Enter vertex2:", "Enter vertex3:"},
         {"1", "1", "2", "3"}},
        {"spl", "gto 4; ", "spl", "", {"Enter points:"}, {"%"}},
        {"sh", "gto 4; spl 1; sh 0 0; ", "sh", "", {"Enter point:", "Enter radius:"}, {"1", "%"}},
        {"ss",
         "gto 4; spl 1; sh 0 0; sh 1 5; ",
         "ss",
         "",
         {"Enter point:", "Enter slope:"},
         {"1", "0.%"}},
        // A drawing row's number (its value left out is the row's default).
        {"dlfp_l", "", "dlfp_l", "", {"Enter row:"}, {"1"}},
        {"dlxf_l", "", "dlxf_l", "", {"Enter row:"}, {"1"}},
        {"dlmn_l", "", "dlmn_l", "", {"Enter row:"}, {"1"}},
        {"dlmx_l", "", "dlmx_l", "", {"Enter row:"}, {"1"}},
        {"dlos_l", "", "dlos_l", "", {"Enter row:"}, {"1"}},
        {"dlnr_l", "", "dlnr_l", "", {"Enter row:"}, {"1"}},
        {"dlwn_l", "", "dlwn_l", "", {"Enter row:"}, {"1"}},
        {"dlyf", "", "dlyf", "", {"Enter row:"}, {"1"}},
        // A group's surfaces, a module's kind (in a block, where a module is entered, on a
        // surface of no group: it holds that surface alone and ends with the block), the test
        // wavelength and the tolerances of a surface.
        {"grp", "", "grp", "", {"Enter first:", "Enter last:"}, {"6", "7"}},
        {"lmo", "len; gto 3; ", "lmo", "end_l", {"Enter kind:"}, {"ELE"}},
        {"twl_l", "", "twl_l", "", {"Enter wavelength:"}, {"0.5"}, "TWL     0.500000"},
        {"tht_l", at2, "tht_l", "", {"Enter value:"}, {"0.0%"}, "THT     0.0%0000"},
        {"dct_l", at2, "dct_l", "", {"Enter value:"}, {"0.0%"}, "DCT     0.0%0000"},
        {"spt_l", at2, "spt_l", "", {"Enter value:"}, {"0.0%"}, "SPT     0.0%0000"},
        {"irt_l", at2, "irt_l", "", {"Enter value:"}, {"0.0%"}, "IRT     0.0%0000"},
        {"rdt_l", at2, "rdt_l", "", {"Enter value:"}, {"0.0%"}, "RDT     0.0%0000"},
        {"rnt_l", at2, "rnt_l", "", {"Enter value:"}, {"0.0%"}, "RNT     0.0%0000"},
        {"tlt_l", at2, "tlt_l", "", {"Enter value:"}, {"0.0%"}, "TLT     0.0%0000"},
        {"cct_l", at2, "cct_l", "", {"Enter value:"}, {"0.0%"}, "CCT     0.0%0000"},
        {"dzt_l", at2, "dzt_l", "", {"Enter value:"}, {"0.0%"}, "DZT     0.0%0000"},
        {"vnt_l", at2, "vnt_l", "", {"Enter value:"}, {"0.0%"}, "VNT     0.0%0000"},
        {"dxt_l", at2, "dxt_l", "", {"Enter value:"}, {"0.0%"}, "DXT     0.0%0000"},
        {"tbt_l", at2, "tbt_l", "", {"Enter value:"}, {"0.0%"}, "TBT     0.0%0000"},
        {"cdx_l", at2, "cdx_l", "", {"Enter value:"}, {"0.0%"}, "CDX     0.0%0000"},
        {"cdy_l", at2, "cdy_l", "", {"Enter value:"}, {"0.0%"}, "CDY     0.0%0000"},
        {"cca_l", at2, "cca_l", "", {"Enter value:"}, {"0.0%"}, "CCA     0.0%0000"},
        {"ccb_l", at2, "ccb_l", "", {"Enter value:"}, {"0.0%"}, "CCB     0.0%0000"},
        {"caa_l", at2, "caa_l", "", {"Enter value:"}, {"0.0%"}, "CAA     0.0%0000"},
        {"cab_l", at2, "cab_l", "", {"Enter value:"}, {"0.0%"}, "CAB     0.0%0000"},
        // A model glass's further indices, of a glass named for the case.
        {"gla__l",
         "len; gto 4; gla md# 1.6 1.61; ",
         "gla_",
         "end_l",
         {"Enter wavelength:", "Enter value1:"},
         {"3", "1.6%"}},
    };
    std::vector<AskingCommand> commands;
    for (const LensValue& v : values) commands.push_back(lens_value(v));
    return commands;
}

// The answers a user gives each command that asks. A command of the tables missing here fails
// the tests that use the table, so that a new one is added with its answers.
const std::vector<AskingCommand>& asking_commands() {
    static const std::vector<AskingCommand> commands = [] {
        std::vector<AskingCommand> all = {
            {"set_setting",
             {"Enter setting:", "Enter text value:"},
             {"Designer", "Ann#"},
             "set_setting *",
             {"Enter setting:", "Enter text value:"},
             {"Designer", "Ann#"},
             "show_setting 18",
             "\nDesigner = Ann#\n",
             "",
             false},
            {"hpgl_file",
             {"Enter file:"},
             {"@/h#.hgl"},
             "hpgl_file *",
             {"Enter file:"},
             {"@/h#.hgl"},
             "",
             "",
             "h#.hgl"},
            // Blanks around a '*' in brackets leave the argument out as the '*' alone does. GCS
            // without a number takes the current surface, and shows it.
            {"go_to_surface",
             {"Enter surface:"},
             {"%"},
             "go_to_surface( * )",
             {"Enter surface:"},
             {"%"},
             "gcs",
             "\nGCS            %\n",
             ""},
            {"save_as",
             {"Enter folder:", "Enter name:"},
             {"@", "s#"},
             "save_as(*, \"s#\")",
             {"Enter folder:"},
             {"@"},
             "",
             "s#.len saved",
             "s#.len",
             false},
            {"script",
             {"Enter entry:"},
             {"\"e:qs\""},
             "script *",
             {"Enter entry:"},
             {"\"e:qs\""},
             "",
             "\nIN-E\n",
             ""},
            {"gla",
             {"Enter name:"},
             {"N-SF6"},
             "gla *",
             {"Enter name:"},
             {"N-SF6"},
             "",
             "\nN-SF6\n",
             ""},
            // SRF asks the surface it types over, then its radius.
            {"srf",
             {"Enter surface:", "Enter radius:"},
             {"5", "%0"},
             "srf *",
             {"Enter surface:", "Enter radius:"},
             {"5", "%0"},
             "",
             "\nCURRENT SURFACE 5\n",
             ""},
            // The beam radius, which left out would be 0, a radius no lens takes.
            {"ebr",
             {"Enter radius:"},
             {"1%"},
             "ebr *",
             {"Enter radius:"},
             {"1%"},
             "print ebr",
             "\n  1%.000000\n",
             ""},
            // A value of the current surface or of the lens that is the datum itself: left out it
            // would be 0, which the line never said. A sheet takes the surface's values silently:
            // the lens's own are shown by a probe.
            {"rd", {"Enter radius:"}, {"1%"}, "rd *", {"Enter radius:"}, {"1%"}, "", "", ""},
            {"cv",
             {"Enter curvature:"},
             {"0.0%"},
             "cv *",
             {"Enter curvature:"},
             {"0.0%"},
             "",
             "",
             ""},
            {"th", {"Enter thickness:"}, {"1%"}, "th *", {"Enter thickness:"}, {"1%"}, "", "", ""},
            {"cc", {"Enter conic:"}, {"-%"}, "cc *", {"Enter conic:"}, {"-%"}, "", "", ""},
            {"obh",
             {"Enter height:"},
             {"1%"},
             "obh *",
             {"Enter height:"},
             {"1%"},
             "print obh",
             "\n  1%.000000\n",
             ""},
            {"ang", {"Enter degrees:"}, {"%"}, "ang *", {"Enter degrees:"}, {"%"}, "", "", ""},
            // Ten atmospheres and more: the air's own 1 would show alike answered or not.
            {"pre",
             {"Enter atmospheres:"},
             {"1%"},
             "pre *",
             {"Enter atmospheres:"},
             {"1%"},
             "print pre",
             "\n  1%.000000\n",
             ""},
            {"nao",
             {"Enter aperture:"},
             {"0.0%"},
             "nao *",
             {"Enter aperture:"},
             {"0.0%"},
             "print nao",
             "\n   0.0%0000\n",
             ""},
            // The commands that ask by themselves: the Save dialog of a file left out, the surface
            // and the choice of a sheet. Each answer shows what it did or names the file written.
            {"plot",
             {"Print graphics to file: file name?"},
             {"@/p#.bmp"},
             "",
             {},
             {},
             "",
             "/p#.bmp written",
             "p#.bmp",
             false,
             "plot 1"},
            {"print_text",
             {"Print to file: file name?"},
             {"@/t#.txt"},
             "",
             {},
             {},
             "",
             "/t#.txt\n",
             "t#.txt",
             false,
             "print_text 1"},
            {"export_dxf",
             {"Export the lens drawing: file name?"},
             {"@/d#.dxf"},
             "",
             {},
             {},
             "",
             "/d#.dxf written",
             "d#.dxf",
             false},
            {"export_iges",
             {"Export the lens drawing: file name?"},
             {"@/i#.igs"},
             "",
             {},
             {},
             "",
             "/i#.igs written",
             "i#.igs",
             false},
            {"specialspr", {"Enter choice:"}, {"10"}, "", {}, {}, "", "\nConic constant:", ""},
            {"special_data_sheet",
             {"Enter surface:", "Enter choice:"},
             {"2", "10"},
             "",
             {},
             {},
             "",
             "\nSurface 2\nConic constant:",
             ""},
            {"element_sheet",
             {"Enter surface:"},
             {"1"},
             "",
             {},
             {},
             "",
             "\nElement Surfaces 1 - 2\n",
             ""},
        };
        const std::vector<AskingCommand> values = lens_values();
        all.insert(all.end(), values.begin(), values.end());
        return all;
    }();
    return commands;
}

std::string replace_all(std::string text, char sign, const std::string& by) {
    for (std::size_t at = text.find(sign); at != std::string::npos;
         at = text.find(sign, at + by.size())) {
        text.replace(at, 1, by);
    }
    return text;
}

std::string block_start(Container c) {
    return c == Container::entry_block || c == Container::procedure_block
               ? "for (k = 1; k < 3; k++) {"
               : "";
}

std::vector<std::string> container_lines(Container c, const std::vector<QuestionCase>& cases,
                                         const std::string& folder) {
    std::vector<std::string> lines;
    if (!block_start(c).empty()) lines.push_back(block_start(c));
    for (const QuestionCase& q : cases) {
        for (const std::string& line : case_lines(q, folder)) lines.push_back(line);
    }
    if (!block_start(c).empty()) lines.push_back("}");
    return lines;
}

}  // namespace

std::vector<std::string> commands_that_ask() {
    const std::vector<SourceCommand>& sources = read_definition_sources();
    // A command of a lens block that has a plain twin of its name asks what the twin asks: the
    // twin's cases cover it. One that exists only in a block is named as a line anywhere calls
    // it ("cvf_l").
    std::set<std::string> plain;
    for (const SourceCommand& o : sources) {
        if (o.suffix.empty()) plain.insert(o.names.front());
    }
    const auto has_plain_twin = [&plain](const SourceCommand& c) {
        return plain.count(c.names.front()) != 0;
    };
    std::vector<std::string> names;
    for (const SourceCommand& c : sources) {
        if (!c.suffix.empty() && has_plain_twin(c)) continue;
        for (const SourceParam& p : c.params) {
            const auto asked = p.keys.find("asked");
            if (asked != p.keys.end() && asked->second == "1") {
                names.push_back(c.symbol());
                break;
            }
        }
    }
    return names;
}

std::vector<std::string> commands_that_ask_themselves() {
    // The handlers that open the element sheet and the special-data sheets.
    constexpr int kSheetHandlers[] = {118, 128};
    std::vector<std::string> names;
    for (const SourceCommand& c : read_definition_sources()) {
        bool asks = std::find(std::begin(kSheetHandlers), std::end(kSheetHandlers), c.handler) !=
                    std::end(kSheetHandlers);
        for (const SourceParam& p : c.params) {
            const auto asked = p.keys.find("asked");
            if (p.name == "file" && p.kind == "text" && asked == p.keys.end()) asks = true;
        }
        if (asks) names.push_back(c.names.front());
    }
    return names;
}

const AskingCommand* asking_command(const std::string& name) {
    for (const AskingCommand& c : asking_commands()) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

const char* container_name(Container c) {
    switch (c) {
        case Container::typed:
            return "typed lines";
        case Container::entry:
            return "a script entry";
        case Container::procedure:
            return "a procedure";
        case Container::entry_block:
            return "a block over lines in an entry";
        case Container::procedure_block:
            return "a block over lines in a procedure";
        case Container::nested_entry:
            return "an entry run by another";
        case Container::edit_run:
            return "a text run from the edit window";
    }
    return "";
}

int passes_of(Container c) {
    return c == Container::entry_block || c == Container::procedure_block ? 2 : 1;
}

std::string filled(const std::string& text, const std::string& folder, int number) {
    const std::string text_filled =
        replace_all(replace_all(text, '@', folder), '#', std::to_string(number));
    return replace_all(text_filled, '%', std::to_string(number % 6 + 1));
}

std::string QuestionCase::took() const {
    return filled(command->took, "", number);
}

std::string QuestionCase::file() const {
    const bool named = answered == Answered::typed_answer || answered == Answered::star;
    return named && !command->file.empty() ? filled(command->file, "", number) : "";
}

std::vector<QuestionCase> answered_cases(int first) {
    std::vector<QuestionCase> cases;
    for (const std::string& name : commands_that_ask()) {
        for (const Answered a : {Answered::typed_answer, Answered::no_answer, Answered::star}) {
            cases.push_back({first++, asking_command(name), a});
        }
    }
    return cases;
}

std::vector<QuestionCase> unanswered_cases(int first) {
    std::vector<QuestionCase> cases;
    for (const std::string& name : commands_that_ask()) {
        cases.push_back({first++, asking_command(name), Answered::left_unanswered});
    }
    return cases;
}

std::vector<std::vector<QuestionCase>> case_groups(const std::vector<QuestionCase>& cases) {
    // The entry's text with the longest folder a test's tree is given.
    // A case adds its lines to the entry and nothing else, so the entry's size is counted as it
    // grows: written out whole for each case added, the grouping was most of what a test program
    // of these tables spent at its start, where every process registers its tests.
    const std::string folder(256, 'f');
    const std::size_t empty = script_file(Container::entry_block, {}, folder).size();
    std::vector<std::vector<QuestionCase>> groups;
    std::size_t size = empty;
    for (const QuestionCase& q : cases) {
        std::size_t added = 0;
        for (const std::string& line : case_lines(q, folder)) added += line.size() + 1;
        if (groups.empty() || size + added >= kScriptEntryLimit) {
            groups.push_back({});
            size = empty;
        }
        groups.back().push_back(q);
        size += added;
    }
    return groups;
}

std::string asking_class(const QuestionCase& c) {
    const AskingCommand& a = *c.command;
    return std::to_string(a.questions.size()) + (a.file.empty() ? "" : " file") +
           (a.took_in_text_window ? "" : " status") + (a.probe.empty() ? "" : " probe") +
           (a.line.empty() ? "" : " line") + " answered " +
           std::to_string(static_cast<int>(c.answered));
}

std::vector<std::string> case_lines(const QuestionCase& c, const std::string& folder) {
    const AskingCommand& a = *c.command;
    std::vector<std::string> lines = {"print \"" + c.before() + "\""};
    lines.push_back(
        filled(c.answered == Answered::star ? a.star : a.typed_line(), folder, c.number));
    if (!a.probe.empty()) lines.push_back(filled(a.probe, folder, c.number));
    lines.push_back("print \"" + c.after() + "\"");
    return lines;
}

std::vector<std::string> case_questions(const QuestionCase& c) {
    const AskingCommand& a = *c.command;
    switch (c.answered) {
        case Answered::typed_answer:
            return a.questions;
        case Answered::star:
            return a.star_questions;
        default:
            return {a.questions.front()};
    }
}

std::vector<std::string> case_typed(const QuestionCase& c, int pass, const std::string& folder) {
    const AskingCommand& a = *c.command;
    std::vector<std::string> typed;
    switch (c.answered) {
        case Answered::typed_answer:
            for (const std::string& t : a.answers) typed.push_back(filled(t, folder, c.number));
            break;
        case Answered::star:
            for (const std::string& t : a.star_answers)
                typed.push_back(filled(t, folder, c.number));
            break;
        case Answered::no_answer:
            typed.push_back("print \"" + c.held(pass) + "\"");
            break;
        case Answered::left_unanswered:
            break;
    }
    return typed;
}

std::string script_file(Container c, const std::vector<QuestionCase>& cases,
                        const std::string& folder) {
    std::string text = "*e\nprint \"IN-E\"\n*o\nprint \"O0\"\nscript \"q:qs\"\nprint \"O1\"\n*q\n";
    if (c == Container::entry || c == Container::entry_block || c == Container::nested_entry) {
        for (const std::string& line : container_lines(c, cases, folder)) text += line + "\n";
    }
    return text + "*end\n";
}

std::string procedure_file(Container c, const std::vector<QuestionCase>& cases,
                           const std::string& folder) {
    std::string text = "procedure pq\n";
    for (const std::string& line : container_lines(c, cases, folder)) {
        std::string body;
        for (const char ch : line) {
            if (ch == '"' || ch == '\\') body += '\\';
            body += ch;
        }
        // A procedure's statements end at a ';', not at the end of a line.
        const bool opens = !line.empty() && line.back() == '{';
        text += "  body \"" + body + (opens || line == "}" ? "" : ";") + "\"\n";
    }
    return text;
}

std::string container_call(Container c) {
    switch (c) {
        case Container::entry:
        case Container::entry_block:
            return "script \"q:qs\"";
        case Container::procedure:
        case Container::procedure_block:
            return "pq";
        case Container::nested_entry:
            return "script \"o:qs\"";
        default:
            return "";
    }
}

}  // namespace tavo_test
