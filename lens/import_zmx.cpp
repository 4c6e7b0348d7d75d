// ".zmx" files: one keyword per line, surfaces opened by SURF and described by the lines that
// follow. The handler keeps the file's surface type and mirror parity: after an odd number of
// mirrors a glass thickness positive in the file runs backwards.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "kpl/kpl_lexer.h"
#include "lens/glass_catalog.h"
#include "lens/import_frame.h"
#include "lens/import_readers.h"
#include "lens/lens_data.h"
#include "lens/lens_items.h"
#include "lens/lens_value_ranges.h"
#include "lens/surface_groups.h"
#include "lens/surface_insert_delete.h"
#include "lens/surface_setters.h"
#include "platform/state_reset.h"
#include "runtime/arg_cells.h"
#include "runtime/command_context.h"
#include "runtime/settings.h"
#include "runtime/text_case.h"
#include "runtime/text_output.h"

namespace {

// The file's surface type of a toroid (the types list of the definitions).
constexpr int kZmxToroidal = 4;

// The lines after a SURF line that names no surface describe none of the lens's: each is named
// and left out, where it would have gone to the surface before or to the one after it.
bool g_under_no_surface = false;
// The line that opened each surface number: a second SURF of the number would write its lines
// over the surface the first described.
std::map<long long, int> g_surf_lines;
// The surface the last SURF opened (-1 before the first), and the line that opened each.
long long g_last_opened = -1;
std::map<long long, int> g_opened_lines;
// The line that gave each numbered wavelength (WAVM).
std::map<int, int> g_wavelength_lines;
// Whether the file's SURF numbers are the surfaces they open: they number the surfaces from 0
// (or 1) without a gap, in whatever order the blocks come. Settled as the file is counted,
// before its lines are read.
bool g_numbers_as_given = true;
void reset_surf_order() {
    g_under_no_surface = false;
    g_surf_lines.clear();
    g_last_opened = -1;
    g_opened_lines.clear();
    g_wavelength_lines.clear();
}
const platform::StateReset import_zmx_state_reset{"lens/import_zmx",
                                                  [] {
                                                      reset_surf_order();
                                                      g_numbers_as_given = true;
                                                  },
                                                  platform::ResetLayer::lens};

// The surface a SURF line opens in the file's order: the first opens the object surface 0 (or
// surface 1 when it names a lens surface; the object then stays as the new lens has it), each
// after it the surface after the one before. A file whose numbers skip a surface (a damaged or
// hand-edited file) has its surfaces so taken: by the number, one surface's data would land on
// another, the image among them, and the surfaces skipped would be air the file never gave.
long long surface_in_order(long long last_opened, long long number) {
    if (last_opened < 0) return number == 0 ? 0 : 1;
    return last_opened + 1;
}

bool import_zmx_starts_nocase(const std::string& text, const char* word) {
    std::size_t k = 0;
    for (; word[k] != '\0'; ++k) {
        if (k >= text.size() || std::toupper(static_cast<unsigned char>(text[k])) !=
                                    std::toupper(static_cast<unsigned char>(word[k]))) {
            return false;
        }
    }
    return true;
}

// The number or infinity (INF..., the given infinite value) that argument 0 of the line holds,
// read as every number of the file is; false, said with the line, when it holds neither (none
// written, or a word that is no number) or a number no lens holds.
bool number_or_infinite(double infinite, bool* is_infinite, double* value) {
    // A word left out of the line, or none written, has been named already.
    if (!import_arg_given(0)) return false;
    const std::string text = import_text_arg(0);
    *is_infinite = import_zmx_starts_nocase(text, "INF");
    if (*is_infinite) {
        *value = infinite;
        return true;
    }
    return import_number_text(text, value);
}

int import_zmx_current() {
    return std::max(0, lens_data().current_surface);
}

// A catalogue glass after an odd number of mirrors runs backwards.
void apply_mirror_parity(int n) {
    SurfaceRecord& s = surface(n);
    if (s.medium_kind == kMediumGlass && import_state().zmx_mirror_parity == 1 &&
        s.thickness > 0.0) {
        import_taken(set_thickness_data(n, 0, 0, 0, 0.0, 0.0, -s.thickness));
    }
}

// The catalogue glass a file's name stands for, looked up in the catalogues the file
// names first: the name itself, the same name loosely spelt, then a glass renamed since
// (the catalogue's one "N-" successor of an old lead glass name), which is said.
bool catalogue_glass(int n, const std::string& name) {
    const std::vector<int>& catalogs = import_state().glass_catalogs;
    if (!catalogs.empty()) {
        const std::string like = catalogue_glass_like(name, catalogs);
        if (!like.empty() && import_catalogue_glass(n, like)) return true;
    }
    if (import_catalogue_glass(n, name) || import_catalogue_glass(n, "O_" + name) ||
        import_catalogue_glass(n, "H_" + name)) {
        return true;
    }
    const std::string successor = catalogue_glass_like("N-" + name, catalogs);
    if (!successor.empty() && import_catalogue_glass(n, successor)) {
        import_print(kMsgImportGlassSuccessor, n, name, successor);
        return true;
    }
    return false;
}

void import_zmx_glass(int n) {
    const std::string name = import_text_arg(0);
    ImportState& st = import_state();
    if (import_zmx_starts_nocase(name, "MIRROR") && name.size() == 6) {
        if (n >= 1) set_surface_medium(n, kMediumMirror, "REFLECT", 0);
        st.zmx_mirror_parity ^= 1;
        return;
    }
    const std::string cut = name.substr(0, kMediumNameLength);
    if (cut.find_first_not_of(' ') == std::string::npos) {
        import_unused_line(0, kMsgImportGlassNameMissing, n);
        return;
    }
    const double nd = arg_double(3);
    const double vd = arg_double(4);
    const bool indices = import_given_count() >= 5 && nd != 0.0 && vd != 0.0;
    // A name the program cannot keep whole is looked up nowhere: the file's index and Abbe
    // number, where it gives them, are the glass.
    const bool whole = import_glass_name_kept(
        n, name,
        indices ? "the file's index and Abbe number make a model glass" : "the medium is kept");
    if (!whole && !indices) return;
    if (!whole || !catalogue_glass(n, cut)) {
        if (!indices) {
            import_unused_line(0, kMsgImportGlassUnknown, n, cut);
        } else {
            const double values[2] = {nd, vd};
            // Cut, the name is never another catalogue glass's.
            import_model_glass(n, whole ? cut : name, true, values, 2);
        }
    }
    apply_mirror_parity(n);
}

// "APN ..." lines of an obscuration or clear aperture hold only numbers.
void square_aperture_line(const char* head, char letter, double r, int kind, int cover) {
    char line[320];
    std::snprintf(
        line, sizeof line,
        "%s; AY1 %c %.12e; AY2 %c %.12e; AX1 %c %.12e; AX2 %c %.12e; ATP %c %d; AAC %c %d", head,
        letter, -r, letter, r, letter, -r, letter, r, letter, kind, letter, cover);
    import_run_native(line);
}

void surface_parameter(int n) {
    ImportState& st = import_state();
    // A parameter whose number or value was left out of its line sets nothing.
    if (!import_arg_given(0) || !import_arg_given(1)) return;
    const int p = arg_int(0);
    const double v = arg_double(1);
    // A number no parameter of the surface's type has sets nothing; said with its range.
    constexpr int kEvenAsphereParameters = 8;
    const int last = st.zmx_surface_type == 3 ? kEvenAsphereParameters : INT32_MAX;
    if (p < 1 || p > last) {
        char what[48];
        std::snprintf(what, sizeof what, "the parameter %d", p);
        import_note_ignored(what, last == kEvenAsphereParameters
                                      ? "the parameters of an even asphere are 1 to 8"
                                      : "a parameter's number is 1 or more");
        return;
    }
    // A parameter the surface's type has no use for (a standard surface has none; a type the
    // program does not know, named on its TYPE line, none it can read) sets nothing; a zero, as
    // files write for every parameter, says nothing lost.
    const int type = st.zmx_surface_type;
    const bool used = (type == 2 && p <= 5) || type == 3 || (type == kZmxToroidal && p <= 10);
    if (!used) {
        if (v != 0.0) {
            char what[48];
            std::snprintf(what, sizeof what, "the parameter %d", p);
            import_note_ignored(what, type == 1   ? "a standard surface has no parameters"
                                      : type == 2 ? "a coordinate break has parameters 1 to 5"
                                      : type == kZmxToroidal
                                          ? "a toroidal surface has parameters 1 to 10"
                                          : "its surface type is not read");
        }
        return;
    }
    if (st.zmx_surface_type == 2) {
        st.zmx_break[p - 1] = p <= 2 ? v : -v;
        if (p != 5) return;
        if (ensure_decentre_record(n) != 0) return;
        DecentreRecord& d = *surface(n).decentre;
        d.dcx = st.zmx_break[0];
        d.dcy = st.zmx_break[1];
        d.dcz = 0.0;
        d.tla = st.zmx_break[2];
        d.tlb = st.zmx_break[3];
        d.tlc = st.zmx_break[4];
        d.tilt_mode = 1;
        surface(n).bend = 0;
    } else if (st.zmx_surface_type == 3) {
        if (p >= 2 && p <= 5) {
            import_taken(set_polynomial_asphere_term(n, 2 * p, v));
        } else if (v != 0.0) {
            char what[48];
            std::snprintf(what, sizeof what, "the r^%d term", 2 * p);
            import_note_ignored(what, "not held by the program");
        }
    } else if (st.zmx_surface_type == kZmxToroidal) {
        // Parameter 1 is the radius of rotation (0: none, the surface is flat across); those
        // after it the terms y^2, y^4, ... of the y section, which the sweep carries round.
        if (p == 1) {
            import_taken(set_toric_curvature(n, v == 0.0 ? 0.0 : 1.0 / v));
        } else {
            import_even_term(n, 2 * (p - 1), v);
        }
    }
}

void import_zmx_field(double v) {
    LensData& l = lens_data();
    if (import_state().pending_field == kPendingImageHeight) {
        if (std::fabs(v) < kLeastObjectHeight) {
            import_field_on_axis();
        } else {
            import_state().image_height = v;
            import_state().image_height_line = import_state().line;
        }
    } else if (l.field_is_angle == 0) {
        import_object_height(v);
    } else if (l.field_is_angle == 1) {
        import_field_angle(v);
    }
}

void import_zmx_setup() {
    reset_surf_order();
    LensData& l = lens_data();
    l.aperture_is_na = 0;
    import_state().pending_aperture = kPendingStopApertures;
    l.field_is_angle = 1;
    if (l.drawing_conditions != nullptr) l.drawing_conditions->dlrs = 3;
    push_command_context('Z');
}

std::size_t surf_number_at(const std::string& line);

// The word a SURF line gives its number with.
std::string surf_word(const std::string& line, std::size_t from) {
    const std::size_t to = line.find_first_of(" \t", from);
    return line.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Whether a SURF line's word is a whole number of 0 or more, read as every number of the file
// is; its value in *value.
bool surf_whole_number(const std::string& word, double* value) {
    return read_import_number(word, value) == ImportNumber::number && *value >= 0.0 &&
           *value == std::trunc(*value);
}

// A SURF line without a whole number of 0 or more, or with the number of a surface an earlier
// SURF opened: named, and the lines after it left out.
bool surf_names_no_surface(const std::string& line, std::size_t at) {
    const std::size_t from = line.find_first_not_of(" \t", at);
    if (from == std::string::npos) {
        import_unused_line(0, kMsgImportSurfWithoutNumber);
        return true;
    }
    const std::string number = surf_word(line, from);
    double value = 0.0;
    if (!surf_whole_number(number, &value)) {
        import_unused_line(0, kMsgImportSurfBadNumber, number.substr(0, 40));
        return true;
    }
    const auto [opened, first] =
        g_surf_lines.emplace(static_cast<long long>(value), import_state().line);
    if (first) return false;
    import_unused_line(0, kMsgImportSurfRepeated, static_cast<int>(value), opened->second);
    return true;
}

// Whether a SURF line's word is a negative whole number: the surface after the current one.
bool surf_next(const std::string& line, std::size_t at) {
    const std::size_t from = line.find_first_not_of(" \t", at);
    if (from == std::string::npos) return false;
    double value = 0.0;
    return read_import_number(surf_word(line, from), &value) == ImportNumber::number &&
           value < 0.0 && value == std::trunc(value) && value >= INT32_MIN;
}

// A UNIT line whose unit is a number rather than a unit word (MM, CM, IN, METER): the number
// says no length of the unit, and read as one it would scale the whole lens. Said, and not run.
bool unit_not_a_word(const std::string& line) {
    const std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || !import_zmx_starts_nocase(line.substr(at), "UNIT")) return false;
    const std::size_t after = at + 4;
    if (after < line.size() && line[after] != ' ' && line[after] != '\t') return false;
    const std::size_t from = line.find_first_not_of(" \t", after);
    if (from == std::string::npos) return false;
    const std::string word = surf_word(line, from);
    double value = 0.0;
    if (read_import_number(word, &value) == ImportNumber::not_number) return false;
    const std::string what = "the unit " + word.substr(0, 30);
    import_note_ignored(what.c_str(),
                        "a unit is written MM, CM, IN or METER; the lens keeps its units");
    return true;
}

// The fields a keyword the import reads is written with, as the files write them
// (GLAS N-BK7 0 0 1.5168 64.17 0 0 0 0 0 0, CURV 0.0 0 0 0 0 ""): a word after them is none of
// the file's data the keyword has, and is said. Keywords whose fields run on (the lists of
// wavelengths and fields, the catalogues, the title) or whose trailing fields differ between
// versions are not held to a count. A keyword the import takes no value of (ENVD, MODE) is held
// to its count all the same: a word after its fields is no less the file's damage.
struct KeywordFields {
    const char* keyword;
    int fields;
};
constexpr KeywordFields kKeywordFields[] = {
    {"SURF", 1}, {"STOP", 0}, {"TYPE", 1}, {"DISZ", 1}, {"CURV", 6}, {"DIAM", 6}, {"GLAS", 11},
    {"PARM", 2}, {"XDAT", 8}, {"WAVM", 3}, {"PWAV", 1}, {"UNIT", 7}, {"FLAP", 3}, {"FNUM", 2},
    {"ENPD", 1}, {"CONI", 1}, {"FTYP", 9}, {"ENVD", 3}, {"MODE", 1},
};

// Words after the fields of the line's keyword are said, and left off the line it runs.
void leave_off_words_after_fields(std::string& line) {
    std::vector<std::pair<std::size_t, std::size_t>> words;  // begin, end
    for (std::size_t at = line.find_first_not_of(" \t"); at != std::string::npos;
         at = line.find_first_not_of(" \t", words.back().second)) {
        std::size_t end = line.find_first_of(" \t", at);
        if (line[at] == '"' || line[at] == '\'') {
            const std::size_t close = line.find(line[at], at + 1);
            end = close == std::string::npos ? std::string::npos : close + 1;
        }
        words.emplace_back(at, end == std::string::npos ? line.size() : end);
    }
    if (words.empty()) return;
    const std::string keyword =
        upper_text(line.substr(words[0].first, words[0].second - words[0].first));
    const auto* entry =
        std::find_if(std::begin(kKeywordFields), std::end(kKeywordFields),
                     [&keyword](const KeywordFields& k) { return keyword == k.keyword; });
    if (entry == std::end(kKeywordFields)) return;
    const auto last = static_cast<std::size_t>(entry->fields);
    if (words.size() <= last + 1) return;
    const std::string extra = line.substr(words[last + 1].first);
    const std::string what = (words.size() == last + 2 ? "the word " : "the words ") +
                             extra.substr(0, 40) + (extra.size() > 40 ? "..." : "");
    char why[48];
    if (entry->fields == 0) {
        std::snprintf(why, sizeof why, "%s has no fields", entry->keyword);
    } else {
        std::snprintf(why, sizeof why, "%s has %d field%s", entry->keyword, entry->fields,
                      entry->fields == 1 ? "" : "s");
    }
    import_note_ignored(what.c_str(), why);
    line.erase(words[last].second);
}

LineAction import_zmx_repair(std::string& line, int*) {
    if (const std::size_t at = surf_number_at(line); at != std::string::npos) {
        const std::size_t from = line.find_first_not_of(" \t", at);
        const auto with_number = [&line, from](long long number) {
            const std::size_t to = line.find_first_of(" \t", from);
            line = line.substr(0, from) + std::to_string(number) +
                   (to == std::string::npos ? "" : line.substr(to));
        };
        const bool next = surf_next(line, at);
        if (next) {
            // Named by its number from here on, as a repeated one is.
            with_number(surface_in_order(g_last_opened, std::max(g_last_opened, 0LL) + 1));
        }
        // Surfaces taken in order: the one after the last is no number the file gave, and
        // repeats none.
        g_under_no_surface = !(next && !g_numbers_as_given) && surf_names_no_surface(line, at);
        if (g_under_no_surface) return LineAction::skip;
        double written = 0.0;
        surf_whole_number(surf_word(line, from), &written);
        const auto number = static_cast<long long>(written);
        const long long opened =
            g_numbers_as_given ? number : surface_in_order(g_last_opened, number);
        if (opened != number) {
            import_note(kMsgImportSurfOutOfOrder, import_state().line, number, opened, opened - 1);
            with_number(opened);
        }
        g_last_opened = opened;
        g_opened_lines[opened] = import_state().line;
    } else if (g_under_no_surface) {
        const std::size_t from = line.find_first_not_of(" \t");
        if (from == std::string::npos) return LineAction::skip;
        const std::size_t to = line.find_last_not_of(" \t");
        import_unused_line(0, kMsgImportLineUnderNoSurface,
                           line.substr(from, std::min<std::size_t>(to + 1 - from, 60)));
        return LineAction::skip;
    }
    if (unit_not_a_word(line)) return LineAction::skip;
    if (import_zmx_starts_nocase(line, "NAME") && line.size() > 5) {
        std::string title = line.substr(5);
        // A quote inside the title would end the quoted text early.
        for (char& c : title)
            if (c == '"') c = '\'';
        line = "NAME \"" + title + "\"";
    }
    leave_off_words_after_fields(line);
    return LineAction::run;
}

// A file whose last SURF gives a thickness or a medium after it gives no image surface: the
// image is added after that surface rather than the lens surface made the image.
void import_zmx_before_end() {
    LensData& l = lens_data();
    // Each number a WAVM skips is said once, on the line of the first number after it.
    int expected = 1;
    for (const auto& [number, line] : g_wavelength_lines) {
        for (; expected < number; ++expected) {
            import_note(kMsgImportWavelengthMissing, line, number, expected, l.wavelength_count);
        }
        expected = number + 1;
    }
    // The last surface the file opens; a new lens's own image may lie after it already (a file
    // of one lens surface), and is the image added all the same.
    if (g_opened_lines.empty()) return;
    const auto [last, line] = *g_opened_lines.rbegin();
    if (last < 1 || last > l.image_surface) return;
    const SurfaceRecord& s = surface(static_cast<int>(last));
    if (s.thickness == 0.0 && s.thickness_kind == 0 &&
        (s.medium_kind == kMediumAir || s.medium_kind == kMediumAirFixed)) {
        return;
    }
    if (last < l.image_surface) {
        import_note(kMsgImportImageSurfaceAdded, line, static_cast<int>(last), l.image_surface);
        return;
    }
    const int added = l.image_surface + 1;
    if (added > surface_limit()) {
        import_unused_line(line, kMsgImportValueIgnored, "the image surface after it",
                           "the lens has no room for one");
        return;
    }
    l.image_surface = added;
    import_note(kMsgImportImageSurfaceAdded, line, added - 1, added);
}

// Gaussian apodisation widths were fractions of the pupil.
int import_zmx_last(int result) {
    LensData& l = lens_data();
    SpotSettings* s = l.spot_settings;
    if (s != nullptr && s->apodisation_on != 0) {
        s->apodisation_width_x *= l.entrance_beam_radius;
        s->apodisation_width_y *= l.entrance_beam_radius;
    }
    return result;
}

// Where a SURF line's number begins, or npos for a line that is no SURF line.
std::size_t surf_number_at(const std::string& line) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || !import_zmx_starts_nocase(line.substr(at), "SURF")) {
        return std::string::npos;
    }
    at += 4;
    if (at < line.size() && line[at] != ' ' && line[at] != '\t') return std::string::npos;
    return at;
}

