// ".dat" files: a fixed layout of comma-separated lines (a header of eight lines, two lines per
// surface, an optional closing line) parsed here and entered through the surface setters. Only
// model glasses and obscurations go through native lines.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "lens/glass_catalog.h"
#include "lens/import_frame.h"
#include "lens/import_readers.h"
#include "lens/lens_data.h"
#include "lens/surface_groups.h"
#include "lens/surface_insert_delete.h"
#include "lens/surface_setters.h"
#include "numeric/constants.h"
#include "numeric/memory.h"
#include "runtime/command_context.h"
#include "runtime/messages.h"
#include "runtime/number_checks.h"
#include "runtime/settings.h"
#include "runtime/text_case.h"
#include "runtime/text_output.h"
#include "tables/table_names.h"

namespace {

constexpr int kDatWavelengths = 5;
constexpr int kDatFieldValues = 5;

enum class Stage { header, skip, surface_line, medium_line, closing, done };

struct DatState {
    Stage stage = Stage::header;
    int skip_left = 0;
    int surfaces = 0;  // N
    int closing_flag = 0;
    int wavelengths = 0;   // -1: the count is left out
    int field_values = 0;  // -1: the count is left out
    int format = 0;
    int k = 1;  // the surface being read
    double indices[3] = {1.0, 1.0, 1.0};
    bool index_given[3] = {false, false, false};
    int surface_line = 0;  // the line that gave them
    int medium_line = 0;   // the last medium line read, and its surface
    int medium_surface = 0;
    DatWords words;  // what the later steps of the import read back
    // The line that ends the lens (the closing line, or the image's medium line when the file
    // has none) and the lines after it that hold anything: none is lens data, each is said.
    int end_line = 0;
    std::vector<int> after_end;
    bool beyond_count = false;  // surface lines after those line 5 counts are being read
};
DatState g_dat;

// The n-th comma-separated field (from 1), blanks trimmed; empty when missing. A field left
// empty is a value not given that keeps its place: the values after it stay in their own
// quantities.
std::string token(const std::string& line, int n) {
    std::size_t at = 0;
    for (int count = 1; count < n; ++count) {
        at = line.find(',', at);
        if (at == std::string::npos) return {};
        ++at;
    }
    const std::size_t end = std::min(line.find(',', at), line.size());
    const std::string field = line.substr(at, end - at);
    const std::size_t first = field.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return field.substr(first, field.find_last_not_of(" \t") - first + 1);
}

// Whether the n-th field (from 1) is written, if empty: the line holds the commas around it.
bool field_written(const std::string& line, int n) {
    return std::count(line.begin(), line.end(), ',') >= n - 1;
}

constexpr const char* kNewLensKeeps = "the new lens's";
constexpr const char* kSurfaceKeeps = "the surface's own";

// A field written empty gives nothing: said with its place, and what the lens keeps there.
void say_empty_field(const std::string& line, int n, int offset, const char* kept) {
    if (!field_written(line, n)) return;
    import_field_not_given("field " + std::to_string(n + offset), kept);
}

// offset: the fields of the line before the text given (the note names the field as the line
// counts it); kept: what the lens keeps where the field is empty, which fallback is.
double number(const std::string& line, int n, double fallback, int offset = 0,
              const char* kept = kNewLensKeeps) {
    const std::string t = token(line, n);
    if (t.empty()) {
        say_empty_field(line, n, offset, kept);
        return fallback;
    }
    double v = 0.0;
    // The line has no keywords: a field is named by its place on it.
    const std::string name = "field " + std::to_string(n + offset);
    return import_named_number_text(t, name.c_str(), &v) ? v : fallback;
}

// A count or surface number, bounded so that any file's value fits; fallback when the field is
// empty or left out (a number that is no whole number among them, said with its line).
int integer(const std::string& line, int n, int fallback = 0) {
    const std::string t = token(line, n);
    double v = 0.0;
    const std::string name = "field " + std::to_string(n);
    if (t.empty()) say_empty_field(line, n, 0, kNewLensKeeps);
    if (t.empty() || !import_named_whole_number_text(t, name.c_str(), &v)) return fallback;
    return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

// A line of a list line 5 gives no count of, or counts none of, is not read: named when it holds
// any field.
void unread_line(const std::string& line, const char* what, const char* why) {
    if (line.find_first_not_of(" \t,") == std::string::npos) return;
    import_note_ignored(what, why);
}

// The count of a list on line 5 (field n), or -1 when it is left out: no whole number, none
// written, or below none. A count left out reads none of its list: the lens keeps its
// wavelengths or its field, and the line of the list, when it holds any, is named as not used.
int list_count(const std::string& line, int n, const char* what) {
    constexpr int kLeftOut = std::numeric_limits<int>::min();
    if (token(line, n).empty()) {
        import_note_ignored(what, "no number given");
        return -1;
    }
    const int count = integer(line, n, kLeftOut);
    if (count < 0 && count != kLeftOut) {
        import_note_ignored(what, "a count is 0 or more");
        return -1;
    }
    return count == kLeftOut ? -1 : count;
}

double largest(const std::vector<double>& values) {
    double v = 0.0;
    for (const double x : values)
        if (std::fabs(x) > std::fabs(v)) v = x;
    return v;
}

void set_title_line(const std::string& line) {
    LensData& l = lens_data();
    std::snprintf(l.notes[0], sizeof l.notes[0], "%.80s", line.c_str());
    import_set_title(line);
}

void header_line(int number_of_line, const std::string& line, int* stop) {
    LensData& l = lens_data();
    switch (number_of_line) {
        case 1:
            set_title_line(line);
            break;
        case 2:
            g_dat.format = integer(line, 2);
            break;
        case 3:
            g_dat.words.a = number(line, 1, 0.0);
            g_dat.words.b = number(line, 2, 0.0);
            g_dat.words.d = number(line, 4, 0.0);
            g_dat.words.a_line = g_dat.words.b_line = number_of_line;
            break;
        case 4:
            g_dat.words.c = number(line, 2, 0.0);
            g_dat.words.c_line = number_of_line;
            break;
        case 5: {
            g_dat.surfaces = integer(line, 1);
            g_dat.closing_flag = integer(line, 2);
            const int stop_surface = integer(line, 3);
            const int wavelengths = list_count(line, 4, "the wavelength count");
            const int field_values = list_count(line, 5, "the field count");
            const bool wavelength_count_left_out = wavelengths < 0;
            const bool field_count_left_out = field_values < 0;
            g_dat.wavelengths = std::max(wavelengths, 0);
            g_dat.field_values = std::max(field_values, 0);
            if (g_dat.surfaces < 0 || g_dat.surfaces + 1 > surface_limit()) {
                *stop = 1;
                return;
            }
            if (stop_surface > g_dat.surfaces + 1) {
                import_note_ignored("aperture stop", "beyond the lens");
            } else if (stop_surface > 0) {
                l.aperture_stop = stop_surface;
                l.reference_surface = stop_surface;
            }
            if (g_dat.wavelengths > kDatWavelengths) {
                import_note_ignored("wavelengths", "the layout holds five");
                g_dat.wavelengths = kDatWavelengths;
            }
            g_dat.wavelengths = std::min(g_dat.wavelengths, max_wavelengths());
            if (g_dat.field_values > kDatFieldValues) {
                import_note_ignored("field values", "the layout holds five");
                g_dat.field_values = kDatFieldValues;
            }
            if (wavelength_count_left_out) g_dat.wavelengths = -1;
            if (field_count_left_out) g_dat.field_values = -1;
            break;
        }
        case 7: {
            if (g_dat.wavelengths < 0) {
                unread_line(line, "wavelengths and weights", "line 5 gives no count of them");
                break;
            }
            const int n = g_dat.wavelengths;
            if (n < 1) {
                unread_line(line, "wavelengths and weights", "line 5 counts none");
                break;
            }
            std::vector<double> listed;
            std::vector<bool> empty;
            for (int i = 0; i < n; ++i) {
                empty.push_back(token(line, i + 1).empty());
                if (empty.back()) import_wavelength_not_given(i);
                listed.push_back(empty.back() ? std::nan("") : number(line, i + 1, std::nan("")));
            }
            import_wavelengths_in_place(listed, 1000.0, &empty);
            // Each weight goes with the wavelength of its place on the line.
            for (int i = 0; i < l.wavelength_count; ++i) {
                const double w = number(line, import_wavelength_place(i) + 6, 0.0);
                l.wavelengths[i].weight = w == 0.0 || !import_weight_kept(w) ? 1.0 : w;
            }
            break;
        }
        case 8: {
            if (g_dat.field_values < 0) {
                unread_line(line, "field values", "line 5 gives no count of them");
                break;
            }
            std::vector<double> values;
            for (int i = 0; i < g_dat.field_values; ++i) {
                values.push_back(number(line, i + 1, 0.0, 0, "the field the others give"));
            }
            double v = largest(values);
            if (std::fabs(g_dat.words.a) < kTiny || std::fabs(g_dat.words.b) < kTiny) {
                import_field_angle(v);
            } else {
                import_object_height(v);
            }
            break;
        }
        default:
            break;
    }
}

void surface_line(int k, const std::string& line) {
    SurfaceRecord& s = surface(k);
    const std::size_t comma = line.find(',');
    const std::string flags = upper_text(line.substr(0, comma));
    for (const char c : flags) {
        if (c == 'M') set_surface_medium(k, kMediumMirror, "REFLECT", 0);
        if (c == 'F') s.fresnel = 1;
        if (c == 'Z') g_dat.words.return_marks.push_back(k);
        if (c == 'D') ensure_decentre_record(k);
        if (c == 'C' || c == 'T') set_toric_curvature(k, 0.0);
    }
    // The numbers start after the third comma.
    std::size_t at = comma;
    for (int c = 1; c < 3 && at != std::string::npos; ++c) at = line.find(',', at + 1);
    const std::string rest = at == std::string::npos ? std::string() : line.substr(at + 1);
    auto p = [&](int i, double fallback) {
        return number(rest, i + 1, fallback, 3, kSurfaceKeeps);
    };
    import_taken(set_curvature_data(k, 0, 0, 0.0, p(0, s.curvature)));
    if (k - 1 >= 1) {
        const double thickness = p(1, std::nan(""));
        if (!std::isnan(thickness)) {
            import_taken(set_thickness_data(k - 1, 0, 0, 0, 0.0, 0.0, thickness));
        }
    }
    const double dy = p(2, 0.0);
    const double tilt = p(3, 0.0);
    if ((std::fabs(dy) > kTiny || std::fabs(tilt) > kTiny) && ensure_decentre_record(k) == 0) {
        if (std::fabs(dy) > kTiny) s.decentre->dcy = dy;
        if (std::fabs(tilt) > kTiny) s.decentre->tla = tilt;
    }
    // An index left empty is said with the medium it would give, on the line after.
    for (int i = 0; i < 3; ++i) {
        g_dat.index_given[i] = !token(rest, 5 + i).empty();
        g_dat.indices[i] = g_dat.index_given[i] ? p(4 + i, 1.0) : 1.0;
    }
    g_dat.surface_line = import_state().line;
    const double aperture = p(8, 0.0);
    if (std::fabs(aperture) > kTiny &&
        import_taken(set_aperture_data(k, 1, 0, std::fabs(aperture)))) {
        s.aperture_check = 1;
    }
}

void medium_line(int k, const std::string& line) {
    // The name: the field between the last comma and the one before it.
    std::string name;
    const std::size_t last = line.rfind(',');
    if (last != std::string::npos) {
        const std::size_t before = last == 0 ? std::string::npos : line.rfind(',', last - 1);
        const std::size_t from = before == std::string::npos ? 0 : before + 1;
        name = line.substr(from, last - from);
        const std::size_t first = name.find_first_not_of(" \t");
        name = first == std::string::npos
                   ? std::string()
                   : name.substr(first, name.find_last_not_of(" \t") - first + 1);
    }
    if (name.empty() && std::fabs(g_dat.indices[0] - 1.0) > kTiny && last != std::string::npos) {
        name = "GLASS";
    }
    const int front = k - 1;
    if (!name.empty() && front >= 0 && surface(front).medium_kind != kMediumMirror) {
        const std::string plain = upper_text(name[0] == '*' ? name.substr(1) : name);
        std::string bare;
        if (!plain.empty() && plain != "AIR" && !lns_dat_catalogue_glass(front, name, &bare)) {
            std::vector<double> values;
            // Where the first indices are left empty, the glass is made of those given from the
            // first given on, each at its wavelength.
            int first = 0;
            while (first < 3 && !g_dat.index_given[first]) ++first;
            if (first == 3 || first >= lens_data().wavelength_count) first = 0;
            for (int i = first; i < 3; ++i) {
                // An index left empty is its wavelength's: the ones after it are not moved up
                // into its place, and are said.
                if (!g_dat.index_given[i]) {
                    std::vector<double> after;
                    for (int j = i + 1; j < 3; ++j)
                        if (g_dat.index_given[j] && g_dat.indices[j] > 1.0)
                            after.push_back(g_dat.indices[j]);
                    lns_dat_indices_after_gap(g_dat.surface_line, front, i, after,
                                              static_cast<int>(values.size()));
                    break;
                }
                if (g_dat.indices[i] > 1.0) values.push_back(g_dat.indices[i]);
            }
            const std::string model = lns_dat_model_name(front, bare);
            if (first > 0 && !values.empty()) {
                import_note(kMsgImportFirstIndexNotGiven, g_dat.surface_line, front, first + 1,
                            static_cast<int>(values.size()));
            }
            import_model_glass(front, model, false, values.data(), static_cast<int>(values.size()),
                               first);
        }
    }
    const double obscuration = std::fabs(number(line, 3, 0.0, 0, kSurfaceKeeps));
    const double conic = number(line, 6, 0.0, 0, kSurfaceKeeps);
    SurfaceRecord& s = surface(k);
    if (obscuration > kTiny) {
        const int n = surface(k).special_aperture_count + 1;
        if (n <= 26) {
            const char letter = static_cast<char>(64 + n);
            char text[320];
            std::snprintf(text, sizeof text,
                          "APN %d; AY1 %c %.12e; AY2 %c %.12e; AX1 %c %.12e; AX2 %c %.12e; ATP %c "
                          "ELL; AAC %c OBS",
                          n, letter, -obscuration, letter, obscuration, letter, -obscuration,
                          letter, obscuration, letter, letter);
            import_run_native(text);
            s.aperture_check = 0;
        }
    }
    if (std::fabs(conic) > kTiny) {
        import_taken(s.toric != 0 ? set_toric_curvature(k, conic) : set_conic_constant(k, conic));
    }
    for (int i = 0; i < 4; ++i) {
        const double term = number(line, 7 + i, 0.0, 0, kSurfaceKeeps);
        if (std::fabs(term) > kTiny) import_taken(set_polynomial_asphere_term(k, 4 + 2 * i, term));
    }
}

bool number_first(const std::string& line) {
    double v = 0.0;
    const std::string first = token(line, 1);
    return !first.empty() && read_import_number(first, &v) != ImportNumber::not_number;
}

bool number_or_empty(const std::string& field) {
    double v = 0.0;
    return field.empty() || read_import_number(field, &v) != ImportNumber::not_number;
}

// A surface line begins with its flags (letters, or none) and gives the curvature in its fourth
// field; a medium line and the closing line begin with a number. Line 5's count of surfaces is
// only a count: where it and the lines differ, the lines' shape says which they are, so that no
// surface line is read as the closing line and no closing line as a surface.
bool surface_shaped(const std::string& line) {
    for (const char c : token(line, 1))
        if (std::isalpha(static_cast<unsigned char>(c)) == 0) return false;
    double v = 0.0;
    const std::string curvature = token(line, 4);
    if (!curvature.empty()) return read_import_number(curvature, &v) != ImportNumber::not_number;
    // A curvature left empty (said where the line is read) still makes a surface line of one
    // that goes on past it, with no glass name closed by a comma at its end as a medium line has.
    const std::size_t last = line.rfind(',');
    return std::count(line.begin(), line.end(), ',') >= 4 && last != std::string::npos &&
           line.find_first_not_of(" \t\r", last + 1) != std::string::npos;
}

// A medium line gives ten numbers and then the glass name closed by a comma; one that names its
// glass may stop short of the ten. A name alone with its comma is one too. Nothing follows the
// name's comma: a line of numbers that goes on past it is the closing line, however long.
bool medium_shaped(const std::string& line) {
    if (surface_shaped(line)) return false;
    const std::size_t commas = static_cast<std::size_t>(std::count(line.begin(), line.end(), ','));
    if (commas == 0) return false;
    const std::size_t last = line.rfind(',');
    const bool closed = line.find_first_not_of(" \t\r", last + 1) == std::string::npos;
    const std::string name = token(line, static_cast<int>(commas));
    const bool named = !number_or_empty(name);
    if (!closed) return false;
    if (commas == 1) return named;
    if (!number_or_empty(token(line, 1))) return false;
    return commas + 1 >= 11 || named;
}

enum class Shape { blank, surface, medium, closing, none };

Shape shape_of(const std::string& line) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) return Shape::blank;
    if (surface_shaped(line)) return Shape::surface;
    if (medium_shaped(line)) return Shape::medium;
    // The closing line is a list of values: a number alone is none, and is said where it stands.
    if (number_first(line) && line.find(',') != std::string::npos) return Shape::closing;
    return Shape::none;
}

