// The special data of a surface edited in small sheets, one per kind of data. The surface
// sheet's special-data button asks which (the choice list of handler slot 58) and runs
// "SPECIALSPR" with the answer; the handler makes sure the surface carries the record the sheet
// edits and pushes the sheet's level. The steps every special-data sheet shares are here too.
#pragma once

#include <type_traits>
#include <vector>

#include "lens/lens_data.h"
#include "runtime/command_levels.h"
#include "ui/sheet_kit.h"

// The kinds of sheet (the value a choice list entry carries is one more).
enum SpecialSheetChoice : int {
    kSpecialSurfaceNote = 0,
    kSpecialSurfaceOptions = 2,
    kSpecialElementDrawing = 5,
    kSpecialCoordinates = 6,
    kSpecialPerfectLens = 7,
    kSpecialConicToric = 9,
    kSpecialStandardAsphere = 10,
    kSpecialFirstAsphere = 11,  // to 22: an asphere of the kind each stands for
    kSpecialLastAsphere = 22,
    kSpecialSplineProfile = 23,
    kSpecialGrating = 25,
    kSpecialHologram = 26,
    kSpecialFirstDiffractive = 27,  // to 33: a diffractive or Zernike phase surface
    kSpecialLastDiffractive = 33,
    kSpecialFirstGrin = 35,  // to 46: a gradient-index medium of the kind each stands for
    kSpecialLastGrin = 46,
};

// Sheet sizes (rows) by kind.
inline constexpr int kSurfaceNoteRows = 4;
inline constexpr int kSurfaceOptionsRows = 9;
inline constexpr int kCoordinatesRows = 13;
inline constexpr int kPerfectLensRows = 6;
inline constexpr int kConicToricRows = 7;
inline constexpr int kStandardAsphereRows = 10;
inline constexpr int kGratingRows = 4;

// Handler kSlotOpenSpecialSheet: the argument is the choice list's value (the kind + 1), asked for
// when it is missing; special_data_sheet asks the surface first, offering the current one. 0,
// -250 for a choice that is no integer, a refused question's code, -9998 with its text for a
// choice that names no sheet, a surface the lens lacks or a sheet that cannot make the record it
// edits, the failure of a record's creation or of a set-up (-9998 with its text), or -9998 for
// the element drawing when no drawing code is installed. Cancel on a replacement question opens
// nothing and says nothing.
int cmd_open_special_sheet();

// The integer behind a cell: 588 the return surface, 625 and 633 the diffraction order, 636 the
// hologram's order, 596 the drawing control, 627 and 630-632 the Fresnel, rod, ASI and TIR
// switches of surface index; 428 the global-coordinate surface. 0 for anything else.
int get_lens_int_value(int item, int index);

