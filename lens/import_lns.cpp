// ".len" and ".lns" files: comma-separated keyword lines in sections, possibly with several
// configurations of which the first is imported. The reader repairs some lines itself and hands
// the others, commas turned into blanks, to the import commands of context "K". The two
// extensions differ in how the field values are taken.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lens/import_frame.h"
#include "lens/import_readers.h"
#include "lens/lens_data.h"
#include "lens/surface_groups.h"
#include "lens/surface_insert_delete.h"
#include "lens/surface_setters.h"
#include "numeric/constants.h"
#include "numeric/memory.h"
#include "runtime/arg_cells.h"
#include "runtime/command_context.h"
#include "runtime/definitions.h"
#include "runtime/messages.h"
#include "runtime/number_checks.h"
#include "runtime/parameters.h"
#include "runtime/text_case.h"
#include "runtime/text_output.h"

namespace {

struct LnsWords {
    bool lns = false;  // a ".lns" file
    // The configuration the lines describe: 0 when the file's CONFIG line gives none that can
    // be known, so that its lines are not taken for the first.
    int configuration = 1;
    int configuration_count = 1;
    // The CONFIG line (from 1) whose configuration is not one the file declares or not known:
    // the lines after it are named as not read, since nothing says they are not the first's.
    int configuration_unsure_line = 0;
    // The lines of a configuration the file declares other than the first (its CONFIG line
    // at configuration_line): the lens holds one, so they are named as not read.
    int configuration_line = 0;
    std::vector<int> other_configuration_lines;
    std::vector<double> field_values;
    int field_line = 0;  // the FIELD line that kept them
    // A SURFACE line whose number was left out: the lines that describe it have no surface.
    bool surface_unknown = false;
    // A SURFACE line has been read: a CONFIG alone after it no longer heads the first.
    bool surface_read = false;
    bool ray_section_seen = false;
    enum class Next { none, object, ray } next = Next::none;
    bool ended = false;
    // The ENDFILE line and the lines after it that hold anything: no lens data, each said.
    int end_line = 0;
    std::vector<int> after_end;
    // The line that opened each surface number the file gave, and the surface the last SURFACE
    // line opened (-1 before the first).
    std::map<int, int> opened_lines;
    int last_opened = -1;
    int last_written = -1;         // the number the last SURFACE line gave
    bool data_since_open = false;  // a line has given the surface it opened data
    const char* no_surface_why = "";
    // The NSURF line and the count it gives (-1 none), weighed against the surfaces the
    // SURFACE lines open (the highest, -1 before the first).
    int count_line = 0;
    int count = -1;
    int highest_opened = -1;
    // The line whose values the object took (the one after OBJECT): a lens has one object.
    int object_values_line = 0;
};
LnsWords g_lns;
// Whether the file's SURFACE numbers are the surfaces they open: they number the surfaces from
// 0 (or 1) without a gap, in whatever order they come. Otherwise each SURFACE line opens the
// surface after the one before, so that no surface's data land on another and no surface the
// file never gave is made. Settled as the file is counted, before its lines are read.
bool g_lns_numbers_as_given = true;

// The surface a SURFACE line opens in the file's order: the first the object surface 0 (or
// surface 1 when it names a lens surface), each after it the surface after the one before.
int lns_surface_in_order(int last_opened, double number) {
    if (last_opened < 0) return number == 0 ? 0 : 1;
    return last_opened + 1;
}

// The n-th comma-separated field (from 1), blanks trimmed; empty when missing.
std::string field(const std::string& line, int n) {
    std::size_t at = 0;
    for (int k = 1; k < n; ++k) {
        at = line.find(',', at);
        if (at == std::string::npos) return {};
        ++at;
    }
    std::size_t end = line.find(',', at);
    std::string f = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const std::size_t first = f.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return f.substr(first, f.find_last_not_of(" \t") - first + 1);
}

std::string with_blanks(std::string line) {
    for (char& c : line)
        if (c == ',' || c == '*') c = ' ';
    return line;
}

// The words of a line as the import commands take them, the keyword upper-cased: commas, stars
// and blanks all part them, and blanks may lead.
std::vector<std::string> lns_words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(with_blanks(line));
    for (std::string w; in >> w;) words.push_back(w);
    if (!words.empty()) words[0] = upper_text(words[0]);
    return words;
}

// The fields of a line as the reader parts them: commas, stars and blanks part words, as for
// the import commands, but a field between two commas that holds nothing (or blanks alone) is
// a field of its own, left empty ("GLASS, ,1.0" names no glass). The keyword upper-cased.
std::vector<std::string> lns_fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = line.find(',', at);
        const std::string piece =
            line.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        std::istringstream in(with_blanks(piece));
        bool any = false;
        for (std::string w; in >> w; any = true) fields.push_back(w);
        // An empty piece is a field only after a comma, also one that ends the line: a value
        // the file leaves out there is said as any other.
        if (!any && at > 0) fields.emplace_back();
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    // A keyword whose fields are all empty gives none: it stands alone, said as such.
    if (std::all_of(fields.begin() + std::min<std::size_t>(1, fields.size()), fields.end(),
                    [](const std::string& f) { return f.empty(); })) {
        fields.resize(std::min<std::size_t>(1, fields.size()));
    }
    if (!fields.empty()) fields[0] = upper_text(fields[0]);
    return fields;
}

// The line an import command runs from the fields of a file's line: a field left empty is a
// value not given ("*"), which keeps its place, so that the values after it stay the
// quantities the file gives them for.
std::string keyword_line(const std::vector<std::string>& fields) {
    std::string joined;
    for (const std::string& f : fields) {
        joined += (joined.empty() ? "" : " ") + (f.empty() ? std::string("*") : f);
    }
    return joined;
}