void no_shape(const std::string& line) {
    std::string text = line.substr(0, 60);
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
    import_unused_line(0, kMsgImportDatLineOfNoShape, text);
}

void after_end(int n, const std::string& line) {
    if (line.find_first_not_of(" \t\r") != std::string::npos) g_dat.after_end.push_back(n);
}

void setup() {
    g_dat = DatState{};
    push_command_context('K');
    set_current_surface(0);
}

// The line after the image's medium line: the closing line when line 5 says there is one.
LineAction closing(int n, const std::string& line) {
    g_dat.stage = Stage::done;
    if (g_dat.closing_flag <= 0) {
        after_end(n, line);
        return LineAction::skip;
    }
    g_dat.words.d1 = number(line, 5, 0.0);
    g_dat.words.d2 = number(line, 7, 0.0);
    g_dat.words.closing_read = true;
    g_dat.words.closing_line = n;
    g_dat.end_line = n;
    return LineAction::skip;
}

// The medium line of surface k is read (or, missing, read as one that names no glass): the next
// line due is the surface line after it, or the closing line after the image's.
void medium_read(int k, const std::string& line, bool given) {
    medium_line(k, line);
    g_dat.end_line = import_state().line;
    if (given) {
        g_dat.medium_line = import_state().line;
        g_dat.medium_surface = k;
    }
    if (++g_dat.k > g_dat.surfaces + 1)
        g_dat.stage = Stage::closing;
    else
        g_dat.stage = Stage::surface_line;
}

