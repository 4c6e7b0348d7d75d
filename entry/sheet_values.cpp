/*
 * Reads and writes the lens values the surface sheet shows, names a surface's special data, and
 * builds the special-data menu for the current surface. get_lens_value maps a field or command
 * code and an index to a number, giving 0 wherever the surface, record or index is missing, and
 * set_sheet_value routes typed values through the surface setters. special_data_choices copies the
 * tabled choice list, decides which entries the current surface is offered and marks each one;
 * special_choice_offered, special_choice_name and cmd_special_data_menu each rebuild that list on
 * every call.
 */
#include "entry/sheet_values.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "entry/entry_frame.h"
#include "entry/sheet_hooks.h"
#include "entry/surface_sheet.h"
#include "lens/lens_data.h"
#include "lens/lens_value_ranges.h"
#include "lens/surface_setters.h"
#include "numeric/constants.h"
#include "runtime/list_words.h"
#include "runtime/table_lists.h"

namespace {

// The tabled list the choice list is copied from.
constexpr const char* kChoiceListName = "special_data_choices";

// A surface index is usable only while the surface array exists and the index lies from 0 to both
// the image surface and surface_limit(); every surface(...) read below is guarded by this.
bool valid_surface(int s) {
    return surface_array() != nullptr && s >= 0 && s <= lens_data().image_surface &&
           s <= surface_limit();
}

// True for a surface in a group of kind 1 whose role is neither the first member nor 0; a decentre
// on such a surface is named as global coordinates.
bool in_later_member(const SurfaceRecord& r) {
    return r.group_kind == 1 && r.group_role != kRoleFirst && r.group_role != 0;
}

// k must be 0 to 5 and is not checked; it picks dcx, dcy, dcz, tla, tlb, tlc in that order, so the
// six decentre command codes must be consecutive in that order.
double sheet_values_decentre_value(const DecentreRecord* d, int k) {
    if (d == nullptr) return 0.0;
    const double v[6] = {d->dcx, d->dcy, d->dcz, d->tla, d->tlb, d->tlc};
    return v[k];
}

// An index at or past the entered count, or an absent record, reads as 0 rather than failing.
double asphere_value(const AsphereRecord* a, int k) {
    if (a == nullptr || a->entered == nullptr || k >= a->entered_count) return 0.0;
    return a->entered[k];
}

}  // namespace

