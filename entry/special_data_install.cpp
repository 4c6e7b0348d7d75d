#include "entry/special_data_install.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "entry/asphere_entry.h"
#include "entry/at_surface_entry.h"
#include "entry/decentre_entry.h"
#include "entry/diffractive_entry.h"
#include "entry/glass_entry.h"
#include "entry/grin_entry.h"
#include "entry/reverse_negate.h"
#include "entry/special_aperture_entry.h"
#include "entry/toric_hologram_entry.h"
#include "lens/glass_lookup.h"
#include "lens/surface_setters.h"
#include "runtime/arg_cells.h"
#include "runtime/command_history.h"
#include "runtime/dispatch.h"
#include "runtime/dispatch_slots.h"
#include "runtime/parameters.h"

namespace {

// The typed values of a model glass: cell c of the running command.
int medium_argument(int cell, double* value) {
    const ArgCell* a = arg_cell(cell);
    if (a == nullptr || a->status != kArgGiven) return 0;
    if (a->type == kArgDouble) {
        *value = a->value.d;
        return 1;
    }
    if (a->type == kArgInt) {
        *value = a->value.i;
        return 1;
    }
    return 2;
}

// The cell of the running command whose value the question of param stands for: the index is
// GLA's third cell, the Abbe number its fourth.
constexpr int kIndexCell = 2;
constexpr int kAbbeCell = 3;

double number_in_cell(const ArgCell& c) {
    if (c.type == kArgDouble) return c.value.d;
    if (c.type == kArgInt) return c.value.i;
    return std::numeric_limits<double>::quiet_NaN();
}

// An index the glass cannot have is refused at its question, which is asked again.
int index_answer_refusal(const ArgCell& answer, const void*) {
    return refuse_unfit_model_index(number_in_cell(answer));
}

// Whether the line typed is this one command alone: an answer joined at its end would belong
// to the last command of a line of several, or stand after a block's closing brace.
bool typed_line_is_one_command() {
    const char* line = collected_line();
    return line != nullptr && std::strpbrk(line, ";{}") == nullptr;
}

int medium_prompt(int param, double* value) {
    ArgCell cell{};
    // An answer for a value the line left out at its end joins the line the history keeps, which
    // then runs whole; one for a value left out before others given would join it elsewhere.
    const int asked = param == kPromptModelIndex ? kIndexCell : kAbbeCell;
    bool given_after = false;
    for (int k = asked + 1; k < arg_count(); ++k) {
        const ArgCell* a = arg_cell(k);
        given_after = given_after || (a != nullptr && a->status == kArgGiven);
    }
    const AnswerCheck check = asked == kIndexCell ? index_answer_refusal : nullptr;
    const int rc = !given_after && typed_line_is_one_command()
                       ? prompt_param_checked(param, nullptr, &cell, check, nullptr)
                       : prompt_param_refusing(param, &cell, check, nullptr);
    if (rc != 0) return rc;
    const double v = number_in_cell(cell);
    if (std::isnan(v)) return -9999;
    *value = v;
    return 0;
}

const MediumEntrySource kTypedMediumSource{medium_argument, medium_prompt};

}  // namespace

void install_special_data_handlers() {
    set_handler(kSlotGlassCommands, cmd_glass_commands);
    set_handler(kSlotNearestGlass, cmd_nearest_glass);
    set_handler(kSlotAsphereData, cmd_asphere_data);
    set_handler(kSlotPolynomialAsphere, cmd_polynomial_asphere);
    set_handler(kSlotDecentreTilt, cmd_decentre_tilt);
    set_handler(kSlotToricCurvature, cmd_toric_curvature);
    set_handler(kSlotHologramData, cmd_hologram_data);
    set_handler(kSlotDiffractiveData, cmd_diffractive_data);
    set_handler(kSlotSpecialAperture, cmd_special_aperture);
    set_handler(kSlotGrinData, cmd_grin_data);
    set_handler(kSlotAtSurface, cmd_at_surface);
    set_handler(kSlotAtSurfaceFirstArg, cmd_at_surface_first_arg);
    set_handler(kSlotGlassAtSurface, cmd_glass_at_surface);
    set_handler(kSlotAtSurfaceValues, cmd_at_surface_values);
    set_handler(kSlotPickupAtSurface, cmd_pickup_at_surface);
    set_handler(kSlotCurrentSurface, cmd_current_surface);
    // The surface asked for of a command run at a surface. (The surface after the value of RD,
    // CV, TH and CC, and GLA's, take the current surface when '?' marks them: never asked.)
    for (const int command : {kCmdStockLensAt, kCmdSrf, kCmdPk})
        set_argument_check(command, 0, at_surface_answer_refusal, nullptr);
    for (int command = kCmdNz1; command <= kCmdNr4; ++command)
        set_argument_check(command, 0, at_surface_answer_refusal, nullptr);
    set_argument_check(kCmdGlobalCoordinates, 0, earlier_surface_answer_refusal, nullptr);
    set_handler(kSlotReverseSurfaces, cmd_reverse_surfaces);
    set_handler(kSlotNegateSurfaceRange, cmd_negate_surface_range);
    set_medium_entry_source(&kTypedMediumSource);
}