LineAction repair(std::string& line, int* stop) {
    const int n = import_state().line;
    if (g_dat.stage == Stage::header) {
        header_line(n, line, stop);
        if (n >= 9) {
            g_dat.stage =
                g_dat.format == 3 || g_dat.format == 5 ? Stage::skip : Stage::surface_line;
            g_dat.skip_left = 100;
        }
        return LineAction::skip;
    }
    if (g_dat.stage == Stage::skip) {
        if (--g_dat.skip_left <= 0) g_dat.stage = Stage::surface_line;
        return LineAction::skip;
    }
    if (g_dat.stage == Stage::done) {
        after_end(n, line);
        return LineAction::skip;
    }
    // Each line is read as what its shape says it is, whatever line is due: a line missing or
    // added moves no other line's data onto another surface.
    const Shape shape = shape_of(line);
    if (shape == Shape::blank) return LineAction::skip;
    switch (g_dat.stage) {
        case Stage::surface_line:
            if (shape == Shape::closing && g_dat.k >= 2) {
                // Fewer surfaces than counted (or the last of those beyond the count read): the
                // last one read is the image.
                if (!g_dat.beyond_count) {
                    import_note(kMsgImportDatSurfacesShortOfCount, n, g_dat.surfaces, g_dat.k - 1);
                }
                g_dat.surfaces = g_dat.k - 2;
                return closing(n, line);
            }
            if (shape == Shape::medium && g_dat.medium_line != 0) {
                import_unused_line(0, kMsgImportDatMediumLineExtra, g_dat.medium_surface,
                                   g_dat.medium_line);
                return LineAction::skip;
            }
            if (shape != Shape::surface) {
                no_shape(line);
                return LineAction::skip;
            }
            if (g_dat.k > surface_limit()) {
                *stop = 1;
                return LineAction::skip;
            }
            set_current_surface(g_dat.k);
            surface_line(g_dat.k, line);
            g_dat.stage = Stage::medium_line;
            break;
        case Stage::medium_line:
            if (shape == Shape::medium) {
                medium_read(g_dat.k, line, true);
                break;
            }
            if (shape == Shape::none) {
                no_shape(line);
                break;
            }
            // The surface's medium line is missing: the next surface's line, or the closing line,
            // is read as itself.
            import_note(kMsgImportDatMediumLineMissing, import_state().line,
                        shape == Shape::surface ? "a surface line" : "a closing line", g_dat.k,
                        g_dat.surface_line);
            medium_read(g_dat.k, ",", false);
            return repair(line, stop);
        case Stage::closing:
            if (shape == Shape::surface) {
                // More surfaces than counted: each is read as the surface it gives.
                import_note(kMsgImportDatSurfacesBeyondCount, n, g_dat.surfaces);
                g_dat.beyond_count = true;
                g_dat.surfaces = std::numeric_limits<int>::max() - 1;
                g_dat.stage = Stage::surface_line;
                return repair(line, stop);
            }
            if (g_dat.closing_flag > 0 && shape == Shape::medium) {
                import_unused_line(0, kMsgImportDatMediumLineExtra, g_dat.medium_surface,
                                   g_dat.medium_line);
                break;
            }
            if (g_dat.closing_flag > 0 && shape == Shape::none) {
                no_shape(line);
                break;
            }
            return closing(n, line);
        default:
            break;
    }
    return LineAction::skip;
}