// The line run from the fields, each field left empty marked for the import to say.
std::string marked_keyword_line(const std::vector<std::string>& fields) {
    std::uint64_t& empty = import_state().empty_words;
    empty = 0;
    for (std::size_t k = 1; k < fields.size() && k < 64; ++k) {
        if (fields[k].empty()) empty |= std::uint64_t{1} << k;
    }
    return keyword_line(fields);
}

// The n-th word (from 1) of a line as lns_words parts it; empty when missing.
std::string lns_word(const std::vector<std::string>& words, std::size_t n) {
    return n >= 1 && n <= words.size() ? words[n - 1] : std::string{};
}

// The number of field n, named by what it gives when it is none.
double field_number(const std::string& line, int n, const char* name) {
    const std::string f = field(line, n);
    double v = 0.0;
    return !f.empty() && import_named_number_text(f, name, &v) ? v : 0.0;
}

void set_field_from(double v) {
    const DatWords& w = dat_words();
    if (std::fabs(w.a) < kTiny || std::fabs(w.b) < kTiny) {
        import_field_angle(v);
    } else {
        import_object_height(v);
    }
}

std::vector<double> given_numbers() {
    std::vector<double> values;
    const int count = import_given_count();
    for (int k = 0; k < count; ++k) {
        if (import_arg_given(k)) values.push_back(arg_double(k));
    }
    return values;
}

double import_lns_largest(const std::vector<double>& values) {
    double v = 0.0;
    for (const double x : values)
        if (std::fabs(x) > std::fabs(v)) v = x;
    return v;
}

void import_lns_setup() {
    dat_words() = DatWords{};
    const bool lns = g_lns.lns;
    g_lns = LnsWords{};
    g_lns.lns = lns;
    push_command_context('K');
    set_current_surface(0);
}

// Whether a line begins with a keyword of the format, not with values (a first value that is no
// number among them).
bool keyword_first(const std::string& line) {
    return import_keyword_line(keyword_line(lns_fields(line)));
}

// The line being run describes a configuration other than the first (or one that cannot be
// known): it sets nothing, and is named as not read.
void line_of_other_configuration() {
    if (g_lns.configuration_unsure_line > 0) {
        char why[80];
        std::snprintf(why, sizeof why, "the configuration of line %d is not read",
                      g_lns.configuration_unsure_line);
        import_note_ignored("the line", why);
    } else {
        std::vector<int>& lines = g_lns.other_configuration_lines;
        const int line = import_state().line;
        if (lines.empty() || lines.back() != line) lines.push_back(line);
    }
}

// A second OBJECT section of the lens describes the object again: as with a second stop, the
// last is the lens's, and the first's values are said replaced (a curvature or tilt the second
// leaves out is none, not the first's).
void object_section(int number) {
    if (g_lns.object_values_line != 0) {
        char why[96];
        std::snprintf(why, sizeof why, "the OBJECT section on line %d gives the object again",
                      number);
        import_unused_line(g_lns.object_values_line, kMsgImportValueIgnored,
                           "the object's curvature and tilt", why);
        import_taken(set_curvature_data(0, 0, 0, 0.0, 0.0));
        if (surface(0).decentre != nullptr) surface(0).decentre->tla = 0.0;
    }
    g_lns.object_values_line = 0;
}

