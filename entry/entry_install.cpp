#include "entry/entry_install.h"

#include <cstdint>
#include <cstring>

#include "entry/entry_frame.h"
#include "entry/general_data.h"
#include "entry/grin_prepare.h"
#include "entry/lens_block.h"
#include "entry/pickups_solves.h"
#include "entry/setup_cause.h"
#include "entry/special_data_install.h"
#include "entry/surface_data.h"
#include "entry/surface_records.h"
#include "entry/system_options.h"
#include "entry/wavelength_commands.h"
#include "kpl/kpl_sysvars.h"
#include "lens/lens_data.h"
#include "lens/lens_items.h"
#include "runtime/dispatch.h"
#include "runtime/dispatch_slots.h"
#include "runtime/lens_command_hooks.h"

namespace {

// Whether an item is lens data the set-up reads: not a scratch array, a tolerance, a drawing's
// ray set or a per-lens record of conditions.
bool item_sets_up(int item) {
    if (item >= kItemArray1 && item <= kItemArray6) return false;
    if (tolerance_value_of_item(item) >= 0) return false;
    switch (item) {
#define ITEM_LENS_RECORD(number, name, ...) case name:
#define ITEM_RAY_SET(number, name, ...) case name:
#include "lens/lens_item_list.h"
#undef ITEM_LENS_RECORD
#undef ITEM_RAY_SET
        return false;
        default:
            return true;
    }
}

// A lens item stored through the command language is followed up as its command follows up the
// value: the lens file's lines give back what the command leaves.
void lens_item_follow_up(int item, int i, int) {
    if (item == kItemWavelength || item == kItemWavelengthCount) {
        wavelengths_entered();
    } else if (item >= kItemGrinNr1 && item <= kItemGrinNz4) {
        // A gradient's coefficient given at one wavelength is completed at the others, as a
        // lens block's END and the file's reading complete it.
        prepare_grin_record(i);
    }
}

// What the surface-data commands change on a surface besides the value itself: the kinds and
// sources of its solves and pickups. An item entered as its command enters it is put back by
// these when the lens cannot be set up with it.
struct SurfaceEntryValues {
    double curvature = 0.0;
    double x_curvature = 0.0;
    double conic = 0.0;
    double curvature_solve_value = 0.0;
    double thickness = 0.0;
    double thickness_solve_value = 0.0;
    double thickness_solve_value2 = 0.0;
    double aperture_radius = 0.0;
    std::int16_t curvature_source = 0;
    std::int16_t thickness_source = 0;
    std::int16_t thickness_source2 = 0;
    std::int16_t aperture_source = 0;
    std::uint8_t curvature_kind = 0;
    std::uint8_t toric = 0;
    std::uint8_t thickness_kind = 0;
    std::uint8_t aperture_kind = 0;
    std::uint8_t aperture_check = 0;
    std::uint8_t plain_mark = 0;