void before_end() {
    LensData& l = lens_data();
    // A file cut short within its header gives none of its surfaces: the lens is a new one.
    if (g_dat.stage == Stage::header) {
        import_note(kMsgImportDatFileEndsInHeader, import_state().line);
    }
    // A file that ends within the surfaces line 5 counts has lost the rest of its lens (and the
    // closing line): the surfaces read stay, the last of them the image, as when a line of
    // another shape ends them.
    if ((g_dat.stage == Stage::surface_line || g_dat.stage == Stage::medium_line) &&
        !g_dat.beyond_count) {
        const int last = g_dat.stage == Stage::medium_line ? g_dat.k : g_dat.k - 1;
        import_note(kMsgImportDatFileShortOfCount, import_state().line, g_dat.surfaces, last);
    }
    import_lines_not_read(g_dat.after_end,
                          g_dat.words.closing_read ? "the closing line" : "the image's medium line",
                          g_dat.end_line);
    if (l.aperture_stop >= 0 && l.aperture_stop <= l.image_surface) {
        surface(l.aperture_stop).aperture_check = 0;
    }
    surface(l.image_surface).aperture_check = 0;
    if (std::fabs(g_dat.words.d) > kTiny) {
        char note[82];
        std::snprintf(note, sizeof note, "Sigma defocus = %s", format_number(g_dat.words.d, 2, 0));
        SurfaceRecord& s = surface(l.image_surface);
        mem_free(s.note);
        s.note = static_cast<char*>(mem_alloc(82));
        if (s.note != nullptr) std::snprintf(s.note, 82, "%s", note);
    }
}

