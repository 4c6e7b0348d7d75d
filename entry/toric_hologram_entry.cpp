/*
 * Enters per-surface data for toric surfaces and holograms. cmd_toric_curvature and
 * cmd_hologram_data take a LensBefore snapshot, run the command on the current surface, and pass
 * its result to toric_hologram_entry_finish. That function marks the surface changed and, unless
 * entry is deferred, runs the set-up that undoes the change on failure. A hologram record is
 * allocated on the first hologram command for a surface and is freed only by the delete command,
 * which skips the set-up.
 */
#include "entry/toric_hologram_entry.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "entry/entry_frame.h"
#include "lens/lens_data.h"
#include "lens/lens_echo.h"
#include "lens/lens_reset.h"
#include "lens/surface_setters.h"
#include "numeric/constants.h"
#include "numeric/memory.h"
#include "runtime/arg_cells.h"
#include "runtime/dispatch.h"
#include "runtime/messages.h"

int enter_toric_curvature(int n, double x_curvature) {
    const SurfaceRecord& s = surface(n);
    // The refusal applies only when the curvature is fixed and the surface is neither an element
    // nor an element group. Otherwise set_toric_curvature decides.
    if (s.curvature_kind == kCurvatureFixed && s.group_kind != kGroupElement &&
        s.group_kind != kGroupElementGroup) {
        return set_error_msg(kMsgGroupCurvature, n);
    }
    return set_toric_curvature(n, x_curvature);
}

namespace {

int toric_hologram_entry_finish(const LensBefore& before, int rc, int n) {
    // A failed entry returns its code without marking the surface.
    if (rc != 0) return rc;
    mark_surface_changed(n);
    if (entry_deferred()) return 0;
    return entry_lens_setup_or_undo(before);
}

int toric(int command, int n) {
    // Deletion ignores any argument and echoes only the command.
    if (command == kCmdToricDelete) {
        remove_toric(n);
        print_message_text("%s\n", command);
        return 0;
    }
    const ArgCell* a = arg_cell(0);
    // Only a double cell is accepted; an int cell is refused as left out.
    if (a == nullptr || a->type != kArgDouble) return set_error_msg(kMsgValueLeftOut);
    const double d = a->value.d;
    double c = d;
    // A radius becomes a curvature, and a magnitude at most kTiny gives 0. For example, radius 50
    // gives 0.02. The echo shows the radius as typed.
    if (command == kCmdToricRadius) c = std::fabs(d) <= kTiny ? 0.0 : 1.0 / d;
    if (const int rc = enter_toric_curvature(n, c); rc != 0) return rc;
    print_message_and_number("%s ", command, d);
    return 0;
}

int hologram(int command, int n) {
    SurfaceRecord& s = surface(n);
    if (n < 1) return set_error_msg(kMsgNoObjectSurfaceEntry);
    // A construction point's flag is held in a byte: a number beyond it is refused before the
    // record is made, instead of being cut to another flag.
    if ((command == kCmdHologramFirstVirtual || command == kCmdHologramSecondVirtual) &&
        (arg_int(0) < std::numeric_limits<std::int8_t>::min() ||
         arg_int(0) > std::numeric_limits<std::int8_t>::max())) {
        return set_error_msg(kMsgHologramPointFlagRange, arg_int(0));
    }
    // The first hologram command on a surface creates the record and resets it before any field is
    // written.
    if (s.hologram == nullptr) {
        s.hologram = alloc_array_of<HologramRecord>(1);
        if (s.hologram == nullptr) return set_error_msg(kMsgNoSpecialDataMemory);
        reset_hologram_record(n);
    }
    HologramRecord& h = *s.hologram;
    const ArgCell* a = arg_cell(0);
    const bool is_double = a != nullptr && a->type == kArgDouble;
    const bool is_int = a != nullptr && a->type == kArgInt;
    // Commands up to kCmdHologramOrder take an integer and the rest take a double. A cell of the
    // other type leaves the record as it was but is still echoed.
    if (command <= kCmdHologramOrder) {
        const int v = arg_int(0);
        if (is_int) {
            if (command == kCmdHologramOrder) {
                h.order = v;
            } else {
                (command == kCmdHologramFirstVirtual ? h.first_point_virtual
                                                     : h.second_point_virtual) =
                    static_cast<std::int8_t>(v);
            }
        }
        print_message_and_integer("%s ", command, v);
        return 0;
    }
    const double v = arg_double(0);
    if (is_double) {
        if (command == kCmdHologramWavelength) {
            h.wavelength = v;
        } else {
            // k counts from kCmdHologramX1: 0..2 fill first_point and 3..5 fill second_point. For
            // example, k = 4 writes second_point[1].
            const int k = command - kCmdHologramX1;
            (k < 3 ? h.first_point[k] : h.second_point[k - 3]) = v;
        }
    }
    print_message_and_number("%s ", command, v);
    return 0;
}

}  // namespace

int cmd_toric_curvature() {
    const int n = current_surface();
    const LensBefore before;
    return toric_hologram_entry_finish(before, toric(current_command(), n), n);
}

int cmd_hologram_data() {
    const int n = current_surface();
    const int command = current_command();
    const LensBefore before;
    if (command == kCmdHologramDelete) {
        if (n < 1) return set_error_msg(kMsgNoObjectSurfaceEntry);
        SurfaceRecord& s = surface(n);
        // A surface without a record only gets a message box and returns success.
        if (s.hologram == nullptr) {
            msg_box(kMsgNoHologramToDelete);
            return 0;
        }
        // The pointer is cleared so that the next hologram command allocates a fresh record.
        // Deletion marks the surface but runs no set-up.
        mem_free(s.hologram);
        s.hologram = nullptr;
        print_message_text("%s\n", command);
        mark_surface_changed(n);
        return 0;
    }
    return toric_hologram_entry_finish(before, hologram(command, n), n);
}