// A SURF line's number, and whether it is one a count holds: a number past the integers, or one
// the language begins to read and cannot hold ("0x80000000", "1e+"), is none a lens could have;
// any other word that is no whole number of 0 or more is named where its line is read, and
// counts no surface.
bool surf_number(const std::string& line, std::size_t at, long long* number) {
    const std::size_t from = line.find_first_not_of(" \t", at);
    *number = 0;
    if (from == std::string::npos) return true;
    const std::string word = surf_word(line, from);
    double value = 0.0;
    switch (read_import_number(word, &value)) {
        case ImportNumber::number:
            if (value < INT32_MIN || value > INT32_MAX) return false;
            if (surf_whole_number(word, &value)) *number = static_cast<long long>(value);
            return true;
        case ImportNumber::beyond:
            // Too small for a lens is a fraction, named where its line is read.
            return std::fabs(value) < 1.0;
        case ImportNumber::not_finite:
            return true;
        case ImportNumber::not_number:
            return !kpl_number_refused(word.c_str());
    }
    return true;
}

// Whether a line of a SURF's block gives the surface a thickness or a medium after it, which an
// image surface has not: a DISZ other than 0, a glass, a thickness pickup or solve.
bool gives_space_after(const std::string& line) {
    const std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos) return false;
    const std::string keyword = upper_text(surf_word(line, at));
    if (keyword == "GLAS" || keyword == "PZUP" || keyword == "TPYC" || keyword == "TPYH") {
        return true;
    }
    if (keyword != "DISZ") return false;
    const std::size_t from = line.find_first_not_of(" \t", at + 4);
    if (from == std::string::npos) return false;
    double value = 0.0;
    return read_import_number(surf_word(line, from), &value) != ImportNumber::number ||
           value != 0.0;
}

}  // namespace