// For the surface fields index is a surface number, for kCmdWv and kCmdWw it is a 1-based
// wavelength number, and the temperature-coefficient, Fresnel and perfect-lens fields ignore it
// and read the current surface; any unknown field gives 0.
double get_lens_value(int field, int index) {
    const LensData& l = lens_data();
    const bool have_s = valid_surface(index);
    const SurfaceRecord* s = have_s ? &surface(index) : nullptr;
    switch (field) {
        case kFieldRadius:
            // A curvature within kTiny of zero is reported as radius 0, standing for flat; for
            // example a curvature of 0.02 gives a radius of 50.
            if (s == nullptr || std::fabs(s->curvature) <= kTiny) return 0.0;
            return 1.0 / s->curvature;
        case kFieldThickness:
            return s != nullptr ? s->thickness : 0.0;
        case kFieldAperture:
            return s != nullptr ? s->aperture_radius : 0.0;
        case kFieldCurvature:
            return s != nullptr ? s->curvature : 0.0;
        case kCmdUni:
            return l.units;
        case kCmdObh:
            return l.object_height;
        case kCmdAng:
            if (surface_array() == nullptr) return 0.0;
            // The angle, in degrees, of the object height over the pupil position plus the object
            // thickness; a height of 10 over a sum of 10 gives atan2(-10, 10), that is -45.
            return std::atan2(-l.object_height, l.entrance_pupil_position + surface(0).thickness) *
                   kDegreesPerRadian;
        case kCmdTem:
            return l.temperature;
        case kCmdEbr:
            return l.entrance_beam_radius;
        case kCmdNao:
            return l.object_na;
        case kCmdWv:
            // Wavelength number 1 reads the first stored entry, so 0 or anything above the count
            // gives 0.
            if (index < 1 || index > l.wavelength_count || l.wavelengths == nullptr) return 0.0;
            return l.wavelengths[index - 1].wavelength;
        case kCmdWw:
            if (index < 1 || index > l.wavelength_count || l.wavelengths == nullptr) return 0.0;
            return l.wavelengths[index - 1].weight;
        case kCmdTceL:
            return valid_surface(l.current_surface) ? surface(l.current_surface).medium_tce : 0.0;
        case kCmdCcL:
            return s != nullptr ? s->conic : 0.0;
        case kCmdCvxL:
            return s != nullptr ? s->x_curvature : 0.0;
        case kCmdDcxL:
        case kCmdDcyL:
        case kCmdDczL:
        case kCmdTlaL:
        case kCmdTlbL:
        case kCmdTlcL:
            return s != nullptr ? sheet_values_decentre_value(s->decentre, field - kCmdDcxL) : 0.0;
        // An offset of 0 to 3 plus 2 reads entered values 2 to 5, so kCmdAgL reads the sixth; a
        // shorter entered list gives 0 through asphere_value.
        case kCmdAdL:
        case kCmdAeL:
        case kCmdAfL:
        case kCmdAgL:
            // A standard asphere keeps the terms of orders 4 to 10 from its third entry on.
            return s != nullptr ? asphere_value(s->asphere, field - kCmdAdL + 2) : 0.0;
        case kCmdDthL:
            return s != nullptr && s->grin != nullptr ? s->grin->step : 0.0;
        case kCmdGspL:
            return s != nullptr ? s->grating_spacing : 0.0;
        case kCmdFcvL:
            return valid_surface(l.current_surface) ? surface(l.current_surface).fresnel_curvature
                                                    : 0.0;
        case kCmdFccL:
            return valid_surface(l.current_surface) ? surface(l.current_surface).fresnel_conic
                                                    : 0.0;
        case kCmdHwvL:
            return s != nullptr && s->hologram != nullptr ? s->hologram->wavelength : 0.0;
        case kCmdHx1L:
        case kCmdHy1L:
        case kCmdHz1L:
            // The offset of 0 to 2 picks x, y or z of the point, so these three codes must also be
            // consecutive.
            return s != nullptr && s->hologram != nullptr
                       ? s->hologram->first_point[field - kCmdHx1L]
                       : 0.0;
        case kCmdHx2L:
        case kCmdHy2L:
        case kCmdHz2L:
            return s != nullptr && s->hologram != nullptr
                       ? s->hologram->second_point[field - kCmdHx2L]
                       : 0.0;
        // Both values come from the current surface, not from the index given.
        case kCmdPflL:
        case kCmdPfmL: {
            if (!valid_surface(l.current_surface)) return 0.0;
            const PerfectLensRecord* p = surface(l.current_surface).perfect_lens;
            if (p == nullptr) return 0.0;
            return field == kCmdPflL ? p->focal_length : p->magnification;
        }
        default:
            return 0.0;
    }
}

// An invalid surface is ignored and reports 0, as does any field other than the four handled; a
// setter's nonzero result comes back unchanged.
int set_sheet_value(int field, int n, double value) {
    if (!valid_surface(n)) return 0;
    SurfaceRecord& s = surface(n);
    switch (field) {
        case kFieldCurvature:
            return set_curvature_data(n, kCurvaturePlain, 0, 0.0, value);
        case kFieldRadius:
            // Refused as the radius typed, not as the curvature it would give.
            if (const int rc = refuse_radius(value); rc != 0) return rc;
            return set_curvature_data(n, kCurvaturePlain, 0, 0.0, curvature_of_held_radius(value));
        case kFieldThickness:
            if (const int rc = set_thickness_data(n, kThicknessPlain, 0, 0, 0.0, 0.0, value);
                rc != 0) {
                return rc;
            }
            // Reached only when the setter succeeded, so a refused thickness leaves both solve
            // values as they were.
            s.thickness_solve_value = 0;
            s.thickness_solve_value2 = 0;
            break;
        case kFieldAperture: {
            SurfaceRecord& current = surface(
                valid_surface(lens_data().current_surface) ? lens_data().current_surface : n);
            // A checked aperture, or any nonzero value, is set as a fixed value; only 0 on an
            // unchecked surface becomes a computed aperture.
            const bool checked = s.aperture_check == 1;
            const std::uint8_t kind =
                checked || value != 0.0 ? kApertureFixedValue : kApertureComputed;
            if (const int rc = set_aperture_data(n, kind, s.aperture_source, value); rc != 0) {
                return rc;
            }
            current.aperture_check = checked ? 1 : 0;
            break;
        }
        default:
            break;
    }
    return 0;
}

