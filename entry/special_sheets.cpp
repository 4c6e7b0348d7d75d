#include "entry/special_sheets.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "entry/coefficient_sheets.h"
#include "entry/hologram_grin_sheets.h"
#include "entry/sheet_values.h"
#include "entry/small_surface_sheets.h"
#include "lens/lens_data.h"
#include "lens/lens_file_commands.h"
#include "lens/lens_reset.h"
#include "lens/surface_insert_delete.h"
#include "platform/state_reset.h"
#include "runtime/arg_cells.h"
#include "runtime/dispatch.h"
#include "runtime/dispatch_slots.h"
#include "runtime/lens_command_hooks.h"
#include "runtime/list_words.h"
#include "runtime/messages.h"
#include "runtime/parameters.h"
#include "runtime/text_output.h"
#include "tables/table_names.h"
#include "trace/lens_setup.h"
#include "ui/grid_cells.h"

namespace {

constexpr int kInactiveMark = 0x8000;
// The text cell of a surface note, where the cursor goes when the note sheet opens.
constexpr int kNoteTextCell = kGridKindText | kCmdNotL;

bool special_sheets_valid_surface(int n) {
    return surface_array() != nullptr && n >= 0 && n <= lens_data().image_surface;
}

// Choice 5: the element drawing of the surface, a sheet of the drawing code reached through its
// handler slot with the surface as argument.
int open_element_drawing(int n) {
    const CommandHandler handler = handler_table().slots[kSlotOpenElementSheet];
    if (handler == nullptr) return set_error_msg(kMsgSpecialSheetMissing);
    ArgCell** const saved = arg_vector();
    const int saved_count = arg_count();
    ArgCell cell = int_cell(n);
    ArgCell* cells[1] = {&cell};
    set_arg_vector(cells, 1);
    const int rc = handler();
    set_arg_vector(saved, saved_count);
    return rc;
}

// A spline profile gives way to an asphere only when the user agrees: 0 to go on, 1 to stop. The
// asphere's opening sets the profile aside, for the sheet left unfilled to give back.
int spline_gives_way(int n) {
    if (surface(n).spline == nullptr) return 0;
    return ask_msg(kMsgReplaceSpline, n) != 0 ? 1 : 0;
}

int push(LevelHandler handler, int rows) {
    return push_command_level(handler, rows, 0);
}

}  // namespace