// The highest surface number the file's SURF lines open (the image is the last), and one more
// when the image's block gives a space after it: an image is added after it. Settles whether
// the numbers are taken as given or the surfaces in the file's order. A number past the lenses
// the program holds is the size of the lens the file asks for, in any order: the file is refused
// by it.
double zmx_surfaces_needed(const std::vector<std::string>& lines) {
    // The numbers the SURF lines give, in the file's order, with their lines; SURF -1 gives the
    // one after the last, and a number given twice opens no second surface (but for SURF -1 where
    // the surfaces are taken in order: the number is not the file's).
    struct Given {
        long long number;
        std::size_t line;
        bool next, repeated;
    };
    std::vector<Given> given;
    std::map<long long, bool> seen;
    long long last = -1;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        const std::size_t at = surf_number_at(line);
        long long number = 0;
        if (at == std::string::npos || !surf_number(line, at, &number)) continue;
        const std::size_t from = line.find_first_not_of(" \t", at);
        double value = 0.0;
        const bool next = surf_next(line, at);
        if (next) {
            number = surface_in_order(last, std::max(last, 0LL) + 1);
        } else if (from == std::string::npos || !surf_whole_number(surf_word(line, from), &value)) {
            continue;  // opens no surface
        }
        const bool repeated = !seen.emplace(number, true).second;
        if (repeated && !next) continue;
        given.push_back({number, k, next, repeated});
        if (!repeated) last = number;
    }
    // Numbers from 0 or 1 without a gap are the surfaces, in whatever order their blocks come.
    std::vector<long long> sorted;
    for (const Given& g : given)
        if (!g.repeated) sorted.push_back(g.number);
    std::sort(sorted.begin(), sorted.end());
    if (!sorted.empty() && sorted.back() > surface_limit()) {
        return static_cast<double>(sorted.back());
    }
    g_numbers_as_given = true;
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        const long long first = sorted.front() == 0 ? 0 : 1;
        if (sorted[k] != first + static_cast<long long>(k)) g_numbers_as_given = false;
    }
    long long image = -1;
    std::size_t image_line = lines.size();
    last = -1;
    for (const Given& g : given) {
        if (g.repeated && g_numbers_as_given) continue;
        const long long opened = g_numbers_as_given ? g.number : surface_in_order(last, g.number);
        last = opened;
        if (opened > image) image = opened, image_line = g.line;
    }
    bool space_after = false;
    for (std::size_t k = image_line + 1; k < lines.size() && image >= 1; ++k) {
        if (surf_number_at(lines[k]) != std::string::npos) break;
        space_after = space_after || gives_space_after(lines[k]);
    }
    return static_cast<double>(std::max(image, 0LL) + (space_after ? 1 : 0));
}