// Returns how many names were written, joined by "; ", within the smaller of size and
// kSpecialDataNamesSize; text is empty for an invalid surface and nothing is written for a null or
// zero-size buffer.
int special_data_type_name(int n, char* text, std::size_t size) {
    if (text == nullptr || size == 0) return 0;
    text[0] = '\0';
    if (!valid_surface(n)) return 0;
    const std::size_t limit = size < kSpecialDataNamesSize ? size : kSpecialDataNamesSize;
    const SurfaceRecord& s = surface(n);
    int count = 0;
    std::string joined;
    auto add = [&](const char* name) {
        std::string next = joined.empty() ? std::string(name) : joined + "; " + name;
        // The +1 leaves room for the terminator. A name that would overflow is skipped, yet a
        // later shorter one can still fit: with a limit of 20, Conic, Toric, Standard asphere and
        // ASI give "Conic; Toric; ASI" and a count of 3.
        if (next.size() + 1 > limit) return;
        joined = std::move(next);
        ++count;
    };
    const bool later_member = in_later_member(s);
    if (s.conic != 0.0) add("Conic");
    // A biconic asphere is named Toric here and also gets its asphere name below, which is the
    // polynomial one since it is not the even kind.
    if (s.toric != 0 || (s.asphere != nullptr && s.asphere->kind == kAsphereBiconic)) add("Toric");
    if (s.asphere != nullptr)
        add(s.asphere->kind == kAsphereEven ? "Standard asphere" : "Polynomial asphere");
    if (s.spline != nullptr) add("Spline profile");
    // This and the next test exclude each other: a decentre reference, or a decentre on a later
    // group member, is named global coordinates, and any other decentre is named by whether it
    // bends.
    if (s.decentre != nullptr && s.decentre_reference == nullptr && !later_member) {
        add(s.bend != 0 ? "Tilt and bend" : "Coordinates");
    }
    if (s.decentre_reference != nullptr || (s.decentre != nullptr && later_member)) {
        add("Global coordinates");
    }
    if (s.grating_spacing != 0.0) add("Grating");
    if (s.fresnel) add("Fresnel");
    if (s.alternate_intersection) add("ASI");
    if (s.tir_only) add("TIR only");
    if (s.rod) add("Extrude to form rod");
    if (s.drawing_mode) add("Drawing control");
    if (s.skip_to != 0) add("Skip surface");
    if (s.return_coordinates != nullptr) add("Coordinate return");
    if (s.hologram != nullptr) add("Hologram");
    if (s.diffractive != nullptr) {
        add(s.diffractive->kind == kDiffractiveZernike ||
                    s.diffractive->kind == kDiffractiveZernikeXy
                ? "Zernike phase surface"
                : "Diffractive surface");
    }
    if (s.grin != nullptr) add("Grin medium");
    if (s.perfect_lens != nullptr) add("Perfect lens");
    if (s.group_kind == 1) add("Non-sequential data");
    if (s.element_drawing != nullptr) add("Element drawing");
    // joined always fits within limit, so the copy never cuts it short.
    std::snprintf(text, limit, "%s", joined.c_str());
    return count;
}