namespace {

bool is_sheet_choice(int choice) {
    switch (choice) {
        case kSpecialSurfaceNote:
        case kSpecialSurfaceOptions:
        case kSpecialElementDrawing:
        case kSpecialCoordinates:
        case kSpecialPerfectLens:
        case kSpecialConicToric:
        case kSpecialStandardAsphere:
        case kSpecialSplineProfile:
        case kSpecialGrating:
        case kSpecialHologram:
            return true;
        default:
            return (choice >= kSpecialFirstAsphere && choice <= kSpecialLastAsphere) ||
                   (choice >= kSpecialFirstDiffractive && choice <= kSpecialLastDiffractive) ||
                   (choice >= kSpecialFirstGrin && choice <= kSpecialLastGrin);
    }
}

int open_sheet(int choice) {
    const int n = lens_data().current_surface;
    switch (choice) {
        case kSpecialSurfaceNote: {
            const int rc = push(surface_note_sheet_event, kSurfaceNoteRows);
            if (rc == 0) set_level_cursor(kNoteTextCell, n, 0);
            return rc;
        }
        case kSpecialSurfaceOptions: {
            const int rc = push(surface_options_sheet_event, kSurfaceOptionsRows);
            if (rc == 0) set_level_option();
            return rc;
        }
        case kSpecialElementDrawing:
            return open_element_drawing(n);
        case kSpecialCoordinates:
            return push(coordinates_sheet_event, kCoordinatesRows);
        case kSpecialPerfectLens:
            return push(perfect_lens_sheet_event, kPerfectLensRows);
        case kSpecialConicToric:
            return push(conic_toric_sheet_event, kConicToricRows);
        case kSpecialStandardAsphere:
            if (spline_gives_way(n) != 0) return 0;
            return push(standard_asphere_sheet_event, kStandardAsphereRows);
        case kSpecialSplineProfile:
            return open_spline_sheet();
        case kSpecialHologram:
            return push(hologram_sheet_event, kHologramRows);
        case kSpecialGrating: {
            const int rc = push(grating_sheet_event, kGratingRows);
            if (rc == 0) set_level_option();
            return rc;
        }
        default:
            break;
    }
    if (choice >= kSpecialFirstGrin && choice <= kSpecialLastGrin) return open_grin_sheet(choice);
    if (choice >= kSpecialFirstDiffractive && choice <= kSpecialLastDiffractive) {
        return open_diffractive_sheet(choice);
    }
    if (spline_gives_way(n) != 0) return 0;
    return open_asphere_sheet(choice);
}

// Why the sheet of surface n cannot open, or 0.
int sheet_surface_refusal(int n) {
    if (!special_sheets_valid_surface(n)) {
        return set_error_msg(kMsgSpecialSheetNoSurface, n, lens_data().image_surface);
    }
    return 0;
}

// The same refusal of the answer at the surface's question, which is then asked again.
int sheet_surface_answer_refusal(const ArgCell& answer, const void*) {
    return sheet_surface_refusal(int_in_cell(answer));
}

// The special-data sheet the command names, at the surface asked for first where it asks.
int open_special_sheet_asked() {
    const bool asks_surface = current_command() == kCmdSpecialDataSheet;
    if (asks_surface) {
        // Which surface first, the one the user is at offered; the choices follow it. The
        // answer joins the line the history keeps where the surface stands.
        const ArgCell* given = arg_cell(0);
        ArgCell at{};
        if (given != nullptr && given->status == kArgGiven) {
            at = *given;
        } else {
            const int own = param_descriptor_index(kCmdSpecialDataSheet, 0);
            const ArgCell offered = int_cell(lens_data().current_surface);
            const int rc = prompt_param_completing(
                param_descriptor(own) != nullptr ? own : kParamSheetSurface, &offered, &at);
            if (rc != 0) return rc;
        }
        if (const int rc = sheet_surface_refusal(at.type == kArgInt ? at.value.i : -1); rc != 0) {
            return rc;
        }
        lens_data().current_surface = at.value.i;
    }
    if (!special_sheets_valid_surface(lens_data().current_surface)) return 0;
    const ArgCell* a = arg_cell(asks_surface ? 1 : 0);
    ArgCell asked{};
    if (a == nullptr || a->status != kArgGiven) {
        // Without a choice the list of the surface's special data is offered; the choice
        // taken joins the line the history keeps, so that it opens the same sheet again.
        if (const int rc = prompt_param_completing(kParamSpecialDataChoices, nullptr, &asked);
            rc != 0) {
            return rc;
        }
        a = &asked;
    }
    if (a->type != kArgInt) return kMsgSettingRefused;
    // The list's values are the kinds + 1: a heading, an unused entry or a number past the list
    // opens nothing, and the user is told so.
    const int choice = a->value.i > 0 ? a->value.i - 1 : -1;
    if (!is_sheet_choice(choice)) return set_error_msg(kMsgSpecialChoiceNoSheet, a->value.i);
    // A sheet the menu does not offer on the object or image surface (a hologram on the image
    // surface) is not opened there by its number either.
    const LensData& lens = lens_data();
    const bool end_surface =
        lens.current_surface == 0 || lens.current_surface == lens.image_surface;
    if (end_surface && !special_choice_offered(a->value.i)) {
        const std::string name = special_choice_name(a->value.i);
        return set_error_msg(
            lens.current_surface == 0 ? kMsgSpecialChoiceNotOnObject : kMsgSpecialChoiceNotOnImage,
            lens.current_surface, a->value.i, name.c_str());
    }
    const bool waiting = level_push_pending();
    const int rc = open_sheet(choice);
    // The sheet edits the surface of this lens: a lens that replaces it ends the sheet.
    if (rc == 0 && !waiting && level_push_pending()) bind_level_to_lens();
    return rc;
}

}  // namespace

int cmd_open_special_sheet() {
    // The surface asked for is the sheet's: a sheet that does not open (its choice unanswered or
    // refused) leaves the user at the surface they were at, where the next line without a
    // surface acts.
    const int at = lens_data().current_surface;
    const std::int64_t lens = lens_flags().replacements;
    const int rc = open_special_sheet_asked();
    if (rc != 0 && lens_flags().replacements == lens && special_sheets_valid_surface(at)) {
        lens_data().current_surface = at;
    }
    return rc;
}