namespace {

// The first SURF line whose number is past the whole numbers: SURF 2147483648 would otherwise
// count as a lens of some other size.
int zmx_bad_surface_number(const std::vector<std::string>& lines, std::string* number,
                           bool* no_number) {
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::size_t at = surf_number_at(lines[k]);
        long long value = 0;
        if (at == std::string::npos || surf_number(lines[k], at, &value)) continue;
        const std::size_t from = lines[k].find_first_not_of(" \t", at);
        const std::size_t to = lines[k].find_first_of(" \t", from);
        const std::string word = surf_word(lines[k], from);
        // "1e+" or "0x" is no number at all; "0x80000000" is one too large for a surface.
        char* end = nullptr;
        std::strtod(word.c_str(), &end);
        *no_number = end == word.c_str() || *end != '\0';
        *number = "SURF " + lines[k].substr(from, std::min<std::size_t>(to - from, 40));
        return static_cast<int>(k) + 1;
    }
    return 0;
}

// A lens of this kind has surfaces, each opened by a SURF line with the surface's number.
int not_a_zmx_lens(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        const std::size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || !import_zmx_starts_nocase(line.substr(at), "SURF")) continue;
        const std::size_t after = at + 4;
        if (after == line.size() || (line[after] != ' ' && line[after] != '\t')) continue;
        std::size_t number = line.find_first_not_of(" \t", after);
        // SURF -1 opens the surface after the current one.
        if (number != std::string::npos && line[number] == '-') ++number;
        if (number < line.size() && std::isdigit(static_cast<unsigned char>(line[number]))) {
            return 0;
        }
    }
    return kMsgImportNoZmxLens;
}

}  // namespace