int last(int result) {
    (void)result;
    return finish_lns_dat_import(g_dat.words.closing_read, g_dat.words.d1, g_dat.words.d2);
}

}  // namespace

DatWords& dat_words() {
    return g_dat.words;
}

namespace {

// A lens of this kind gives the number of its surfaces first on its fifth line.
int not_a_dat_lens(const std::vector<std::string>& lines) {
    if (lines.size() < 5) return kMsgImportNoDatLens;
    const std::string count = token(lines[4], 1);
    double value = 0.0;
    const ImportNumber kind = read_import_number(count, &value);
    // A count too large for any lens is one still, refused as too large where it is counted.
    // A count that is no whole number is no count of surfaces: the file is refused, rather than
    // read as a lens of some other size.
    const bool number = ((kind == ImportNumber::number && value == std::trunc(value)) ||
                         kind == ImportNumber::beyond) &&
                        std::isfinite(value) && value >= 0.0;
    return number ? 0 : kMsgImportNoDatLens;
}

// Line 5 gives the number of surfaces between the object and the image.
double dat_surfaces_needed(const std::vector<std::string>& lines) {
    if (lines.size() < 5) return 0;
    double count = 0.0;
    if (read_import_number(token(lines[4], 1), &count) != ImportNumber::number) return 0;
    // Surface lines beyond the count are read as surfaces too.
    double shaped = 0;
    for (std::size_t k = 9; k < lines.size(); ++k)
        if (surface_shaped(lines[k])) ++shaped;
    return std::max(std::floor(std::max(count, 0.0)) + 1, shaped);
}

// A count of surfaces past the whole numbers (the image follows them): named with its line,
// rather than counted as a lens of some other size.
int dat_bad_surface_count(const std::vector<std::string>& lines, std::string* number, bool*) {
    if (lines.size() < 5) return 0;
    const std::string text = token(lines[4], 1);
    double count = 0.0;
    read_import_number(text, &count);
    if (!(count > 2147483646.0)) return 0;
    *number = text.substr(0, 40);
    return 5;
}

}  // namespace