int get_lens_int_value(int item, int index) {
    const LensData& l = lens_data();
    if (item == kCmdGcs) return l.global_coordinate_surface;
    if (!special_sheets_valid_surface(index)) return 0;
    const SurfaceRecord& s = surface(index);
    switch (item) {
        case kCmdRcoL:
            return s.return_coordinates != nullptr ? s.return_coordinates->pickup_source : 0;
        case kCmdGorL:
        case kCmdDorL:
            return s.diffraction_order;
        case kCmdHorL:
            return s.hologram != nullptr ? s.hologram->order : 0;
        case kCmdDrwL:
            return s.drawing_mode;
        case kCmdFrnL:
            return s.fresnel;
        case kCmdRodL:
            return s.rod;
        case kCmdAsiL:
            return s.alternate_intersection;
        case kCmdTirL:
            return s.tir_only;
        default:
            return 0;
    }
}

bool special_sheet_begin(SheetKit& kit, bool had_record) {
    // A sheet shown again when a level above it closes keeps what it knew.
    if (!kit.kept && !kit.shown) {
        kit.changed = had_record;
        kit.opening_traces_alike = false;
    } else if (!special_sheet_shown_again(kit)) {
        return false;
    }
    kit.undoes_untouched_opening = true;
    sheet_take_copy(kit);
    return true;
}

bool special_sheet_lens_gone() {
    return level_outlived_lens(top_level());
}

namespace {

// What of a surface the openings change beside their record: the curvature a perfect lens or a
// cone puts aside with its conic and toric data, a curvature pickup an asphere makes plain, the
// diffraction order and what a diffractive pickup copies.
struct SurfaceShapeFields {
    double curvature = 0.0;
    double conic = 0.0;
    double x_curvature = 0.0;
    double x_conic = 0.0;
    double curvature_solve_value = 0.0;
    double grating_companion = 0.0;
    std::int32_t diffraction_order = 0;
    std::int32_t diffraction_word = 0;
    std::int16_t curvature_source = 0;
    std::uint8_t curvature_kind = 0;
    std::uint8_t curvature_variable = 0;
    std::uint8_t toric = 0;