LineAction import_lns_repair(std::string& line, int* stop) {
    const int number = import_state().line;
    if (g_lns.ended) {
        if (line.find_first_not_of(" \t\r") != std::string::npos) g_lns.after_end.push_back(number);
        return LineAction::skip;
    }
    if (number == 1) {
        LensData& l = lens_data();
        std::snprintf(l.notes[0], sizeof l.notes[0], "%.80s", line.c_str());
        import_set_title(line);
        return LineAction::skip;
    }
    if (g_lns.next == LnsWords::Next::ray) {
        g_lns.next = LnsWords::Next::none;
        dat_words().d1 = field_number(line, 4, "closing value");
        dat_words().d2 = field_number(line, 8, "closing value");
        dat_words().closing_line = number;
        return LineAction::skip;
    }
    // The line after OBJECT holds the object's values; one that begins with a keyword is no
    // such line (the section gives none) and is read as the keyword it is.
    if (g_lns.next == LnsWords::Next::object && !keyword_first(line)) {
        g_lns.next = LnsWords::Next::none;
        g_lns.object_values_line = number;
        // The first field is not read, but one that is no number is the file's damage, said.
        const std::string first = field(line, 1);
        double unread = 0.0;
        if (!first.empty()) import_named_number_text(first, "object's first value", &unread);
        const double c = field_number(line, 2, "object curvature");
        const double tilt = field_number(line, 3, "object tilt");
        // The line gives three values; any after them the object does not take.
        std::string extra;
        const auto fields = static_cast<int>(std::count(line.begin(), line.end(), ',')) + 1;
        for (int k = 4; k <= fields; ++k) {
            const std::string f = field(line, k);
            if (!f.empty()) extra += (extra.empty() ? "" : " ") + f;
        }
        if (!extra.empty()) {
            const std::string what = "the words " + extra.substr(0, 60);
            import_note_ignored(what.c_str(),
                                "the object's line gives three values: one not "
                                "read, the curvature and the tilt");
        }
        if (std::fabs(c) > kTiny) import_taken(set_curvature_data(0, 0, 0, 0.0, c));
        if (std::fabs(tilt) > kTiny && ensure_decentre_record(0) == 0) {
            surface(0).decentre->tla = tilt;
        }
        return LineAction::skip;
    }
    g_lns.next = LnsWords::Next::none;
    // The keyword as the import commands read it, not as the file happens to write it: in any
    // case, after leading blanks, parted from its values by commas, stars or blanks.
    const std::vector<std::string> words = lns_words(line);
    const std::string keyword = lns_word(words, 1);
    if (keyword == "NSURF") {
        // A number no lens holds is left out where the line runs, and said there once.
        double n = 0.0;
        const bool kept = read_import_number(lns_word(words, 2), &n) == ImportNumber::number;
        if (kept && n + 1 > surface_limit()) {
            *stop = 1;
            return LineAction::skip;
        }
        if (kept && n < 0) {
            // A count below none is no count: the SURFACE lines say what the lens holds.
            import_note_ignored("surface count", "below none");
            return LineAction::skip;
        }
        if (kept) {
            g_lns.count_line = number;
            g_lns.count = static_cast<int>(n);
        }
    } else if (keyword == "GLASS") {
        // The glass's name is the field after the keyword however the line parts its fields
        // ("GLASS,N-BK7,0", "GLASS N-BK7 0"); a field left empty names none, and the indices
        // after it are a model glass's, or air.
        std::vector<std::string> fields = lns_fields(line);
        if (fields.size() >= 2 && fields[1].empty()) {
            const std::string first = fields.size() >= 3 ? fields[2] : std::string();
            double index = 0.0;
            if (read_import_number(first, &index) == ImportNumber::number &&
                std::fabs(index - 1.0) <= kTiny) {
                return LineAction::skip;
            }
            fields[1] = "GLASS";
        }
        line = marked_keyword_line(fields);
        return LineAction::run;
    } else if (keyword == "SURFACE") {
        // Writers end the surface number with a point ("3."): every point after the last comma
        // parts words, so that "4.5" is surface 4 followed by a word, said where it is read,
        // rather than no surface and a lens that loses the lines after it.
        const std::size_t last_comma = line.rfind(',');
        if (last_comma != std::string::npos) {
            std::replace(line.begin() + static_cast<std::ptrdiff_t>(last_comma) + 1, line.end(),
                         '.', ' ');
        }
    } else if (keyword == "ENDFILE") {
        g_lns.ended = true;
        g_lns.end_line = number;
        return LineAction::skip;
    } else if (keyword == "RAY") {
        if (!g_lns.ray_section_seen) {
            g_lns.ray_section_seen = true;
            g_lns.next = LnsWords::Next::ray;
        }
        return LineAction::skip;
    } else if (keyword == "OBJECT" && g_lns.configuration == 1) {
        g_lns.next = LnsWords::Next::object;
        object_section(number);
    }
    // A line of the program's own lens entry among another configuration's lines is that
    // configuration's as much as its keywords are: the lens holds the first alone.
    if (g_lns.configuration != 1 && !keyword_first(line) &&
        line.find_first_not_of(" \t\r") != std::string::npos) {
        line_of_other_configuration();
        return LineAction::skip;
    }
    line = marked_keyword_line(lns_fields(line));
    return LineAction::run;
}

// Names the lines of another configuration read since its CONFIG line.
void say_other_configuration_lines() {
    import_configuration_lines_not_read(g_lns.other_configuration_lines, g_lns.configuration,
                                        g_lns.configuration_line);
    g_lns.other_configuration_lines.clear();
}

void import_lns_before_end() {
    LensData& l = lens_data();
    say_other_configuration_lines();
    import_lines_not_read(g_lns.after_end, "ENDFILE", g_lns.end_line);
    // NSURF counts the surfaces after the object, the image the last: the SURFACE lines give
    // the lens, and a count that differs is said, as a .dat file's is.
    if (g_lns.count_line != 0 && g_lns.highest_opened >= 1 && g_lns.count != g_lns.highest_opened) {
        char what[48];
        std::snprintf(what, sizeof what, "the NSURF count %d", g_lns.count);
        char why[96];
        std::snprintf(why, sizeof why,
                      "the SURFACE lines give surfaces 1 to %d, the last the image",
                      g_lns.highest_opened);
        import_unused_line(g_lns.count_line, kMsgImportValueIgnored, what, why);
    }
    // Field values no FIELD2 line took still give the field: a file that ends its field with
    // them would otherwise lose it.
    if (!g_lns.lns && !g_lns.field_values.empty()) {
        ImportState& state = import_state();
        const int line = state.line;
        state.line = g_lns.field_line;
        set_field_from(import_lns_largest(g_lns.field_values));
        state.line = line;
        g_lns.field_values.clear();
    }
    if (l.aperture_stop >= 0 && l.aperture_stop <= l.image_surface) {
        surface(l.aperture_stop).aperture_check = 0;
    }
    surface(l.image_surface).aperture_check = 0;
    const double d = dat_words().d;
    if (std::fabs(d) > kTiny) {
        SurfaceRecord& s = surface(l.image_surface);
        mem_free(s.note);
        s.note = static_cast<char*>(mem_alloc(82));
        if (s.note != nullptr) {
            std::snprintf(s.note, 82, "Sigma defocus = %s", format_number(d, 2, 0));
        }
    }
}

int import_lns_last(int) {
    const DatWords& w = dat_words();
    return finish_lns_dat_import(g_lns.ray_section_seen, w.d1, w.d2);
}