namespace {

// One entry of the tabled list: its shown text, its value (a choice number, or "$" and a count for
// a heading), whether the current surface is offered it, and whether it is fixed as never offered.
struct Choice {
    std::string text;
    std::string value;
    bool keep = true;
    bool never = false;  // no surface is offered it
};

// Asphere kinds entries 10, 11, 13, 15, 19 and 21 stand for.
constexpr int kAsphereEntries[][2] = {{10, 0}, {11, 1}, {13, 11}, {15, 3}, {19, 7}, {21, 9}};
// Pairs of a list entry and the diffractive kind it stands for.
constexpr int kDiffractiveEntries[][2] = {{27, 0}, {29, 2}, {31, 4}};
// Pairs of a list entry and the grin kind it stands for.
constexpr int kGrinEntries[][2] = {{35, 1}, {36, 2}, {37, 10}, {38, 11}};

// Pads the text to six characters and overwrites its sixth with '*' when the surface has the
// feature, '~' when it does not.
void mark(Choice& c, bool has) {
    if (c.text.size() < 6) c.text.resize(6, ' ');
    c.text[5] = has ? '*' : '~';
}

// A group heading keeps the number of its sub-entries that stay, or goes when none does.
void heading(std::vector<Choice>& list, int at, int first, int last) {
    // Entries fixed as never already count as not staying; for example three kept entries among 25
    // to 31 give the heading the value "$3".
    int stays = 0;
    for (int k = first; k <= last; ++k) stays += list[k].keep ? 1 : 0;
    list[at].keep = stays > 0;
    list[at].value = "$" + std::to_string(stays);
}

}  // namespace

namespace {

// The special-data choices of the current surface, each kept or not as the menu offers it; empty
// when the list is not there to build from. With as_inner the surface is taken as one between
// the object and the image.
std::vector<Choice> special_data_choices(bool as_inner = false) {
    // A missing list, or null strings in it, give an empty list or empty fields instead of
    // failing.
    const int table_list = find_list(kChoiceListName, false);
    std::vector<Choice> list;
    if (table_list >= 0) {
        select_table_value_list(table_list);
        for (int i = 0; i < value_list_count(); ++i) {
            const char* a = value_list_first(i);
            const char* b = value_list_second(i);
            list.push_back({a != nullptr ? a : "", b != nullptr ? b : "", true});
        }
    }
    // Entries up to index 53 are addressed below, so a shorter table, or no surfaces, gives an
    // empty result.
    if (list.size() < 54 || surface_array() == nullptr) return {};

    const LensData& l = lens_data();
    // With no valid current surface the object surface is used.
    const int n = valid_surface(l.current_surface) ? l.current_surface : 0;
    const SurfaceRecord& s = surface(n);
    // Only the object and image surfaces count as end surfaces, and as_inner turns that off so
    // callers can compare the two lists.
    const bool end_surface = !as_inner && (n == 0 || n == l.image_surface);
    const int asphere_kind = s.asphere != nullptr ? s.asphere->kind : -1;
    const int diffractive_kind = s.diffractive != nullptr ? s.diffractive->kind : -1;
    const int grin_kind = s.grin != nullptr ? s.grin->kind : -1;
    const bool starts_element =
        element_starts_at(n, s.group_role == kRoleFirst && s.group_kind != 1);

    for (int k : {3, 4, 12, 14, 16, 17, 18, 20, 22, 28, 30, 32, 33}) list[k].never = true;
    for (int k = 39; k <= 53; ++k) list[k].never = true;
    // keep starts as the inverse of never for every entry; the tests below only narrow it further.
    for (Choice& c : list) c.keep = !c.never;

    mark(list[0], s.note != nullptr && s.note[0] != '\0');
    // Entry 1 acts as a heading over one or two entries, depending on whether an element starts
    // here.
    list[1].value = "$" + std::to_string(starts_element ? 2 : 1);
    mark(list[2], s.fresnel || s.alternate_intersection || s.tir_only || s.rod || s.drawing_mode ||
                      s.skip_to != 0);
    list[5].keep = starts_element;
    mark(list[5], s.element_drawing != nullptr);
    mark(list[6], s.decentre != nullptr || s.return_coordinates != nullptr);
    // Entry 7, marked by a perfect lens, is offered only on an inner surface with no grating,
    // hologram, diffractive or grin data.
    list[7].keep = !end_surface && s.grating_spacing == 0.0 && s.hologram == nullptr &&
                   s.diffractive == nullptr && s.grin == nullptr;
    mark(list[7], s.perfect_lens != nullptr);

    const bool free_form = s.perfect_lens == nullptr && s.spline == nullptr;
    list[9].keep = free_form && asphere_kind != 2 && asphere_kind != 7 && asphere_kind != 8 &&
                   asphere_kind != 12;
    mark(list[9], s.conic != 0.0 || s.toric != 0 || asphere_kind == 6);
    // With no asphere every entry stays and shows '~'; with an asphere of kind 3 only entry 15
    // stays, marked '*', and the other five go.
    for (const auto& e : kAsphereEntries) {
        list[e[0]].keep = free_form && (asphere_kind < 0 || asphere_kind == e[1]);
        mark(list[e[0]], asphere_kind == e[1]);
    }
    heading(list, 8, 9, 21);
    list[23].keep = s.perfect_lens == nullptr && s.asphere == nullptr;
    mark(list[23], s.spline != nullptr);

    // The grating and hologram entries each exclude the other, and both exclude diffractive data
    // and a perfect lens.
    list[25].keep = !end_surface && s.perfect_lens == nullptr && s.hologram == nullptr &&
                    s.diffractive == nullptr;
    mark(list[25], s.grating_spacing != 0.0);
    list[26].keep = !end_surface && s.grating_spacing == 0.0 && s.diffractive == nullptr &&
                    s.perfect_lens == nullptr;
    mark(list[26], s.hologram != nullptr);
    for (const auto& e : kDiffractiveEntries) {
        list[e[0]].keep = !end_surface && s.grating_spacing == 0.0 && s.hologram == nullptr &&
                          s.perfect_lens == nullptr &&
                          (diffractive_kind < 0 || diffractive_kind == e[1]);
        mark(list[e[0]], diffractive_kind == e[1]);
    }
    heading(list, 24, 25, 31);
    // A grin entry stays only when the surface has no grin or has the same kind, and never on a
    // rod or a perfect lens.
    for (const auto& e : kGrinEntries) {
        list[e[0]].keep = !end_surface && s.perfect_lens == nullptr && !s.rod &&
                          (grin_kind < 0 || grin_kind == e[1]);
        mark(list[e[0]], grin_kind == e[1]);
    }
    heading(list, 34, 35, 38);

    return list;
}

}  // namespace