    bool operator==(const SurfaceShapeFields&) const = default;
};

SurfaceShapeFields shape_fields(const SurfaceRecord& s) {
    return {s.curvature,
            s.conic,
            s.x_curvature,
            s.x_conic,
            s.curvature_solve_value,
            s.grating_companion,
            s.diffraction_order,
            s.diffraction_word,
            s.curvature_source,
            s.curvature_kind,
            s.curvature_variable,
            s.toric};
}

template <typename T>
void give_back(T& field, const T& left, const T& offered, const T& before) {
    field = left == offered ? before : left;
}

// Every field the sheet left as the opening made it goes back to what the opening found; the
// others are as the sheet left them (left), whatever dropping the record cleared.
void give_back_fields(SurfaceRecord& s, const SurfaceShapeFields& left,
                      const SurfaceShapeFields& offered, const SurfaceShapeFields& before) {
#define TAVO_GIVE_BACK(f) give_back(s.f, left.f, offered.f, before.f)
    TAVO_GIVE_BACK(curvature);
    TAVO_GIVE_BACK(conic);
    TAVO_GIVE_BACK(x_curvature);
    TAVO_GIVE_BACK(x_conic);
    TAVO_GIVE_BACK(curvature_solve_value);
    TAVO_GIVE_BACK(grating_companion);
    TAVO_GIVE_BACK(diffraction_order);
    TAVO_GIVE_BACK(diffraction_word);
    TAVO_GIVE_BACK(curvature_source);
    TAVO_GIVE_BACK(curvature_kind);
    TAVO_GIVE_BACK(curvature_variable);
    TAVO_GIVE_BACK(toric);
#undef TAVO_GIVE_BACK
}

// A record taken off the surface by an opening, owned by its mark until it goes back or goes.
struct AsideRecord {
    const SpecialRecordKind* kind = nullptr;
    void* record = nullptr;
};

// One sheet's opening: the surface, what it was before, what the opening offered, and the records
// it replaced.
struct OpeningMark {
    const SheetKit* kit = nullptr;
    const SpecialRecordKind* kind = nullptr;
    int surface = -1;
    bool made = false;  // the surface had no such record before, or the opening replaced it
    bool offered_known = false;
    SurfaceShapeFields before{};
    SurfaceShapeFields offered{};
    std::vector<double> offered_values;
    std::vector<AsideRecord> aside;
    // The record as last seen (null: a kind that does not say), by which the sheet finds it
    // again when the surfaces moved under a level above it.
    const void* record = nullptr;
    // The lens the mark was made on (lens replacements so far), and its file's text before the
    // opening and as the opening offered it: a save made meanwhile writes the lens the sheet
    // gives back.
    std::int64_t lens = 0;
    std::string opened_text;
    std::string shown_text;
};

std::vector<OpeningMark> g_openings;

void release_aside(OpeningMark& m) {
    for (const AsideRecord& a : m.aside) a.kind->release(a.record);
    m.aside.clear();
}

// The records set aside go back on the surface, each in the place of whatever of its kind the
// opening left there.
void put_back_aside(OpeningMark& m) {
    if (!special_sheets_valid_surface(m.surface)) {
        release_aside(m);
        return;
    }
    for (const AsideRecord& a : m.aside) {
        if (a.kind->there(surface(m.surface))) a.kind->drop(m.surface);
        a.kind->put(surface(m.surface), a.record);
    }
    m.aside.clear();
}

// The surface each sheet of no record of its own opened on, and the surface moves made then.
struct FollowedSurface {
    int surface = 0;
    std::uint64_t moves = 0;
};
std::map<const SheetKit*, FollowedSurface> g_followed;

void reset_opening_marks() {
    for (OpeningMark& m : g_openings) release_aside(m);
    g_openings.clear();
    g_followed.clear();
}

const platform::StateReset special_sheets_state_reset{"entry/special_sheets", reset_opening_marks,
                                                      platform::ResetLayer::feature};

OpeningMark* mark_of(const SheetKit& kit) {
    for (OpeningMark& m : g_openings) {
        if (m.kit == &kit) return &m;
    }
    return nullptr;
}

// A mark forgotten frees what it still holds aside: the record that replaced it was kept.
void forget_mark(const SheetKit& kit) {
    for (OpeningMark& m : g_openings) {
        if (m.kit == &kit) release_aside(m);
    }
    std::erase_if(g_openings, [&](const OpeningMark& m) { return m.kit == &kit; });
}

// The file's text of the lens in memory; empty when it cannot be written.
std::string lens_text_now() {
    int failure = 0;
    std::string text = lens_file_text(nullptr, nullptr, &failure);
    return failure == 0 ? text : std::string();
}

bool same_values(const std::vector<double>& a, const std::vector<double>& b) {
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const double x = i < a.size() ? a[i] : 0.0;
        const double y = i < b.size() ? b[i] : 0.0;
        if (x != y) return false;
    }
    return true;
}

// Leaving the sheet now would take back what its opening did: its record is there with every
// value as the opening made it, and the opening made it or changed the surface beside it.
bool leaving_undoes_opening(const OpeningMark& m) {
    if (!m.offered_known || m.kind == nullptr) return false;
    if (!special_sheets_valid_surface(m.surface)) return false;
    const SurfaceRecord& s = surface(m.surface);
    if (!m.kind->there(s)) return false;
    std::vector<double> now;
    m.kind->values(s, now);
    if (!same_values(now, m.offered_values)) return false;
    return m.made || !(m.offered == m.before);
}

// The record of the sheet's opening, made by it and left with every value as it was made, goes
// with what making it changed: the records it replaced come back, and the fields it changed. A
// record the opening found and kept, left so, gets back the fields the opening changed. True when
// anything came back.
bool undo_untyped_opening(OpeningMark& m) {
    if (!leaving_undoes_opening(m)) return false;
    SurfaceRecord& s = surface(m.surface);
    const SurfaceShapeFields left = shape_fields(s);
    if (m.made) {
        m.kind->drop(m.surface);
        put_back_aside(m);
    }
    give_back_fields(surface(m.surface), left, m.offered, m.before);
    return true;
}