// One wavelength of a WAVM line, in the table by its number: a number the file skips makes no
// entry (a copy of another wavelength would stand in for one the file never gave), and what the
// file gives per wavelength (the reference, the weights) goes by the number.
void listed_wavelength() {
    LensData& l = lens_data();
    // A number left out of the line, or none given, has been named already: it is in no table.
    if (import_arg_left_out(0) || !import_arg_given(0)) return;
    const int number = arg_int(0);
    if (number < 1 || number > max_wavelengths()) {
        import_note_ignored("wavelength", "beyond the wavelength table");
        return;
    }
    // A wavelength left out of the line has been named already.
    if (import_arg_left_out(1)) return;
    // Out of range it is refused with the range, as every way in refuses it.
    const double wavelength = arg_double(1);
    if (!import_wavelength_kept(wavelength)) return;
    ImportState& st = import_state();
    std::vector<int>& places = st.wavelength_places;
    if (!st.wavelengths_listed) {
        st.wavelengths_listed = true;
        l.wavelength_count = 0;
        places.clear();
    }
    const int place = number - 1;
    int entry = 0;
    while (entry < l.wavelength_count && places[static_cast<std::size_t>(entry)] < place) ++entry;
    if (entry == l.wavelength_count || places[static_cast<std::size_t>(entry)] != place) {
        for (int k = l.wavelength_count; k > entry; --k) l.wavelengths[k] = l.wavelengths[k - 1];
        places.insert(places.begin() + entry, place);
        ++l.wavelength_count;
    }
    g_wavelength_lines[number] = st.line;
    l.wavelengths[entry].wavelength = wavelength;
    l.wavelengths[entry].weight =
        import_arg_given(2) && import_weight_kept(arg_double(2)) ? arg_double(2) : 1.0;
    l.current_wavelength = 0;
    lens_flags().wavelengths_changed = 1;
    lens_flags().materials_changed = 1;
}

