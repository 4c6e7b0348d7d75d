/*
 * Applies one decentre, tilt, bend or coordinate command to the current surface. cmd_decentre_tilt
 * saves the lens in a LensBefore, then passes the current command to one handler. On success it
 * marks the surface changed and, unless entry is deferred, sets the lens up again, which can undo
 * back to the saved lens. The handlers work on the surface's decentre record, its bend flag and
 * two frame records: return_coordinates for RCO and decentre_reference for GC. Both frame records
 * are made on first use. RCO and GC name their surface by one shared rule, which also checks
 * answers to GC's question.
 */
#include "entry/decentre_entry.h"

#include "entry/entry_frame.h"
#include "lens/lens_data.h"
#include "lens/lens_echo.h"
#include "lens/surface_groups.h"
#include "numeric/memory.h"
#include "runtime/arg_cells.h"
#include "runtime/dispatch.h"
#include "runtime/messages.h"
#include "runtime/state_flags.h"

namespace {

// A return whose return_kind equals this value cannot be deleted by RCD.
constexpr int kReturnIntoStoredFrame = 2;

// A frame record of its own (coordinate return, reference frame): identity, tilt mode 1.
DecentreRecord* new_frame_record() {
    // On allocation failure null is returned, and callers report kMsgNoSpecialDataMemory.
    auto* d = alloc_array_of<DecentreRecord>(1);
    if (d == nullptr) return nullptr;
    *d = {};
    d->rotation[0] = d->rotation[4] = d->rotation[8] = 1.0;
    d->tilt_mode = 1;
    return d;
}

// Whether a return changes the thickness so that the surfaces after it keep their places.
bool keeps_following_places(int cur) {
    // True only in update mode or with kFlagEntryAtSurface set, and only for surfaces before the
    // image surface.
    return (update_mode() || test_state_flag(kFlagEntryAtSurface) != 0) &&
           cur < lens_data().image_surface;
}

// A surface named as RCO and GC name it: n <= 0 counts back, a file's numbers move with the
// file's offset; 1..cur. 0 with the surface, or -9998.
int named_earlier_surface(int cur, int n, int* out) {
    // With cur 5, n -2 names surface 3 and n 0 names 5 itself. While a file is read with offset
    // 10, n 2 names 12. Results outside 1..cur are refused, and the message carries the computed
    // number.
    if (n <= 0) {
        n = cur + n;
    } else if (lens_flags().reading_lens_file != 0) {
        n += lens_data().file_surface_offset;
    }
    if (n < 1 || n > cur) return set_error_msg(kMsgReturnSurfaceOutside, n);
    *out = n;
    return 0;
}

int decentre_value(int command, int cur) {
    SurfaceRecord& s = surface(cur);
    check_decentre_pickups(false);
    // A negative tilt mode is refused on a bent surface before any record is made, so a refusal
    // adds no record.
    if (command == kCmdTiltMode && arg_int(0) < 0 && s.bend != 0) {
        return set_error_msg(kMsgBendNegativeTilt);
    }
    if (const int rc = ensure_decentre_record(cur); rc != 0)
        return set_error_msg(kMsgNoSpecialDataMemory);
    DecentreRecord& d = *s.decentre;
    if (command == kCmdTiltMode) {
        // Any negative argument stores -1; zero or a positive argument stores 1.
        d.tilt_mode = arg_int(0) < 0 ? -1 : 1;
        print_message_and_integer("%s  ", command, d.tilt_mode);
        return 0;
    }
    const double v = arg_double(0);
    // The field index relies on the six command ids from kCmdDecentreX to kCmdTiltC being
    // consecutive in the order dcx, dcy, dcz, tla, tlb, tlc.
    double* fields[6] = {&d.dcx, &d.dcy, &d.dcz, &d.tla, &d.tlb, &d.tlc};
    *fields[command - kCmdDecentreX] = v;
    print_message_and_number("%s ", command, v);
    return 0;
}

int return_coordinates(int command, int cur) {
    SurfaceRecord& s = surface(cur);
    if (s.bend != 0) return set_error_msg(kMsgReturnOnBend);
    if (cur < 1 || inside_non_sequential_group(cur)) return set_error_msg(kMsgReturnNotHere, cur);
    int n = 0;
    if (const int rc = named_earlier_surface(cur, arg_int(0), &n); rc != 0) return rc;
    if (s.return_coordinates == nullptr) {
        s.return_coordinates = new_frame_record();
        if (s.return_coordinates == nullptr) return set_error_msg(kMsgNoSpecialDataMemory);
    }
    // The thickness is set so the next surface keeps its vertex: with surface n at 10 and surface
    // cur+1 at 25, the thickness becomes 15.
    if (keeps_following_places(cur)) {
        s.thickness = surface(cur + 1).vertex_position - surface(n).vertex_position;
    }
    s.return_coordinates->pickup_source = static_cast<std::int16_t>(n);
    // A return to the surface itself prints the command alone.
    if (n == cur) {
        print_message_text("%s\n", command);
    } else {
        print_message_and_integer("%s  ", command, n);
    }
    return 0;
}

int delete_return(int command, int cur) {
    SurfaceRecord& s = surface(cur);
    if (s.return_coordinates == nullptr) return set_error_msg(kMsgNoReturnToDelete);
    if (s.return_kind == kReturnIntoStoredFrame) return set_error_msg(kMsgReturnFixed);
    mem_free(s.return_coordinates);
    s.return_coordinates = nullptr;
    // With the return gone, the thickness is measured from the surface's own vertex to the next
    // one's.
    if (keeps_following_places(cur)) {
        s.thickness = surface(cur + 1).vertex_position - s.vertex_position;
    }
    print_message_text("%s\n", command);
    return 0;
}

int bend(int command, int cur) {
    SurfaceRecord& s = surface(cur);
    if (command == kCmdBendOff) {
        // BND is refused when there is no decentre record or the bend is already off.
        if (s.decentre == nullptr || s.bend == 0) return set_error_msg(kMsgNoBend);
        s.bend = 0;
        print_message_text("%s\n", command);
        return 0;
    }
    if (cur < 1 || inside_non_sequential_group(cur)) return set_error_msg(kMsgBendNotHere, cur);
    // A bend cannot share a surface with a return or a GC frame, nor with a negative tilt mode.
    // The same negative-tilt rule is checked in decentre_value.
    if (s.return_coordinates != nullptr || s.decentre_reference != nullptr) {
        return set_error_msg(kMsgBendWithReturn);
    }
    if (s.decentre != nullptr && s.decentre->tilt_mode < 0) {
        return set_error_msg(kMsgBendNegativeTilt);
    }
    if (const int rc = ensure_decentre_record(cur); rc != 0)
        return set_error_msg(kMsgNoSpecialDataMemory);
    s.bend = 1;
    print_message_text("%s\n", command);
    return 0;
}

int delete_decentre(int command, int cur) {
    SurfaceRecord& s = surface(cur);
    if (s.decentre == nullptr) return set_error_msg(kMsgNoDecentreToDelete);
    mem_free(s.decentre);
    s.decentre = nullptr;
    // Deleting the decentre also drops its GC frame and turns the bend off; a coordinate return
    // stays.
    mem_free(s.decentre_reference);
    s.decentre_reference = nullptr;
    s.bend = 0;
    print_message_text("%s\n", command);
    return 0;
}

// GC n: the decentre is given in the frame of surface n, an earlier one. The frame belongs to
// the decentre: it makes one, as a decentre value does, and a bent surface, whose frame follows
// the bend, takes none.
int global_coordinates(int command, int cur) {
    SurfaceRecord& s = surface(cur);
    if (s.bend != 0) return set_error_msg(kMsgFrameOnBend);
    int n = 0;
    if (const int rc = named_earlier_surface(cur, arg_int(0), &n); rc != 0) return rc;
    // An n of 0 names the current surface, which cannot be its own frame.
    if (n == cur) return set_error_msg(kMsgFrameOfItself, cur);
    check_decentre_pickups(false);
    if (const int rc = ensure_decentre_record(cur); rc != 0)
        return set_error_msg(kMsgNoSpecialDataMemory);
    if (s.decentre_reference == nullptr) {
        s.decentre_reference = new_frame_record();
        if (s.decentre_reference == nullptr) return set_error_msg(kMsgNoSpecialDataMemory);
    }
    s.decentre_reference->pickup_source = static_cast<std::int16_t>(n);
    print_message_and_integer("%s  ", command, n);
    return 0;
}

int decentre_entry_run_case(int command, int cur) {
    switch (command) {
        case kCmdTiltMode:
        case kCmdDecentreX:
        case kCmdDecentreY:
        case kCmdDecentreZ:
        case kCmdTiltA:
        case kCmdTiltB:
        case kCmdTiltC:
            return decentre_value(command, cur);
        case kCmdReturnCoordinates:
            return return_coordinates(command, cur);
        case kCmdReturnDelete:
            return delete_return(command, cur);
        case kCmdBendOn:
        case kCmdBendOff:
            return bend(command, cur);
        case kCmdDecentreDelete:
            return delete_decentre(command, cur);
        case kCmdGlobalCoordinates:
            return global_coordinates(command, cur);
        // Commands not listed here succeed and change nothing.
        default:
            return 0;
    }
}

}  // namespace

// Only the check is kept: the surface found is thrown away, and a nonzero result refuses the
// answer.
int earlier_surface_answer_refusal(const ArgCell& answer, const void*) {
    int n = 0;
    return named_earlier_surface(current_surface(), int_in_cell(answer), &n);
}

int cmd_decentre_tilt() {
    const int cur = current_surface();
    const LensBefore before;
    // A refused command returns before the surface is marked changed or the lens is set up.
    if (const int rc = decentre_entry_run_case(current_command(), cur); rc != 0) return rc;
    mark_surface_changed(cur);
    if (entry_deferred()) return 0;
    // The lens setup can fall back to the lens saved in before when it fails.
    return entry_lens_setup_or_undo(before);
}