// The surface that holds the record (its address), the last one when several seem to; -1 for
// none.
int surface_holding(const SpecialRecordKind& kind, const void* record) {
    int at = -1;
    for (int j = 0; surface_array() != nullptr && j <= lens_data().image_surface; ++j) {
        if (kind.held(surface(j)) == record) at = j;
    }
    return at;
}

}  // namespace

int special_sheet_find_record(SheetKit& kit) {
    OpeningMark* m = mark_of(kit);
    if (m == nullptr || m->record == nullptr || m->kind->held == nullptr ||
        special_sheet_lens_gone()) {
        return -1;
    }
    const int was = m->surface;
    const int at = surface_holding(*m->kind, m->record);
    m->surface = at;
    // Gone (deleted above the sheet): the sheet has no surface of its own any more, and shows the
    // current one; nothing of its opening is undone on a surface that is not its.
    if (at < 0) {
        m->record = nullptr;
        return was;
    }
    LensData& lens = lens_data();
    if (lens.current_surface == at) return -1;
    print_msg(kMsgSpecialSheetBackAtRecord, at, lens.current_surface);
    lens.current_surface = at;
    return -1;
}

namespace {

// The lens the sheet's copy holds had the surface the lines above it deleted: read back, it
// would undo what they did, and asked about, it would keep open a sheet said to be left.
void leave_sheet_of_no_surface(SheetKit& kit) {
    sheet_release_copy(kit, 0);
    end_command_level();
}

}  // namespace

bool special_sheet_shown_again(SheetKit& kit) {
    if (!kit.kept && !kit.shown) return true;
    // Its record went with its surface: opening on would make an empty one on whatever surface
    // is current now, and a save would keep it in the place of the deleted one.
    const int was = special_sheet_find_record(kit);
    if (was < 0) return true;
    print_msg(kMsgSpecialSheetRecordDeleted, was, lens_data().current_surface);
    leave_sheet_of_no_surface(kit);
    return false;
}

bool special_sheet_follow_surface(SheetKit& kit) {
    LensData& lens = lens_data();
    if (!kit.kept && !kit.shown) {
        g_followed[&kit] = {lens.current_surface, surface_moves_made()};
        return true;
    }
    const auto it = g_followed.find(&kit);
    if (it == g_followed.end() || special_sheet_lens_gone()) return true;
    const int was = it->second.surface;
    const int at = surface_after_moves(was, it->second.moves);
    it->second = {at, surface_moves_made()};
    if (at < 0) {
        // Its surface went: what the sheet shows would be another surface's, which its lines
        // would change without a word.
        g_followed.erase(it);
        print_msg(kMsgSpecialSheetRecordDeleted, was, lens.current_surface);
        leave_sheet_of_no_surface(kit);
        return false;
    }
    if (lens.current_surface != at) {
        print_msg(kMsgSpecialSheetBackAtRecord, at, lens.current_surface);
        lens.current_surface = at;
    }
    return true;
}

void special_sheet_mark(SheetKit& kit, const SpecialRecordKind& kind) {
    if (kit.kept || kit.shown) return;
    forget_mark(kit);
    const int n = lens_data().current_surface;
    if (!special_sheets_valid_surface(n)) return;
    const SurfaceRecord& s = surface(n);
    OpeningMark m;
    m.kit = &kit;
    m.kind = &kind;
    m.surface = n;
    m.made = !kind.there(s);
    m.before = shape_fields(s);
    m.lens = lens_flags().replacements;
    m.opened_text = lens_text_now();
    g_openings.push_back(std::move(m));
}

void special_sheet_set_aside(SheetKit& kit, const SpecialRecordKind& kind) {
    OpeningMark* m = mark_of(kit);
    if (m == nullptr || kind.take == nullptr || !special_sheets_valid_surface(m->surface)) return;
    void* record = kind.take(surface(m->surface));
    if (record == nullptr) return;
    m->aside.push_back({&kind, record});
    if (&kind == m->kind) m->made = true;
}

void special_sheet_unmark(SheetKit& kit) {
    if (OpeningMark* m = mark_of(kit); m != nullptr) put_back_aside(*m);
    forget_mark(kit);
}