// A rectangle or obscuration as a native line: the next free aperture letter.
void special_aperture_line(int n, const char* shape, const char* action, double y1, double y2,
                           double x1, double x2) {
    const int count = surface(n).special_aperture_count + 1;
    if (count > 26) {
        import_note_ignored("special aperture", "the surface has no letter left");
        return;
    }
    const char letter = static_cast<char>(64 + count);
    char text[320];
    std::snprintf(text, sizeof text,
                  "APN %d; AY1 %c %.12e; AY2 %c %.12e; AX1 %c %.12e; AX2 %c %.12e; ATP %c %s; "
                  "AAC %c %s",
                  count, letter, y1, letter, y2, letter, x1, letter, x2, letter, shape, letter,
                  action);
    import_run_native(text);
    surface(n).aperture_check = 0;
}

// The first special aperture of the surface that clears (action 4), or null.
SpecialAperture* first_clear_aperture(int n) {
    SurfaceRecord& s = surface(n);
    for (int k = 0; k < s.special_aperture_count && s.special_apertures != nullptr; ++k) {
        if (s.special_apertures[k].action == kActionClear) return &s.special_apertures[k];
    }
    return nullptr;
}

double centre_of(const SpecialAperture* a) {
    if (a == nullptr) return 0.0;
    const double c = 0.5 * (a->y[0] + a->y[1]);
    return std::fabs(c) < kTiny ? 0.0 : c;
}

// The indices after the one of the entry's wavelength, which the line leaves out (argument k),
// are not read: the model glass holds indices at the lens's wavelengths from the first on.
void say_indices_after_gap(int front, int entry, int k) {
    std::vector<double> after;
    for (int i = k + 1; i < import_given_count(); ++i) {
        if (import_arg_given(i)) after.push_back(arg_double(i));
    }
    lns_dat_indices_after_gap(0, front, entry, after, entry);
}

void medium_of_surface_before(int k) {
    const int front = k - 1;
    const std::string written = import_text_arg(0);
    if (written.empty()) {
        import_note_ignored("glass", "the line names no glass and gives no index");
        return;
    }
    // Indices a glass of its own needs none of are not missed where the file leaves them empty.
    const auto indices_unread = [] {
        for (int k = 1; k < arg_count(); ++k) import_empty_arg_said(k);
    };
    if (upper_text(written[0] == '*' ? written.substr(1) : written) == "AIR") {
        indices_unread();
        return;
    }
    // The data under a surface describe the space in front of it: the object has none.
    if (front < 0) {
        import_note_ignored("glass", "there is no medium in front of the object surface");
        indices_unread();
        return;
    }
    // A mirror keeps its medium: the file's line after it describes the reflected space.
    if (surface(front).medium_kind == kMediumMirror) {
        indices_unread();
        return;
    }
    std::string name;
    if (lns_dat_catalogue_glass(front, written, &name)) {
        indices_unread();
        return;
    }
    std::vector<double> values;
    const int wavelengths = lens_data().wavelength_count;
    // The indices are given by the places of the file's wavelengths. Where the first are left
    // empty, the glass is made of those given from the first given on, each at its wavelength.
    const auto index_given = [](int entry) {
        const ArgCell* c = arg_cell(1 + import_wavelength_place(entry));
        return c != nullptr && c->status == kArgGiven;
    };
    int first = 0;
    while (first < wavelengths && !index_given(first)) ++first;
    if (first == wavelengths) first = 0;
    for (int k = 0; k < first; ++k) import_empty_arg_said(1 + import_wavelength_place(k));
    for (int entry = first; entry < wavelengths; ++entry) {
        const int i = 1 + import_wavelength_place(entry);
        const ArgCell* c = arg_cell(i);
        if (c == nullptr || c->status != kArgGiven) {
            // A field left empty (or a number left out) is the index of its own wavelength:
            // the ones after it are not moved up into its place, and are said. One that ends
            // the line leaves the model glass the indices before it, said as well.
            if (i < import_given_count()) {
                say_indices_after_gap(front, entry, i);
            } else if (import_arg_empty(i)) {
                lns_dat_indices_after_gap(0, front, entry, {}, static_cast<int>(values.size()));
            }
            indices_unread();
            break;
        }
        const double v = arg_double(i);
        if (std::fabs(v - 1.0) <= kTiny) break;
        values.push_back(v);
    }
    const std::string model = lns_dat_model_name(front, name);
    if (first > 0 && !values.empty()) {
        import_note(kMsgImportFirstIndexNotGiven, import_state().line, front, first + 1,
                    static_cast<int>(values.size()));
    }
    import_model_glass(front, model, false, values.data(), static_cast<int>(values.size()), first);
}

}  // namespace

namespace {

// A lens of this kind counts its surfaces (NSURF) or describes them (SURFACE), as lines of
// comma-separated fields: the keyword, then the number.
int not_a_lns_lens(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        const std::vector<std::string> words = lns_words(line);
        const std::string word = lns_word(words, 1);
        if (word != "SURFACE" && word != "NSURF") continue;
        const std::string number = lns_word(words, 2);
        if (!number.empty() && std::isdigit(static_cast<unsigned char>(number[0]))) return 0;
    }
    return kMsgImportNoLnsLens;
}