// The shared steps of the special-data sheets.
//
// Opening: the changed flag is whether the record was there before (not when the sheet comes
// back from a level above it, whose copy it kept), then the revert copy. False when the sheet,
// shown again, finds its record deleted with its surface: it is left, said so, and the opening
// makes nothing.
bool special_sheet_begin(SheetKit& kit, bool had_record);
// A sheet shown again when a level above it closes finds its record where the lines run there
// moved it (surfaces inserted or deleted ahead of it), and that surface is made current again, as
// the sheet shows and edits it: a line typed next edits the record, never another surface's. A
// record deleted meanwhile leaves the sheet on the current surface: the surface it was on is
// returned then (-1 otherwise).
int special_sheet_find_record(SheetKit& kit);
// The step of special_sheet_begin for a sheet that is shown again: its record found
// (special_sheet_find_record), or the sheet left and said when the record went with its surface
// (false then). A sheet shown for the first time is where it opened: true.
bool special_sheet_shown_again(SheetKit& kit);
// A sheet of no record of its own (the conic, the note, the options, the grating) edits the
// fields of the surface it opened on: shown again after the lines run above it inserted or
// deleted surfaces, that surface is made current again where they put it, said as a record
// sheet's is; gone, the sheet is left and said (false then).
bool special_sheet_follow_surface(SheetKit& kit);
// The lens the sheet was opened on has been replaced by another (the sheet is about to be left
// and touches nothing of the new lens).
bool special_sheet_lens_gone();
// The record a special-data sheet edits, as the one rule of leaving sees it: whether a surface
// carries it, its values (a kind's number, switches and numbers alike, in a fixed order; trailing
// zeros count as absent, so that a record grown or changed in kind and typed back reads the same),
// and how it is dropped from surface n.
// A kind an opening may replace also says how its record is taken off a surface whole (null when
// the surface has none), put back on a surface that has none, and freed once taken off.
struct SpecialRecordKind {
    bool (*there)(const SurfaceRecord& s);
    void (*values)(const SurfaceRecord& s, std::vector<double>& out);
    void (*drop)(int n);
    void* (*take)(SurfaceRecord& s) = nullptr;
    void (*put)(SurfaceRecord& s, void* record) = nullptr;
    void (*release)(void* record) = nullptr;
    // The record as an opening made it on the surface holds nothing optical (no terms, no shifts,
    // no phase): the surface traces as it did without it, the diffraction order that comes with a
    // phase of none too. Null: not known to.
    bool (*traces_alike_as_made)(const SurfaceRecord& s) = nullptr;
    // The record itself (its address), by which a sheet finds it again after a line moved the
    // surfaces (null: not known to, the record is taken to stay where it was).
    const void* (*held)(const SurfaceRecord& s) = nullptr;
};
// held of a SpecialRecordKind for a record one pointer of the surface holds.
template <auto Member>
const void* special_record_held(const SurfaceRecord& s) {
    return s.*Member;
}
// take and put of a SpecialRecordKind for a record one pointer of the surface holds.
template <auto Member>
void* special_record_take(SurfaceRecord& s) {
    void* record = s.*Member;
    s.*Member = nullptr;
    return record;
}
template <auto Member>
void special_record_put(SurfaceRecord& s, void* record) {
    s.*Member = static_cast<std::remove_reference_t<decltype(s.*Member)>>(record);
    lens_flags().bounds_stale = 1;
}
// An opening on the current surface marks what it finds before it makes anything (call after
// special_sheet_begin, ahead of the making), then what it offers once the record is made and set
// up (special_sheet_offered). A sheet shown again when a level above it closes marks nothing.
void special_sheet_mark(SheetKit& kit, const SpecialRecordKind& kind);
// A record the opening is about to replace or exclude (of the sheet's own kind or another) is
// taken off the marked surface and kept aside while the sheet is open: the record the opening
// makes in its place, dropped on leaving, gives it back; a value of the new one typed frees it.
// Call between special_sheet_mark and the making. Nothing is kept for a kind without take.
void special_sheet_set_aside(SheetKit& kit, const SpecialRecordKind& kind);
// An opening that fails after its mark gives back what it set aside and forgets the mark.
void special_sheet_unmark(SheetKit& kit);
void special_sheet_offered(SheetKit& kit);
// Level end: a record the opening made whose values are all as the opening made it (none typed,
// or each typed back, on any path: a cell, a button or a typed line) is dropped, the records it
// replaced come back, and the surface gets back what the opening changed of it (the radius a
// perfect lens or a cone puts aside, a conic, a curvature pickup, a diffraction order) where the
// sheet left that as the opening made it; the same fields come back when the opening found its
// record and kept it, untouched; then the set-up. Nothing of that for a level above (end mode 1) or
// a lens that replaced the sheet's. Then the revert copy's handling, which gives back the lens the
// sheet was opened on when the sheet was left as it was opened (sheet_as_opened), OK too. 0 or a
// failure.
int special_sheet_end(SheetKit& kit, int end_mode);
// The text of a number cell for event 3.
void special_sheet_number_text(GridEvent& event, double value);
// A delete button or a typed line that left no record: the set-up runs and the level ends.
int special_sheet_record_gone();
// A line typed into a special-data sheet: its failure is returned, and nothing more is done
// when the line replaced the lens. When there (null for a sheet
// whose surface always has what it shows) finds that the surface the line was typed at lost the
// sheet's record, the level ends as after a delete button; else the set-up runs and the sheet is
// written again.
int special_sheet_typed(SheetKit& kit, const GridEvent& event, bool (*there)(int n));
// Runs a line typed into a record sheet. The sheet's record is found again wherever the line
// moved it (surfaces inserted or deleted ahead of it, a reversal). When the line made another
// surface current than the one that now holds the record, the sheet is left as by its user (a
// record it made and nobody filled goes, from where it now is) and a message says so. False when
// the caller has nothing more to do: the line failed (rc), replaced the lens, pushed a level, or
// the sheet was left.
bool special_sheet_run_line(SheetKit& kit, const GridEvent& event, int& rc);
// The surface the sheet's record is at: the current one, unless a typed line has just moved it.
int special_sheet_surface(const SheetKit& kit);

// A special-data sheet's entries with what every one of them answers alike: an event it has no
// entry for changes nothing and writes nothing, and an empty typed line runs as any other.
SheetEvents special_sheet_events(SheetEvents events);

// The record of the current surface a sheet opens on.
struct SpecialRecordMaker {
    bool (*there)(int n);                    // surface n carries it
    int (*make)(int n, int kind, int size);  // null: the sheet never makes one
    int kind = 0;
    int size = 0;
    const SpecialRecordKind* record = nullptr;  // the rule of leaving's view of it
    // A record of another kind the made one cannot stand beside (the user agreed beforehand):
    // set aside with the sheet's own as the record is made.
    const SpecialRecordKind* excludes = nullptr;
};
// Opening such a sheet: the revert copy is taken, and with make_it the record is made and the
// set-up runs; the sheet then undoes its opening when left untouched (sheet_as_opened). A failure
// of either, or no record after it, lets the copy go: the failure (or 0) is returned. Else the
// level is pushed with rows() lines; the push's result.
int special_sheet_open_on(SheetKit& kit, bool make_it, const SpecialRecordMaker& maker,
                          LevelHandler handler, int (*rows)());

// An inactive mark ahead of a label.
void special_sheet_inactive_mark();
// " Yes " or "  No " after a switch button.
void special_sheet_yes_no(bool on);

void install_special_sheets();
