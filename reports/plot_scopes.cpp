/*
 * Each scope saves a piece of program state when constructed and puts it back in its destructor,
 * so the state returns on every way out of a plot. FieldPointScope swaps the stored object point
 * for the reference ray's own object coordinates. WavelengthScope restores the wavelength and
 * re-aims only once change_to has run. LocalArguments points the global argument vector at its own
 * copies of the cells and hands the caller's vector and shapes back at the end.
 */
#include "reports/plot_scopes.h"

#include "lens/lens_data.h"
#include "runtime/state_flags.h"
#include "trace/ray_record.h"

FieldPointScope::FieldPointScope() : saved_(object_point()) {
    const RayRecord& ref = reference_ray().ray;
    ObjectPoint& p = object_point();
    p.y = ref.obj_y;
    p.z = ref.obj_z;
    p.x = ref.obj_x;
    p.selected = 0;
}

FieldPointScope::~FieldPointScope() {
    object_point() = saved_;
}

WavelengthScope::WavelengthScope() : saved_(lens_data().current_wavelength) {}

WavelengthScope::~WavelengthScope() {
    // Without a change_to call nothing was altered, so no re-aim is spent.
    if (!changed_) return;
    lens_data().current_wavelength = saved_;
    // A failure here leaves the reference ray out of date; the next analysis aims it again.
    set_object_point();
}

int WavelengthScope::change_to(int w) {
    changed_ = true;
    lens_data().current_wavelength = w;
    return set_object_point();
}

LocalArguments::LocalArguments()
    : vector_(arg_vector()), count_(arg_count()), shapes_(arg_shapes()) {
    for (int i = 0; i < count_; ++i) {
        const ArgCell* c = arg_cell(i);
        // A missing cell becomes a default ArgCell, so index i still names the same argument as in
        // the caller's vector.
        cells_.push_back(c != nullptr ? *c : ArgCell{});
    }
    // The pointers are taken only after every push_back, since a push_back may reallocate cells_
    // and move earlier cells.
    for (ArgCell& c : cells_) pointers_.push_back(&c);
    set_arg_vector(pointers_.data(), count_);
    set_arg_shapes(shapes_);
}

LocalArguments::~LocalArguments() {
    set_arg_vector(vector_, count_);
    set_arg_shapes(shapes_);
}

void LocalArguments::set_int(int i, int v) {
    // An index outside the copied cells is ignored rather than grown into.
    if (i < 0 || i >= count_) return;
    cells_[static_cast<std::size_t>(i)].type = kArgInt;
    cells_[static_cast<std::size_t>(i)].value.i = v;
}