// Both lists come from the same surface, so they differ only in whether it is treated as an end
// surface; for example a grating value on the image surface is dropped in the first list but kept
// as inner, so it is refused. A missing list, or a value matching no entry, is allowed.
bool special_choice_offered(int value) {
    const std::vector<Choice> list = special_data_choices();
    const std::vector<Choice> inner = special_data_choices(true);
    if (list.empty() || inner.size() != list.size()) return true;
    const std::string wanted = std::to_string(value);
    // Only what the surface's place refuses: a sheet of another kind than the surface has is
    // opened by its number and asks before it replaces what the surface holds.
    for (std::size_t k = 0; k < list.size(); ++k) {
        if (list[k].value == wanted && !list[k].keep && inner[k].keep) return false;
    }
    return true;
}

// The first entry with that value gives its text without leading spaces and marks, whether or not
// the surface is offered it; no match gives an empty name.
std::string special_choice_name(int value) {
    const std::string wanted = std::to_string(value);
    for (const Choice& c : special_data_choices()) {
        if (c.value != wanted) continue;
        const std::size_t first = c.text.find_first_not_of(" *~");
        return first == std::string::npos ? std::string() : c.text.substr(first);
    }
    return {};
}

// Kept entries go into the built list first, in table order, and always 0 is returned; an empty
// choice list builds an empty menu.
int cmd_special_data_menu() {
    const std::vector<Choice> list = special_data_choices();
    start_built_list();
    for (const Choice& c : list) {
        if (c.keep) add_built_list_entry(c.text, c.value);
    }
    // What the surface does not take is still named by its words: a line naming it is refused
    // with the reason, as its number is.
    for (const Choice& c : list) {
        // Headings, whose values start with "$", entries without a value and entries never offered
        // are left out of the unoffered names.
        if (!c.keep && !c.never && !c.value.empty() && c.value[0] != '$') {
            add_unoffered_list_entry(c.text, c.value);
        }
    }
    return 0;
}