void special_sheet_offered(SheetKit& kit) {
    OpeningMark* m = mark_of(kit);
    if (m == nullptr || m->offered_known || !special_sheets_valid_surface(m->surface)) return;
    const SurfaceRecord& s = surface(m->surface);
    if (!m->kind->there(s)) return;
    m->offered = shape_fields(s);
    m->offered_values.clear();
    m->kind->values(s, m->offered_values);
    m->offered_known = true;
    if (m->kind->held != nullptr) m->record = m->kind->held(s);
    m->shown_text = lens_text_now();
    // A record made in the place of none, with nothing optical in it and nothing else of the
    // surface changed, leaves what is traced as it was: the user's traces hold either way. The
    // order a phase of none comes with diffracts nothing (the kind says whether anything on the
    // surface shares it).
    SurfaceShapeFields offered = m->offered;
    offered.diffraction_order = m->before.diffraction_order;
    offered.diffraction_word = m->before.diffraction_word;
    kit.opening_traces_alike = m->kind->traces_alike_as_made != nullptr &&
                               m->kind->traces_alike_as_made(s) && m->made && m->aside.empty() &&
                               offered == m->before;
}

namespace {

// What a save writes while special-data sheets are open: the lens the user gets back on leaving
// them. A sheet showing its opening's record unfilled gives back the lens it was opened on, with
// the record its opening set aside, which the file holds in place of the empty one when the lens
// is as the sheet showed it; from the last sheet opened to the first, as they are left. Where the
// sheet would take its opening back from a lens changed since (a value typed elsewhere), no text
// of that lens is at hand, and the save is refused rather than write the empty record and lose
// the one set aside.
int lens_to_save_past_sheets(std::string& text) {
    bool in_memory = true;
    for (auto m = g_openings.rbegin(); m != g_openings.rend(); ++m) {
        // A sheet whose lens another has replaced gives nothing back.
        if (m->lens != lens_flags().replacements || !m->offered_known) continue;
        if (!m->opened_text.empty() && text == m->shown_text) {
            if (text != m->opened_text) in_memory = false;
            text = m->opened_text;
            continue;
        }
        if (!in_memory || leaving_undoes_opening(*m)) {
            return set_error_msg(kMsgSaveWithSheetUnfilled, m->surface);
        }
    }
    return 0;
}

}  // namespace

int special_sheet_end(SheetKit& kit, int end_mode) {
    int rc = 0;
    // Left as it was opened, the sheet gives the lens it was opened on back from its copy; the
    // record is dropped all the same, for a run that keeps no copies.
    const bool as_opened = end_mode < 1 && sheet_as_opened(kit);
    // The current surface of a lens that replaced the sheet's is none of the sheet's business.
    if (end_mode != 1) {
        OpeningMark* m = mark_of(kit);
        if (end_mode < 1 && m != nullptr && !special_sheet_lens_gone() &&
            undo_untyped_opening(*m)) {
            rc = lens_setup_or_error();
        }
        forget_mark(kit);
    }
    const int restored = sheet_close(kit, as_opened ? -1 : end_mode);
    return rc != 0 ? rc : restored;
}

void special_sheet_number_text(GridEvent& event, double value) {
    sheet_edit_text(event, shortest_number_text(value));
}

int special_sheet_record_gone() {
    const int rc = lens_setup_or_error();
    // Said, as a sheet left for a record moved is: the next lines no longer reach the sheet.
    print_msg(kMsgSpecialSheetRecordGone);
    end_command_level();
    return rc;
}

int special_sheet_typed(SheetKit& kit, const GridEvent& event, bool (*there)(int n)) {
    int rc = 0;
    if (!special_sheet_run_line(kit, event, rc)) return rc;
    if (there != nullptr && !there(lens_data().current_surface)) return special_sheet_record_gone();
    return sheet_after_change(kit);
}