int read_zmx_file(const std::string& path) {
    // A thickness or radius may be INFINITY.
    static const char* const kInfinityKeywords[] = {"DISZ", "RADI", nullptr};
    // A switch alone is on.
    static const char* const kAloneKeywords[] = {"POPD", nullptr};
    ImportReader reader;
    reader.infinity_keywords = kInfinityKeywords;
    reader.alone_keywords = kAloneKeywords;
    reader.surfaces_needed = zmx_surfaces_needed;
    reader.bad_surface_number = zmx_bad_surface_number;
    reader.not_of_kind = not_a_zmx_lens;
    reader.setup = import_zmx_setup;
    reader.repair = import_zmx_repair;
    reader.before_end = import_zmx_before_end;
    reader.last = import_zmx_last;
    return read_import_lines(reader, path);
}

namespace {

// SURF, TYPE, STOP, GLAS, PARM: which surface the lines that follow describe, its kind and medium.
int zmx_surface_keyword(int command, int n) {
    LensData& l = lens_data();
    ImportState& st = import_state();
    switch (command) {
        case kCmdGlasZ:
            import_zmx_glass(n);
            break;
        case kCmdParmZ:
            surface_parameter(n);
            break;
        case kCmdStopZ:
            import_set_stop(n);
            break;
        case kCmdSurfZ: {
            int a = arg_int(0);
            if (a < 0) a = n + 1;
            st.zmx_surface_type = 1;
            if (a == 0) st.zmx_mirror_parity = 0;
            if (a > surface_limit()) {
                // The file's lens is larger than the program holds; the frame stops here.
                st.surface_overflow = true;
                break;
            }
            if (a > l.image_surface) l.image_surface = a;
            set_current_surface(a);
            break;
        }
        case kCmdTypeZ:
            if (!import_arg_given(0)) break;
            st.zmx_surface_type = arg_int(0);
            // A toroidal surface is toric even when the file gives no radius of rotation.
            if (st.zmx_surface_type == kZmxToroidal && n >= 1) set_toric_curvature(n, 0.0);
            break;
        case kCmdXdatZ:
            // The extra data of a toroidal surface are its Zernike terms (after the count and
            // the normalisation radius); the program has no such term on a toroid.
            if (st.zmx_surface_type == kZmxToroidal && arg_int(0) > 2 && arg_double(1) != 0.0) {
                import_note_ignored("Zernike term of a toroidal surface",
                                    "not held by the program");
            }
            break;
        default:
            break;
    }
    return 0;
}

// The pickup kind a pickup's factor (argument k, 1 when the line leaves it out) gives: 1 for the
// source's value as it is, 2 for it negated. Another factor would give another lens, so the
// pickup is left out with a note and the value the file gives stays (0); so is a factor the file
// wrote as no number a lens holds, which the line no longer carries.
int pickup_kind_of_factor(const char* what, int k) {
    if (import_arg_left_out(k)) {
        import_note_ignored(what, "its factor is no number a lens holds: a pickup takes 1 or -1");
        return 0;
    }
    const double factor = import_arg_given(k) ? arg_double(k) : 1.0;
    if (factor == 1.0 || factor == -1.0) return factor > 0.0 ? 1 : 2;
    // Every digit the factor needs: one a bit from 1 is no 1.
    char why[96];
    std::snprintf(why, sizeof why, "its factor %s is not carried: a pickup takes 1 or -1",
                  shortest_number_text(factor));
    import_note_ignored(what, why);
    return 0;
}

// Whether surface n may pick up a value of `source`: a surface of the lens before n (n itself
// would add to its own value without end). A pickup left out is noted with its line, and
// the value the file gives stays.
bool pickup_source_kept(const char* what, int source, int n) {
    if (source < 0 || source > lens_data().image_surface) {
        import_note_ignored(what, "its surface is not in the lens");
        return false;
    }
    if (source == n) {
        import_note_ignored(what, "it names its own surface");
        return false;
    }
    // As typed: a pickup's surface lies before it, which is also the only one its lens file,
    // read surface by surface, could give back.
    if (source > n) {
        import_note_ignored(what, "its surface is not before this one");
        return false;
    }
    return true;
}

// The curvature and conic of the import_zmx_current surface, entered or solved (CURV, RADI, CONI
// and the curvature solves).
int zmx_curvature_keyword(int command, int n) {
    bool infinite = false;
    switch (command) {
        case kCmdCaplZ:
            import_taken(set_curvature_data(n, 10, 0, 0.0, surface(n).curvature));
            break;
        case kCmdCpucZ:
            if (import_arg_given(0))
                import_taken(set_curvature_data(n, 4, 0, arg_double(0), surface(n).curvature));
            break;
        case kCmdCpicZ:
            if (import_arg_given(0))
                import_taken(set_curvature_data(n, 9, 0, arg_double(0), surface(n).curvature));
            break;
        case kCmdConiZ:
            if (import_arg_given(0)) import_taken(set_conic_constant(n, arg_double(0)));
            break;
        case kCmdCurvZ: {
            // A curvature left out keeps the surface's; a solve whose value was left out is no
            // solve, and the line gives the curvature alone.
            const double c = import_arg_given(0) ? arg_double(0) : surface(n).curvature;
            const double a2 = arg_double(2);
            int solve = arg_int(1);
            if (solve >= 2 && solve <= 6 && !import_arg_given(2)) solve = 0;
            if (solve <= 1 && !import_arg_given(0)) break;
            switch (solve) {
                case 0:
                case 1:
                    import_taken(set_curvature_data(n, 0, 0, 0.0, c));
                    break;
                case 2:
                    import_taken(set_curvature_data(n, 3, 0, a2, c));
                    break;
                case 3:
                    import_taken(set_curvature_data(n, 4, 0, a2, c));
                    break;
                case 4: {
                    const int source = static_cast<int>(std::clamp(a2, -1.0, 1e9));
                    int kind = 0;
                    if (pickup_source_kept("curvature pickup", source, n)) {
                        kind = pickup_kind_of_factor("curvature pickup", 3);
                    }
                    if (kind != 0) {
                        import_taken(
                            set_curvature_data(n, kind, static_cast<std::int16_t>(source), 0.0, c));
                    } else if (import_arg_given(0)) {
                        // The curvature the line gives stays, as a line without the pickup.
                        import_taken(set_curvature_data(n, 0, 0, 0.0, c));
                    }
                    break;
                }
                case 5:
                    import_taken(set_curvature_data(n, 8, 0, a2, c));
                    break;
                case 6:
                    import_taken(set_curvature_data(n, 9, 0, a2, c));
                    break;
                case 7:
                    import_taken(set_curvature_data(n, 10, 0, 0.0, c));
                    break;
                default: {
                    // A solve the program does not know leaves the curvature the line gives:
                    // without it the surface would lose its power unsaid.
                    char what[48];
                    std::snprintf(what, sizeof what, "the curvature solve %d", solve);
                    import_note_ignored(what, "solves are 0 to 7; the curvature is kept");
                    if (import_arg_given(0)) import_taken(set_curvature_data(n, 0, 0, 0.0, c));
                    break;
                }
            }
            break;
        }
        case kCmdCpuaZ:
            if (import_arg_given(0))
                import_taken(set_curvature_data(n, 3, 0, arg_double(0), surface(n).curvature));
            break;
        case kCmdCpiaZ:
            if (import_arg_given(0))
                import_taken(set_curvature_data(n, 8, 0, arg_double(0), surface(n).curvature));
            break;
        case kCmdCpkpZ: {
            if (!import_arg_given(0)) break;
            const int source = arg_int(0);
            if (!pickup_source_kept("curvature pickup", source, n)) break;
            if (const int kind = pickup_kind_of_factor("curvature pickup", 1); kind != 0) {
                import_taken(set_curvature_data(n, kind, static_cast<std::int16_t>(source), 0.0,
                                                surface(n).curvature));
            }
            break;
        }
        case kCmdRadiZ: {
            double r = 0.0;
            if (!number_or_infinite(0.0, &infinite, &r)) break;
            // A radius is refused as the file writes it, not as the curvature it would give.
            if (!infinite && !import_taken(refuse_radius(r))) break;
            import_taken(
                set_curvature_data(n, 0, 0, 0.0, infinite ? 0.0 : curvature_of_held_radius(r)));
            break;
        }
        default:
            break;
    }
    return 0;
}

// The thickness of the import_zmx_current surface, entered or solved (DISZ and the thickness
// solves).
int zmx_thickness_keyword(int command, int n) {
    bool infinite = false;
    switch (command) {
        case kCmdTpycZ:
            if (!import_arg_given(0)) break;
            import_taken(set_thickness_data(n, 6, 0, 0, arg_double(0), 0.0, surface(n).thickness));
            break;
        case kCmdDiszZ: {
            double t = 0.0;
            if (!number_or_infinite(kInfiniteDistance, &infinite, &t) ||
                !import_taken(set_thickness_data(n, 0, 0, 0, 0.0, 0.0, t))) {
                break;
            }
            apply_mirror_parity(n);
            break;
        }
        case kCmdTpyhZ:
            if (!import_arg_given(0)) break;
            import_taken(set_thickness_data(n, 5, 0, 0, arg_double(0), 0.0, surface(n).thickness));
            break;
        case kCmdPzupZ: {
            if (!import_arg_given(0)) break;
            const int source = arg_int(0);
            if (!pickup_source_kept("thickness pickup", source, n)) break;
            // The pickup holds the offset the line adds to the source's thickness, times the
            // factor, as the file does; one that is no number would give another lens.
            if (import_arg_left_out(2)) {
                import_note_ignored("thickness pickup", "its offset is no number a lens holds");
            } else if (const int kind = pickup_kind_of_factor("thickness pickup", 1); kind != 0) {
                const double offset = import_arg_given(2) ? arg_double(2) : 0.0;
                import_taken(set_thickness_data(n, kind, static_cast<std::int16_t>(source), 0,
                                                offset, 0.0, surface(n).thickness));
            }
            break;
        }
        default:
            break;
    }
    return 0;
}

// The clear aperture of the import_zmx_current surface and its obscurations.
int zmx_aperture_keyword(int command, int n) {
    switch (command) {
        case kCmdClapZ: {
            const double inner = arg_double(0);
            const double outer = arg_double(1);
            if (inner != 0.0 && import_arg_given(0))
                square_aperture_line("APN 1", 'A', inner, 1, 2);
            if (outer != 0.0 && outer < 1e10 && import_arg_given(1) &&
                import_taken(set_aperture_data(n, 1, 0, outer))) {
                surface(n).aperture_check = 1;
            }
            break;
        }
        case kCmdDiamZ:
            if (import_arg_given(0)) import_taken(set_aperture_data(n, 1, 0, arg_double(0)));
            break;
        case kCmdFlapZ:
            // A floating aperture bounds the surface only where the file gives no other.
            if (surface(n).aperture_kind == 0 && arg_double(1) > 0.0) {
                import_taken(set_aperture_data(n, 1, 0, arg_double(1)));
            }
            break;
        case kCmdObscZ: {
            // Without both radii the obscuration is not known.
            if (!import_arg_given(0) || !import_arg_given(1)) break;
            const double inner = arg_double(0);
            const double outer = arg_double(1);
            if (inner == 0.0) {
                square_aperture_line("APN 1", 'A', outer, 1, 2);
            } else {
                square_aperture_line("APN 2", 'A', inner, 1, 4);
                square_aperture_line("AGN B 1", 'B', outer, 1, 2);
            }
            break;
        }
        default:
            break;
    }
    return 0;
}

// The lens-wide data: title, units, aperture, field, wavelengths, pupil.
int zmx_system_keyword(int command, int /*n*/) {
    LensData& l = lens_data();
    ImportState& st = import_state();
    switch (command) {
        case kCmdEnpdZ:
            // A value left out of its line sets nothing: the lens keeps what it had.
            if (!import_arg_given(0)) break;
            if (import_taken(set_entrance_beam_radius(arg_double(0) * 0.5))) {
                import_pending_aperture(kPendingEntrancePupil);
            }
            break;
        case kCmdFnumZ:
            if (!import_arg_given(0)) break;
            st.f_number = arg_double(0);
            set_entrance_beam_radius(1.0);
            import_pending_aperture(kPendingFNumber);
            break;
        case kCmdFtypZ:
            if (!import_arg_given(0)) break;
            switch (arg_int(0)) {
                case 0:
                    l.field_is_angle = 1;
                    st.pending_field = 0;
                    break;
                case 1:
                    l.field_is_angle = 0;
                    st.pending_field = 0;
                    break;
                case 2:
                    l.field_is_angle = 0;
                    st.pending_field = kPendingImageHeight;
                    break;
                default:
                    import_note_ignored("field type", "not one the program converts");
                    break;
            }
            break;
        case kCmdPupdZ: {
            const int type = arg_int(1);
            if (type != 0) import_unused_line(st.line, kMsgApodisationNotConverted);
            // The width, a fraction of the pupil until the end scales it, is refused as the
            // settings' own width is.
            if (type == 1 && l.spot_settings != nullptr && import_arg_given(0) &&
                import_taken(spot_setting_refusal(kCmdSdgxL, arg_double(0)))) {
                l.spot_settings->apodisation_on = 1;
                l.spot_settings->apodisation_width_x = arg_double(0);
                l.spot_settings->apodisation_width_y = arg_double(0);
            }
            break;
        }
        case kCmdNameZ:
            // NAME alone gives no title: the lens keeps the one it has.
            if (trimmed(import_text_arg(0)).empty()) {
                import_note_ignored("NAME", "no title given; the title is kept");
                break;
            }
            if (import_set_title(import_text_arg(0))) {
                import_note(kMsgImportTitleCut, st.line, import_text_arg(0), kTitleLength, l.title);
            }
            break;
        case kCmdObnaZ:
            if (!import_arg_given(0)) break;
            if (import_taken(set_object_numerical_aperture(arg_double(0),
                                                           numerical_aperture_index_limit()))) {
                import_pending_aperture(0);
            }
            break;
        case kCmdPopdZ:
            if (arg_int(0) == 0) import_unused_line(st.line, kMsgImportNotConverted);
            break;
        case kCmdPwavZ:
            if (!import_arg_given(0)) break;
            import_reference_wavelength(arg_int(0));
            break;
        case kCmdRsceZ:
            if (!import_arg_given(0)) break;
            switch (arg_int(0)) {
                case 0:
                    l.wrsp = 2;
                    break;
                case 1:
                    l.wrsp = 0;
                    break;
                case 2:
                    l.wrsp = 1;
                    break;
                default:
                    break;
            }
            break;
        case kCmdUnitZ:
            // A unit not given leaves the file's units as they were.
            if (import_arg_given(0) && arg_double(0) > 0.0) l.units = arg_double(0);
            break;
        case kCmdWavlZ:
            import_set_wavelengths(1.0);
            break;
        case kCmdWavmZ:
            listed_wavelength();
            break;
        case kCmdGcatZ:
            // The catalogues the file's glass names belong to.
            for (int k = 0; k < arg_count(); ++k) {
                const int catalog = glass_catalog_of_maker(import_text_arg(k));
                if (catalog >= 0) st.glass_catalogs.push_back(catalog);
            }
            break;
        case kCmdWwgtZ:
            import_set_weights();
            break;
        case kCmdYflnZ: {
            const int count = import_given_count();
            double v = 0.0;
            for (int k = 0; k < count; ++k)
                if (std::fabs(arg_double(k)) > std::fabs(v)) v = arg_double(k);
            if (count > 0) import_zmx_field(v);
            break;
        }
        default:
            break;
    }
    return 0;
}

}  // namespace

int cmd_zmx_keyword() {
    if (const int refused = import_keyword_allowed('Z'); refused != 0) return refused;
    const int command = current_command();
    const int n = import_zmx_current();
    for (const auto step : {zmx_surface_keyword, zmx_curvature_keyword, zmx_thickness_keyword,
                            zmx_aperture_keyword, zmx_system_keyword}) {
        if (const int rc = step(command, n); rc != 0) return rc;
    }
    return 0;
}