    static SurfaceEntryValues of(const SurfaceRecord& s) {
        return {s.curvature,
                s.x_curvature,
                s.conic,
                s.curvature_solve_value,
                s.thickness,
                s.thickness_solve_value,
                s.thickness_solve_value2,
                s.aperture_radius,
                s.curvature_source,
                s.thickness_source,
                s.thickness_source2,
                s.aperture_source,
                s.curvature_kind,
                s.toric,
                s.thickness_kind,
                s.aperture_kind,
                s.aperture_check,
                s.plain_mark};
    }
    void put_into(SurfaceRecord& s) const {
        s.curvature = curvature;
        s.x_curvature = x_curvature;
        s.conic = conic;
        s.curvature_solve_value = curvature_solve_value;
        s.thickness = thickness;
        s.thickness_solve_value = thickness_solve_value;
        s.thickness_solve_value2 = thickness_solve_value2;
        s.aperture_radius = aperture_radius;
        s.curvature_source = curvature_source;
        s.thickness_source = thickness_source;
        s.thickness_source2 = thickness_source2;
        s.aperture_source = aperture_source;
        s.curvature_kind = curvature_kind;
        s.toric = toric;
        s.thickness_kind = thickness_kind;
        s.aperture_kind = aperture_kind;
        s.aperture_check = aperture_check;
        s.plain_mark = plain_mark;
    }
};

// The value an item of a surface-data command was given, read from the element it was stored
// into; false for any other item or surface.
bool surface_entry_value(int item, int i, const LensItemUndo& undo, double* value) {
    const LensData& l = lens_data();
    if (i < 0 || i > l.image_surface || i > surface_limit() || undo.address == nullptr ||
        undo.size != static_cast<int>(sizeof(double))) {
        return false;
    }
    if (item != kItemCurvature && item != kItemThickness && item != kItemApertureRadius &&
        item != kItemConic && item != kItemXCurvature) {
        return false;
    }
    std::memcpy(value, undo.after, sizeof(double));
    return true;
}

// After the follow-up, the lens is set up with the item as after the typed line; the item is
// refused and put back when it cannot be. A value a surface-data command sets goes through that
// command's code first, so that the item does what its typed line does at that surface.
int lens_item_set_up_or_refuse(int item, int i, int, const LensItemUndo& undo) {
    double value = 0.0;
    const bool surface_value = surface_entry_value(item, i, undo, &value);
    SurfaceEntryValues before;
    SurfaceEntryValues after;
    if (surface_value) {
        undo.put_back(true);
        before = SurfaceEntryValues::of(surface(i));
        bool entered = false;
        if (const int rc = enter_surface_item(item, i, value, &entered); rc != 0) {
            before.put_into(surface(i));
            return rc;
        }
        after = SurfaceEntryValues::of(surface(i));
    }
    // A lens being entered (a block, a file) is set up at its end.
    if (!item_sets_up(item) || entry_deferred() || lens_flags().reading_lens_file != 0) return 0;
    return entry_setup_or_put_back(
        [&] {
            if (surface_value) {
                before.put_into(surface(i));
            } else {
                undo.put_back(true);
            }
            return true;
        },
        [&] {
            if (surface_value) {
                after.put_into(surface(i));
            } else {
                undo.put_back(false);
            }
        });
}

int lens_command_begins(int) {
    // A block's lines change the lens without setting it up until its END: what is traced
    // meanwhile describes no lens, and a tool opened in the block must not keep it as the
    // user's (to give it back after the END's set-up).
    if (block_line()) lens_flags().awaiting_setup = 1;
    return lens_data().current_surface;
}

}  // namespace

void install_entry_handlers() {
    lens_command_hooks().begins = lens_command_begins;
    lens_command_hooks().refused = lens_command_refused;
    lens_command_hooks().line_refused = whole_surface_line_refused;
    lens_command_hooks().item_stored = lens_item_set_up_or_refuse;
    lens_command_hooks().lines_begin = begin_lens_read_anew;
    lens_command_hooks().ended = setup_cause_line_ended;
    lens_command_hooks().setup_failed = say_setup_cause_line;
    lens_command_hooks().end_open_block = end_open_block_before_saving;
    set_lens_item_follow_up(lens_item_follow_up);
    set_handler(kSlotLensNew, cmd_lens_new);
    set_handler(kSlotNextSurface, cmd_next_surface);
    set_handler(kSlotLensEntryEnd, cmd_lens_end);
    set_handler(kSlotSurfaceData, cmd_surface_data);
    set_handler(kSlotPickup, cmd_pickup);
    set_handler(kSlotSurfaceSolves, cmd_surface_solves);
    set_handler(kSlotWavelengths, cmd_wavelengths);
    set_handler(kSlotGeneralData, cmd_general_data);
    install_general_data_checks();
    install_surface_data_checks();
    set_handler(kSlotSystemOptions, cmd_system_options);
    install_special_data_handlers();
    install_listing_handlers();
    update_output_flags().during_update = 0;
    update_output_flags().after_update = 1;
    kpl_bind_sysvar(kSysVarOutputDuringUpdate, &update_output_flags().during_update, 3, 0, 0);
    kpl_bind_sysvar(kSysVarOutputAfterUpdate, &update_output_flags().after_update, 3, 0, 0);
}