// The highest surface the first configuration needs: its count (NSURF, the object not counted)
// and the numbers its SURFACE lines give, up to ENDFILE.
double lns_surfaces_needed(const std::vector<std::string>& lines) {
    double counted = 0;
    double configuration = 1;
    std::vector<double> given;  // the numbers of the first configuration's SURFACE lines
    double unknown = 0;         // its SURFACE lines whose number is left out
    // A number no lens holds, or one that is no whole number, is left out of its line, and
    // counts for nothing here either; the others count whole, as large as the file gives them.
    // The lines are parted as the reader parts them: a line it runs is counted, however written.
    for (const std::string& line : lines) {
        const std::vector<std::string> words = lns_words(line);
        const auto is_whole = [&words]() {
            double v = 0.0;
            return read_import_number(lns_word(words, 2), &v) == ImportNumber::number &&
                   v == std::trunc(v);
        };
        const auto whole = [&words, &is_whole]() {
            double v = 0.0;
            read_import_number(lns_word(words, 2), &v);
            return is_whole() ? v : 0.0;
        };
        const std::string word = lns_word(words, 1);
        if (word == "ENDFILE") break;
        if (word == "CONFIG") {
            // As the lines are read: alone the first, else the number given (one that is no
            // configuration or none that can be known heads lines that are not the first's).
            const double c = whole();
            configuration = words.size() < 2 ? 1 : c >= 1 ? c : 0;
        }
        if (word == "NSURF") counted = std::max(counted, whole() + 1);
        // A number left out of its line opens no surface, but may be the one a gap lacks.
        if (word == "SURFACE" && configuration == 1) {
            if (is_whole() && whole() >= 0) {
                given.push_back(whole());
            } else {
                ++unknown;
            }
        }
    }
    // Numbers from 0 or 1 without a gap (or with no more missing than SURFACE lines whose
    // number is left out) are the surfaces; else the SURFACE lines open them in order, each
    // number once.
    const std::set<double> numbers(given.begin(), given.end());
    const double highest = numbers.empty() ? 0 : *numbers.rbegin();
    const double lowest = numbers.empty() || *numbers.begin() == 0 ? 0 : 1;
    const double missing = highest - lowest + 1 - static_cast<double>(numbers.size());
    g_lns_numbers_as_given = numbers.empty() || missing <= unknown;
    if (g_lns_numbers_as_given || highest > surface_limit()) return std::max(counted, highest);
    std::set<double> seen;
    int last = -1;
    for (const double n : given)
        if (seen.insert(n).second) last = lns_surface_in_order(last, n);
    return std::max(counted, static_cast<double>(last));
}

}  // namespace

void lns_dat_indices_after_gap(int line, int front, int entry, const std::vector<double>& after,
                               int given) {
    if (after.empty()) {
        import_note(kMsgImportLastIndexNotGiven, line > 0 ? line : import_state().line, front,
                    entry + 1, given);
        return;
    }
    std::string text;
    for (const double v : after) {
        char number[32];
        std::snprintf(number, sizeof number, "%.10g", v);
        text += (text.empty() ? "" : " ") + std::string(number);
    }
    text = (after.size() == 1 ? "the index " : "the indices ") + text.substr(0, 60);
    import_unused_line(line, kMsgImportIndexNotGiven, front, entry + 1, text,
                       after.size() == 1 ? "is" : "are");
}

std::string lns_dat_model_name(int front, const std::string& bare) {
    const std::string number = std::to_string(front);
    const std::string wanted = bare + number;
    // Whole, the name may still be a catalogue glass's ("LAF" and surface 2): renamed as a cut
    // one is.
    if (wanted.size() <= static_cast<std::size_t>(kMediumNameLength)) {
        return import_model_glass_name(front, wanted, wanted);
    }
    // Cut to keep the number whole, with room for three digits as every model name of a file
    // of fewer than a thousand surfaces.
    const std::size_t room = kMediumNameLength - std::max<std::size_t>(3, number.size());
    const std::string cut = bare.substr(0, room) + number;
    return import_model_glass_name(front, wanted, cut);
}

bool lns_dat_catalogue_glass(int front, const std::string& written, std::string* bare) {
    std::string name = written;
    if (!name.empty() && name[0] == '*') name.erase(0, 1);
    name = upper_text(name);
    *bare = name.size() > 2 && name[1] == '-' ? name.substr(2) : name;
    const auto found = [front](const std::string& n) {
        return import_catalogue_glass(front, n) || import_catalogue_glass(front, "O_" + n) ||
               import_catalogue_glass(front, "H_" + n);
    };
    // The name as written first: a catalogue glass the file names is that glass. Cut to fit, a
    // name too long could be another glass's: it is looked up only without its prefix.
    if (glass_name_fits(name) && found(name)) return true;
    if (*bare != name) {
        // Without a maker's prefix of a letter and '-' ("F-N-LASF45HT" for N-LASF45HT, "S-BSL7"
        // for BSL7), as these files also write it.
        if (glass_name_fits(*bare) && found(*bare)) return true;
        const std::string own = import_glass_without_prefix(*bare, {});
        if (!own.empty() && import_catalogue_glass(front, own)) return true;
    }
    // Neither is a catalogue's: when the name could only be looked up cut, that is said.
    if (!glass_name_fits(name) && !glass_name_fits(*bare)) {
        import_glass_name_kept(front, name, "the file's indices make a model glass");
    }
    return false;
}

namespace {

// The keywords that give a number yet mean something alone: OBJECT heads the line after it, and
// the configuration keywords default.
const char* const kAloneKeywords[] = {"OBJECT", "NCONFIG", "CONFIG", nullptr};
// SURFACE alone names no surface: the lines after it describe none. FIELD2 alone gives no value
// of its own, but the field values kept for it still give the field.
const char* const kSaidAloneKeywords[] = {"SURFACE", "FIELD2", nullptr};

}  // namespace

namespace {
std::string lns_empty_field_kept(int command);
}  // namespace