int read_dat_file(const std::string& path) {
    ImportReader reader;
    reader.surfaces_needed = dat_surfaces_needed;
    reader.bad_surface_number = dat_bad_surface_count;
    reader.not_of_kind = not_a_dat_lens;
    reader.setup = setup;
    reader.repair = repair;
    reader.before_end = before_end;
    reader.last = last;
    return read_import_lines(reader, path);
}

int finish_lns_dat_import(bool flag, double d1, double d2) {
    LensData& l = lens_data();
    const int image = l.image_surface;
    // Dummy surfaces: no change of index, no aperture of their own.
    for (int n = 1; n < image; ++n) {
        const SurfaceRecord& s = surface(n);
        const SurfaceRecord& before = surface(n - 1);
        if (s.medium_kind == kMediumMirror || s.index == nullptr || before.index == nullptr) {
            continue;
        }
        if (before.index[0] != 0.0 && std::fabs(s.index[0] / before.index[0] - 1.0) <= kTiny) {
            surface(n).aperture_check = 0;
        }
    }
    const int stop = l.aperture_stop;
    if (l.drawing_conditions != nullptr && stop >= 1 && stop <= image &&
        surface(stop).medium_kind == kMediumAir && surface(stop - 1).medium_kind == kMediumAir) {
        l.drawing_conditions->dlas = 1;
    }
    int result = 0;
    // Coordinate returns.
    std::vector<int>& marks = g_dat.words.return_marks;
    int first_decentred = 0;
    for (int n = 1; n < image && first_decentred == 0; ++n)
        if (surface(n).decentre != nullptr) first_decentred = n;
    if (first_decentred != 0 || !marks.empty()) {
        int start = 1;
        if (first_decentred == 1) {
            if (l.image_surface >= surface_limit()) {
                // No room for the surface the first return needs: the lens stays as read, and
                // says what it left out, on a line of its own as every note of the reading.
                char why[64];
                std::snprintf(why, sizeof why, "the lens has reached the surface limit %d",
                              surface_limit());
                import_note_ignored("the coordinate return before surface 1", why);
            } else if (insert_surface(1) == 0) {
                for (int& m : marks) ++m;
                start = 2;
            }
        }
        bool marked = false;
        double sum = 0.0;
        int return_surface = 1;
        for (int n = start; n < l.image_surface; ++n) {
            SurfaceRecord& s = surface(n);
            const auto mark = std::find(marks.begin(), marks.end(), n);
            if (mark != marks.end()) {
                marks.erase(mark);
                sum = s.thickness;
                return_surface = n;
                marked = true;
                continue;
            }
            sum += s.thickness;
            if (s.decentre != nullptr || surface(n + 1).decentre != nullptr) {
                if (s.return_coordinates == nullptr) {
                    s.return_coordinates =
                        static_cast<DecentreRecord*>(mem_alloc(sizeof(DecentreRecord)));
                    if (s.return_coordinates == nullptr) {
                        result = -10;
                        break;
                    }
                    *s.return_coordinates = DecentreRecord{};
                }
                s.return_coordinates->pickup_source = static_cast<std::int16_t>(return_surface);
                import_taken(set_thickness_data(n, 0, 0, 0, 0.0, 0.0, sum));
            }
        }
        if (marked && import_hooks().lens_setup != nullptr) {
            import_hooks().lens_setup(0);
            if (import_hooks().mark_alternate_intersections != nullptr) {
                import_hooks().mark_alternate_intersections();
            }
        }
    }
    marks.clear();
    // The second and third wavelengths in ascending order.
    if (l.wavelength_count > 2 && l.wavelengths[2].wavelength < l.wavelengths[1].wavelength) {
        std::swap(l.wavelengths[1], l.wavelengths[2]);
        lens_flags().wavelengths_changed = 1;
    }
    const DatWords& w = g_dat.words;
    const double a = w.a;
    const double b = w.b;
    const double c = w.c;
    // What the header and closing values make is taken as any aperture or distance is, and a
    // refusal names the line that completed it.
    if (std::fabs(a) >= kTiny && std::fabs(b) > kTiny) {
        const double na = std::fabs(b * a) < kTiny ? 0.05 : std::fabs(b * a);
        import_taken(set_object_numerical_aperture(na, numerical_aperture_index_limit()),
                     std::max(w.a_line, w.b_line));
        if (flag && std::fabs(d1) > kTiny && std::fabs(d2) > kTiny) {
            import_taken(set_thickness_data(0, 0, 0, 0, 0.0, 0.0, d1 / d2), w.closing_line);
        }
    } else if (std::fabs(a) >= kTiny) {
        l.afocal = 1;
        l.afocal_mode = 1;
        if (flag && std::fabs(d1) > kTiny) {
            import_taken(set_entrance_beam_radius(std::fabs(d1)), w.closing_line);
        }
    } else if (flag && std::fabs(d1) > kTiny) {
        import_taken(set_entrance_beam_radius(std::fabs(d1)), w.closing_line);
    } else if (std::fabs(b) > kTiny && std::fabs(c) > kTiny) {
        import_taken(set_entrance_beam_radius(std::fabs(b * c)), std::max(w.b_line, w.c_line));
    }
    if (l.aperture_is_na == 0 && l.entrance_beam_radius < kTiny) set_entrance_beam_radius(1.0);
    lens_flags().materials_changed = 1;
    const int setup = import_hooks().lens_setup != nullptr ? import_hooks().lens_setup(0) : 0;
    return result != 0 ? result : setup;
}

int read_len_lns_or_dat_file(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    std::string ext;
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        ext = upper_text(path.substr(dot + 1));
    }
    if (ext == "DAT") return read_dat_file(path);
    return read_lns_file(path, ext == "LNS");
}