bool special_sheet_run_line(SheetKit& kit, const GridEvent& event, int& rc) {
    const int n = lens_data().current_surface;
    const CommandLevel* level = top_level();
    const void* held = nullptr;
    if (const OpeningMark* m = mark_of(kit); m != nullptr && m->kind->held != nullptr &&
                                             m->surface == n && special_sheets_valid_surface(n)) {
        held = m->kind->held(surface(n));
    }
    rc = sheet_run_line(event);
    if (special_sheet_lens_gone()) return false;
    int at = n;
    bool found = false;
    if (held != nullptr) {
        // The mark is looked up again: the line may have opened other sheets meanwhile.
        const SpecialRecordKind* kind = mark_of(kit) != nullptr ? mark_of(kit)->kind : nullptr;
        if (const int j =
                kind != nullptr && kind->held != nullptr ? surface_holding(*kind, held) : -1;
            j >= 0) {
            at = j;
            found = true;
        }
        // A record made anew where it was (a new order, a new kind) is the sheet's still.
        found = found ||
                (kind != nullptr && special_sheets_valid_surface(n) && kind->there(surface(n)));
    }
    if (OpeningMark* m = mark_of(kit); m != nullptr && m->surface == n) {
        m->surface = at;
        if (held != nullptr && m->kind->held != nullptr && special_sheets_valid_surface(at))
            m->record = m->kind->held(surface(at));
    }
    if (top_level() != level) return false;
    // A sheet with no record of its own follows the current surface.
    if (held == nullptr) return rc == 0;
    if (!found) {
        const int gone = special_sheet_record_gone();
        if (rc == 0) rc = gone;
        return false;
    }
    const int now = lens_data().current_surface;
    if (now == at) return rc == 0;
    // The sheet shows the current surface, which no longer holds its record: it is left.
    print_msg(kMsgSpecialSheetLeftBySurface, at, now);
    end_command_level();
    return false;
}

int special_sheet_surface(const SheetKit& kit) {
    const OpeningMark* m = mark_of(kit);
    return m != nullptr && special_sheets_valid_surface(m->surface) ? m->surface
                                                                    : lens_data().current_surface;
}

SheetEvents special_sheet_events(SheetEvents events) {
    events.quiet_otherwise = true;
    events.types_empty_lines = true;
    return events;
}

int special_sheet_open_on(SheetKit& kit, bool make_it, const SpecialRecordMaker& maker,
                          LevelHandler handler, int (*rows)()) {
    const int n = lens_data().current_surface;
    // As special_sheet_begin: a record the opening makes is no change of the user's yet.
    if (!kit.kept && !kit.shown) {
        kit.changed = !make_it;
        kit.opening_traces_alike = false;
    }
    kit.undoes_untouched_opening = true;
    sheet_take_copy(kit);
    if (maker.record != nullptr) special_sheet_mark(kit, *maker.record);
    if (make_it) {
        // A record of another kind the new one replaces waits aside for the sheet's leaving.
        if (maker.make != nullptr && maker.record != nullptr) {
            special_sheet_set_aside(kit, *maker.record);
        }
        if (maker.make != nullptr && maker.excludes != nullptr) {
            special_sheet_set_aside(kit, *maker.excludes);
            // A sheet shown again keeps no mark: what it cannot stand beside goes as before.
            if (maker.excludes->there(surface(n))) maker.excludes->drop(n);
        }
        int rc = maker.make != nullptr ? maker.make(n, maker.kind, maker.size) : 0;
        if (rc == 0 && maker.make != nullptr) rc = lens_setup_or_error();
        if (rc != 0 || maker.make == nullptr) {
            sheet_release_copy(kit, 0);
            special_sheet_unmark(kit);
            return rc != 0 ? rc : set_error_msg(kMsgSpecialSheetNeedsData, n);
        }
    }
    if (!maker.there(n)) {
        sheet_release_copy(kit, 0);
        special_sheet_unmark(kit);
        return set_error_msg(kMsgSpecialSheetNeedsData, n);
    }
    special_sheet_offered(kit);
    return push_command_level(handler, rows(), 0);
}

void special_sheet_inactive_mark() {
    text_hotspot(kInactiveMark, 0);
}

void special_sheet_yes_no(bool on) {
    text_printf(" %s ", on ? "Yes" : " No");
}

void install_special_sheets() {
    set_handler(kSlotOpenSpecialSheet, cmd_open_special_sheet);
    lens_command_hooks().lens_to_save = lens_to_save_past_sheets;
    set_argument_check(kCmdSpecialDataSheet, 0, sheet_surface_answer_refusal, nullptr);
}