int read_lns_file(const std::string& path, bool lns) {
    g_lns.lns = lns;
    ImportReader reader;
    reader.surfaces_needed = lns_surfaces_needed;
    reader.not_of_kind = not_a_lns_lens;
    reader.alone_keywords = kAloneKeywords;
    reader.said_alone_keywords = kSaidAloneKeywords;
    reader.empty_field_kept = lns_empty_field_kept;
    reader.setup = import_lns_setup;
    reader.repair = import_lns_repair;
    reader.before_end = import_lns_before_end;
    reader.last = import_lns_last;
    return read_import_lines(reader, path);
}

namespace {

// An aperture keyword that only an INFIN line of a value other than 0 before it lets act.
void note_aperture_before_infinity(const char* what) {
    char text[80];
    std::snprintf(text, sizeof text, "the %s %.10g", what, arg_double(0));
    import_note_ignored(text, "it is read only after an INFIN line of a value other than 0");
}

// The object, the aperture and the stop: INFIN, MAG, RMAG, NA, EPR, FNUM, STOP, OBJECT.
int lns_conjugate_keyword(int command, int /*n*/) {
    LensData& l = lens_data();
    DatWords& w = dat_words();
    // A value left out of its line sets nothing: the lens keeps what it had.
    if (!import_arg_given(0)) return 0;
    switch (command) {
        case kCmdInfinK:
            w.a = arg_double(0);
            w.a_line = import_state().line;
            break;
        case kCmdMagK:
        case kCmdRmagK:
            w.b = arg_double(0);
            w.b_line = import_state().line;
            break;
        case kCmdNaK:
            if (std::fabs(w.a) > kTiny) {
                const double na = arg_double(0);
                import_taken(set_object_numerical_aperture(std::fabs(na) < kTiny ? 0.01 : na,
                                                           numerical_aperture_index_limit()));
            } else {
                // Never a silent loss: the lens keeps its aperture, and says why.
                note_aperture_before_infinity("numerical aperture");
            }
            break;
        case kCmdEprK:
            if (std::fabs(w.a) >= kTiny) {
                const double v = arg_double(0);
                if (std::fabs(l.object_na) > kTiny && std::fabs(w.b) > kTiny &&
                    l.aperture_is_na == 1) {
                    import_taken(set_thickness_data(0, 0, 0, 0, 0.0, 0.0, v / l.object_na));
                } else {
                    import_taken(set_entrance_beam_radius(std::fabs(v) < kTiny ? 1.0 : v));
                }
            } else {
                note_aperture_before_infinity("entrance beam radius");
            }
            break;
        case kCmdFnumK:
            w.c = arg_double(0);
            w.c_line = import_state().line;
            break;
        case kCmdStopK: {
            const int s = arg_int(0);
            if (s > surface_limit()) {
                import_note_ignored("aperture stop", "beyond the surface limit");
            } else if (s > 0) {
                // A stop named again is said as every format's is.
                import_set_stop(s);
                l.reference_surface = s;
            }
            break;
        }
        case kCmdObjectK:
            if (arg_double(0) > kTiny && l.spot_settings != nullptr) {
                l.spot_settings->through_focus_frequency = arg_double(0);
            }
            break;
        default:
            break;
    }
    return 0;
}

// The field points, the wavelengths and their weights, the defocus, the configuration count.
int lns_field_keyword(int command, int /*n*/) {
    DatWords& w = dat_words();
    switch (command) {
        case kCmdDefocusK:
            if (import_arg_given(0)) w.d = arg_double(0);
            break;
        case kCmdWavlK:
            import_set_wavelengths(1000.0, true);
            break;
        case kCmdWghtK:
            import_set_weights();
            break;
        case kCmdFieldK:
            g_lns.field_values = given_numbers();
            g_lns.field_line = import_state().line;
            if (g_lns.lns) {
                set_field_from(import_lns_largest(g_lns.field_values));
                g_lns.field_values.clear();
            }
            break;
        case kCmdField2K:
            // Alone (said where its values are due), the line takes the values kept for it:
            // the field those give stands. With none kept and none given it sets nothing.
            if (!g_lns.lns && (import_given_count() > 0 || !g_lns.field_values.empty())) {
                std::vector<double> values = given_numbers();
                values.insert(values.end(), g_lns.field_values.begin(), g_lns.field_values.end());
                set_field_from(import_lns_largest(values));
                g_lns.field_values.clear();
            }
            break;
        case kCmdNconfigK:
            g_lns.configuration_count = std::max(1, arg_int(0));
            break;
        default:
            break;
    }
    return 0;
}

// SURFACE starts a surface; its curvature, thickness and glass follow.
int lns_surface_keyword(int command, int n) {
    DatWords& w = dat_words();
    switch (command) {
        case kCmdSurfaceK: {
            g_lns.surface_read = true;
            g_lns.surface_unknown = !import_arg_given(0);
            if (g_lns.surface_unknown) break;
            const int written = arg_int(0);
            g_lns.no_surface_why = "the SURFACE line before it gives no surface";
            if (written < 0) {
                import_note_ignored("surface", "no surface number");
                g_lns.surface_unknown = true;
                break;
            }
            const int line = import_state().line;
            // The surface just opened, named again before any line gave it data, is that one
            // still: nothing of it is written over.
            if (written == g_lns.last_written && !g_lns.data_since_open) break;
            const auto [opened, first] = g_lns.opened_lines.emplace(written, line);
            if (!first) {
                // Taken again, its lines would write over the surface the earlier ones gave.
                import_unused_line(0, kMsgImportLnsSurfaceRepeated, written, opened->second);
                g_lns.no_surface_why = "the SURFACE line before it repeats a surface";
                g_lns.surface_unknown = true;
                break;
            }
            const int s =
                g_lns_numbers_as_given ? written : lns_surface_in_order(g_lns.last_opened, written);
            if (s != written) import_note(kMsgImportLnsSurfaceOutOfOrder, line, written, s, s - 1);
            g_lns.last_opened = s;
            g_lns.highest_opened = std::max(g_lns.highest_opened, s);
            g_lns.last_written = written;
            g_lns.data_since_open = false;
            if (s > surface_limit()) {
                import_note_ignored("surface", "beyond the surface limit");
                import_state().surface_overflow = true;
                break;
            }
            set_current_surface(s);
            const std::string flags = import_text_arg(1);
            std::string unknown;
            for (const char written_flag : flags) {
                const char c =
                    static_cast<char>(std::toupper(static_cast<unsigned char>(written_flag)));
                if (c == 'M' && s >= 1) set_surface_medium(s, kMediumMirror, "REFLECT", 0);
                if (c == 'F') surface(s).fresnel = 1;
                if (c == 'Z') w.return_marks.push_back(s);
                if (c != 'M' && c != 'F' && c != 'Z' && c != ' ') unknown += written_flag;
            }
            // A word in the flags' place that holds no flag ("SURFACE,4,5") is a value the
            // keyword does not read, said as the words after its fields are.
            if (!unknown.empty()) {
                const std::string what = unknown.size() == flags.size()
                                             ? "the word " + flags.substr(0, 40)
                                             : "the flag characters " + unknown.substr(0, 40);
                import_note_ignored(what.c_str(), "SURFACE's flags are M, F and Z");
            }
            break;
        }
        case kCmdCurvK: {
            if (import_arg_given(0)) import_taken(set_curvature_data(n, 0, 0, 0.0, arg_double(0)));
            const double r = arg_double(2);
            if (std::fabs(r) > kTiny && import_arg_given(2) &&
                import_taken(set_aperture_data(n, 1, 0, std::fabs(r)))) {
                surface(n).aperture_check = 1;
            }
            break;
        }
        case kCmdThickK:
            // The thickness under a surface is the space in front of it. In front of surface 1
            // that is the object distance, which the import takes from the file's conjugates
            // (its ray section), not from this line; the object has no space in front.
            if (!import_arg_given(0)) break;
            if (n > 1) {
                import_taken(set_thickness_data(n - 1, 0, 0, 0, 0.0, 0.0, arg_double(0)));
            } else {
                import_note_ignored("thickness", n == 1 ? "the object distance is taken from "
                                                          "the conjugates, not from this line"
                                                        : "there is no space in front of the "
                                                          "object surface");
            }
            break;
        case kCmdGlassK:
            medium_of_surface_before(n);
            break;
        default:
            break;
    }
    return 0;
}

// Decentres and tilts, aspheric terms, cylinders and torics of the current surface.
int lns_shape_keyword(int command, int n) {
    switch (command) {
        case kCmdDecenK:
            // Values all left out (said as they were) give no decentre of zeros: a record
            // would also make the surface a decentred one where the file gives none.
            if (import_given_count() > 0 && ensure_decentre_record(n) == 0) {
                DecentreRecord& d = *surface(n).decentre;
                double* const values[] = {&d.dcx, &d.dcy, &d.dcz, &d.tla, &d.tlb, &d.tlc};
                for (int k = 0; k < 6; ++k) {
                    if (import_arg_given(k)) *values[k] = k == 4 ? -arg_double(k) : arg_double(k);
                }
            }
            break;
        case kCmdAsphK:
            if (std::fabs(arg_double(0)) > kTiny)
                import_taken(set_conic_constant(n, arg_double(0)));
            for (int i = 1; i <= 4; ++i) {
                const double term = arg_double(i);
                if (std::fabs(term) > kTiny)
                    import_taken(set_polynomial_asphere_term(n, 2 + 2 * i, term));
            }
            break;
        case kCmdAsphcK: {
            const int count = arg_int(0);
            if (count <= 0 || count > 64) break;
            if (alloc_asphere_record(n, 11, count + 1) != 0) break;
            AsphereRecord* a = surface(n).asphere;
            if (a == nullptr) break;
            const int given = import_given_count();
            for (int i = 1; i < given; ++i) {
                const double v = arg_double(i);
                if (std::fabs(v) > kTiny && i + 1 < a->entered_count) a->entered[i + 1] = v;
            }
            a->changed = 1;
            break;
        }
        case kCmdCylK:
            set_toric_curvature(n, 0.0);
            break;
        case kCmdToricK:
            if (import_arg_given(0)) import_taken(set_toric_curvature(n, arg_double(0)));
            break;
        default:
            break;
    }
    return 0;
}

// The special apertures of the current surface: rectangles, obscurations, offsets.
int lns_aperture_keyword(int command, int n) {
    switch (command) {
        case kCmdRectK: {
            // A rectangle needs both half-widths: without one it is said and sets nothing.
            if (!import_arg_given(0) || !import_arg_given(1)) {
                import_note_ignored("the rectangular aperture",
                                    !import_arg_given(0) && !import_arg_given(1)
                                        ? "its half width and half height are not given"
                                    : !import_arg_given(0) ? "its half width is not given"
                                                           : "its half height is not given");
                break;
            }
            const double hx = arg_double(0);
            const double hy = arg_double(1);
            if (SpecialAperture* a = first_clear_aperture(n)) {
                const double c = centre_of(a);
                a->y[0] = c - hy;
                a->y[1] = c + hy;
                a->x[0] = -hx;
                a->x[1] = hx;
                a->shape = kApertureRectangle;
            } else {
                special_aperture_line(n, "REC", "TRA", -hy, hy, -hx, hx);
            }
            break;
        }
        case kCmdObscK: {
            if (!import_arg_given(0)) break;
            const double r = arg_double(0);
            const double c = centre_of(first_clear_aperture(n));
            special_aperture_line(n, "ELL", "OBS", c - r, c + r, -r, r);
            break;
        }
        case kCmdOffsetK: {
            if (!import_arg_given(0)) break;
            const double offset = arg_double(0);
            SurfaceRecord& s = surface(n);
            if (s.special_aperture_count <= 0 || s.special_apertures == nullptr) {
                const double r = s.aperture_radius;
                special_aperture_line(n, "ELL", "TRA", offset - r, offset + r, -r, r);
            } else {
                for (int k = 0; k < s.special_aperture_count; ++k) {
                    s.special_apertures[k].y[0] += offset;
                    s.special_apertures[k].y[1] += offset;
                }
            }
            break;
        }
        default:
            break;
    }
    return 0;
}

// The keywords that describe the current surface.
bool surface_data_keyword(int command) {
    switch (command) {
        case kCmdCurvK:
        case kCmdThickK:
        case kCmdGlassK:
        case kCmdDecenK:
        case kCmdAsphK:
        case kCmdAsphcK:
        case kCmdCylK:
        case kCmdToricK:
        case kCmdRectK:
        case kCmdObscK:
        case kCmdOffsetK:
            return true;
        default:
            return false;
    }
}

// The fields after those a keyword reads hold values the file gives all the same: said, with
// the keyword, rather than lost. The OBJECT line gives one value; the object's curvature and tilt
// are on the line after it.
void note_values_not_read(int command) {
    for (int k = 0; k < arg_count(); ++k) {
        const ParamDescriptor* d = param_descriptor(param_descriptor_index(command, k));
        const std::string name = d != nullptr ? param_display_name(*d) : "";
        if (name.size() < 2 || name[0] != 'x' ||
            name.find_first_not_of("0123456789", 1) != std::string::npos) {
            continue;
        }
        const std::string keyword = upper_text(symbol_name(command));
        char why[160];
        if (command == kCmdObjectK) {
            std::snprintf(why, sizeof why,
                          "OBJECT reads its first value; the object's values are read from the "
                          "line after it");
        } else {
            std::snprintf(why, sizeof why, "%s reads no value there", keyword.c_str());
        }
        import_note_words_after(k, why);
        return;
    }
}

// What the lens keeps for a value a line leaves empty: a surface's value stays the surface's, and
// a field value left empty is no field point, the others giving the field.
std::string lns_empty_field_kept(int command) {
    if (command == kCmdFieldK || command == kCmdField2K) return "the field the others give";
    if (surface_data_keyword(command)) return "the surface's own";
    return "the new lens's";
}

}  // namespace

