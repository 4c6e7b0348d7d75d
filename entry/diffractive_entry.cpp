/*
 * Handles the commands that give a surface a diffractive profile, set its coefficients or design
 * wavelength, switch a Zernike profile on or off, and delete the profile. cmd_diffractive_data is
 * the entry point: it refuses the object surface, keeps a copy of the lens, and passes the current
 * command through diffractive_entry_run_case to the handler for its kind. A handler that fails
 * leaves the set-up alone. Otherwise the surface loses its plain mark, and the lens is set up, or
 * left for the block's END. When that set-up fails, the kept copy is read back.
 */
#include "entry/diffractive_entry.h"

#include "entry/entry_frame.h"
#include "lens/lens_data.h"
#include "lens/lens_echo.h"
#include "lens/surface_setters.h"
#include "numeric/memory.h"
#include "runtime/arg_cells.h"
#include "runtime/dispatch.h"
#include "runtime/messages.h"
#include "runtime/text_output.h"
#include "tables/table_names.h"

namespace {

// True only for a cell the user gave, of exactly this type; a missing or defaulted cell counts as
// not given.
bool cell_is(int k, int type) {
    const ArgCell* c = arg_cell(k);
    return c != nullptr && c->status == kArgGiven && c->type == type;
}
bool cell_is_number(int k) {
    return cell_is(k, kArgDouble) || cell_is(k, kArgInt);
}

bool diffractive_entry_zernike_kind(int kind) {
    return kind == kDiffractiveZernike || kind == kDiffractiveZernikeXy;
}

// Argument 0 is the profile kind and argument 1 its order, which must be given as an integer,
// since a double is refused.
int diffractive_entry_choose_kind(int command, int n) {
    const int kind = arg_int(0);
    // The profiles a record is made of: the others have no coefficients a lens can hold.
    const bool allowed = command == kCmdDoeKind
                             ? kind == kDiffractiveRadial || kind == kDiffractiveRadialOdd
                             : kind == kDiffractiveZernike;
    if (!allowed) return set_error_msg(kMsgDiffractiveKindChoices, kind);
    if (!cell_is(1, kArgInt)) return set_error_msg(kMsgKindOrderArguments);
    const int order = arg_int(1);
    // Orders count coefficients: below 0 there is nothing to make.
    if (order < 0) return set_error_msg(kMsgNegativeOrder, order);
    if (const int rc = alloc_diffractive_record(n, kind, order); rc != 0) return rc;
    if (command == kCmdDoeKind) {
        if (kind == kDiffractiveRadial) text_printf("DOE DFR");
        if (kind == kDiffractiveRadialOdd) text_printf("DOE DRA");
    } else if (kind == kDiffractiveZernike) {
        text_printf("ZOE ZRR");
    }
    // Order 0 prints no number; the check on the record guards against an allocation that returned
    // 0 without attaching one.
    if (surface(n).diffractive != nullptr && order != 0) text_printf("%3d", order);
    text_newline();
    return 0;
}

// Zernike commands need a Zernike record, and polynomial commands need one whose kind is at most
// kDiffractiveLastPolynomial. Argument 0 is an integer index, and argument 1 may be an integer or
// a double.
int coefficient(int command, int n) {
    DiffractiveRecord* d = surface(n).diffractive;
    const bool zernike = command == kCmdZoeCoefficient;
    if (d == nullptr || (zernike ? !diffractive_entry_zernike_kind(d->kind)
                                 : d->kind > kDiffractiveLastPolynomial)) {
        return set_error_msg(zernike ? kMsgNoZernikeDoe : kMsgNoPolynomialDoe);
    }
    if (!cell_is(0, kArgInt) || !cell_is_number(1)) return set_error_msg(kMsgIndexValueArguments);
    const int k = arg_int(0);
    if (k < 0 || k >= d->entered_count) {
        // The message names the highest valid index: with entered_count 5, indices 0 to 4 are
        // taken, and k = 5 is refused with 4.
        return set_error_msg(kMsgCoefficientIndex, d->entered_count - 1);
    }
    const double v = arg_double(1);
    d->entered[k] = v;
    d->changed = 1;
    print_msg(zernike ? kMsgZoeCoefficientEcho : kMsgDiffractiveLabel, k);
    // One extra space pads a one-digit index so values line up with those of indices 10 and up.
    if (k < 10) text_spaces(1);
    text_number(v);
    text_newline();
    return 0;
}

int delete_record(int command, int n) {
    SurfaceRecord& s = surface(n);
    if (s.diffractive == nullptr) return set_error_msg(kMsgNoDoe);
    // Every field that belongs to the profile is cleared with it. The array bounds are flagged
    // stale, because the lens's stored sizes no longer hold.
    mem_free(s.diffractive);
    s.diffractive = nullptr;
    s.diffraction_order = 0;
    s.diffraction_word = 0;
    s.grating_companion = 0.0;
    lens_flags().bounds_stale = 1;
    print_message_text("%s\n", command);
    return 0;
}

int diffractive_entry_run_case(int command, int n) {
    // Read once before the switch; the kind commands may find it null, since they create the
    // record.
    DiffractiveRecord* d = surface(n).diffractive;
    switch (command) {
        case kCmdDoeKind:
        case kCmdZoeKind:
            return diffractive_entry_choose_kind(command, n);
        case kCmdDoeCoefficient:
        case kCmdZoeCoefficient:
            return coefficient(command, n);
        case kCmdDoeWavelength:
            if (d == nullptr) return set_error_msg(kMsgNoDoe);
            if (!cell_is_number(0)) return set_error_msg(kMsgValueLeftOut);
            d->design_wavelength = arg_double(0);
            d->changed = 1;
            print_message_and_number("%s ", command, d->design_wavelength);
            return 0;
        case kCmdDoeDelete:
        case kCmdZoeDelete:
            return delete_record(command, n);
        case kCmdZoeSwitch:
            if (d == nullptr || !diffractive_entry_zernike_kind(d->kind))
                return set_error_msg(kMsgNoZernikeDoe);
            // Any nonzero argument stores 1, so the flag holds only 0 or 1.
            d->zernike_switch = arg_int(0) != 0 ? 1 : 0;
            print_symbol_name("%s ", command);
            print_msg(d->zernike_switch != 0 ? kMsgZoeOn : kMsgZoeOff);
            return 0;
        default:
            // An unknown command changes nothing yet returns success, so the caller still marks
            // the surface and sets the lens up.
            return 0;
    }
}

}  // namespace

int cmd_diffractive_data() {
    const int n = current_surface();
    // Refused through the error buffer, so that a script sees the failure.
    if (n < 1) return set_error_msg(kMsgNoObjectSurfaceEntry);
    // Taken before any change, so a failed set-up can restore the lens exactly as it was.
    const LensBefore before;
    int rc = 0;
    {
        // Scoped so that, in update mode, output is back at its after-update value before the
        // set-up messages.
        UpdateOutputSwitch output;
        rc = diffractive_entry_run_case(current_command(), n);
    }
    if (rc != 0) return rc;
    mark_surface_changed(n);
    if (entry_deferred()) return 0;
    return entry_lens_setup_or_undo(before);
}