int cmd_lns_keyword() {
    if (const int refused = import_keyword_allowed('K'); refused != 0) return refused;
    const int command = current_command();
    if (command == kCmdConfigK) {
        const int c = arg_int(0);
        say_other_configuration_lines();
        g_lns.configuration_unsure_line = 0;
        g_lns.configuration_line = import_state().line;
        if (!import_arg_given(0) && (import_state().left_out_words & 2U) != 0) {
            // Which configuration the lines after it describe is not known (its number was
            // said as it was left out): none of them is taken for the first.
            g_lns.configuration = 0;
            g_lns.configuration_unsure_line = import_state().line;
        } else if (!import_arg_given(0) &&
                   (g_lns.configuration_count <= 1 || !g_lns.surface_read)) {
            // Alone, the keyword heads the first configuration, as its number's default says.
            g_lns.configuration = 1;
        } else if (!import_arg_given(0)) {
            // Of a file of several, after the surfaces of one: the lines after it may be any
            // other's, and taken for the first they would write over its values.
            import_note_ignored("CONFIG",
                                "no configuration number given; the lines after it are not read");
            g_lns.configuration = 0;
            g_lns.configuration_unsure_line = import_state().line;
        } else if (c >= 1 && c <= g_lns.configuration_count) {
            g_lns.configuration = c;
        } else {
            // A configuration the file does not declare (no NCONFIG, or one of fewer): its
            // lines are not the first's, and taking them as such would write over its values.
            char what[48];
            std::snprintf(what, sizeof what, "configuration %d", c);
            char why[96];
            if (c < 1) {
                std::snprintf(why, sizeof why, "no configuration; the lines after it are not read");
            } else {
                std::snprintf(why, sizeof why,
                              "the file declares %d; the lines after it are not read",
                              g_lns.configuration_count);
            }
            import_note_ignored(what, why);
            g_lns.configuration = c < 1 ? 0 : c;
            g_lns.configuration_unsure_line = import_state().line;
        }
        return 0;
    }
    if (g_lns.configuration != 1) {
        line_of_other_configuration();
        return 0;
    }
    if (g_lns.surface_unknown && command != kCmdSurfaceK && surface_data_keyword(command)) {
        import_note_ignored("surface data", g_lns.no_surface_why);
        return 0;
    }
    if (surface_data_keyword(command)) g_lns.data_since_open = true;
    const int n = std::max(0, lens_data().current_surface);
    for (const auto step : {lns_conjugate_keyword, lns_field_keyword, lns_surface_keyword,
                            lns_shape_keyword, lns_aperture_keyword}) {
        if (const int rc = step(command, n); rc != 0) return rc;
    }
    note_values_not_read(command);
    return 0;
}
