/*
 * Builds the program's new lens and the resets and frees it is made of. make_new_lens_records
 * first gets the records that outlive a lens (wavelength table, optimisation and spot settings,
 * drawing conditions), so a failure returns before the current lens is touched. It then drops the
 * model glasses unless the lens is the same one, frees every surface's owned blocks, and resets
 * the lens data, wavelengths, settings and every surface before making surface 0 an object at
 * infinity. lens_new adds the running program's part: the replacement count, state flags,
 * optimiser links, the lens-file setting and last the user's new-lens procedure. The element
 * drawing defaults each new lens copies live in one file-level record that the lens-layer state
 * reset empties.
 */
#include "lens/lens_reset.h"

#include <cmath>
#include <cstring>

#include "lens/glass_cache.h"
#include "lens/lens_data.h"
#include "lens/optimise_links.h"
#include "platform/state_reset.h"
#include "runtime/arg_cells.h"
#include "runtime/dispatch.h"
#include "runtime/lens_data_guard.h"
#include "runtime/menu_store.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"

namespace {

// Flags a new lens changes; their meaning belongs to the code that tests them.
constexpr int kFlagClearedByNewLens = 50;
constexpr int kFlagSetByNewLens = 59;

// Written as the lens's file version only when no lens file is being read; copy_fixed cuts it at 7
// characters.
constexpr const char kProgramFileVersion[] = "5.40";

// The user's procedure that adjusts every new lens, and the symbol numbers it must have to be
// one: symbols above this are compiled procedures.
constexpr char kNewLensProcedure[] = "opc_init";
constexpr int kHighestBuiltinSymbol = 8190;
constexpr int kNewLensProcedureRunMode = 1;

// Copied whole into each new lens; program_element_drawing_defaults hands it out by reference for
// change, and reset_lens_reset puts it back to a value-initialised record.
ElementDrawingDefaults g_program_element_defaults{};

// Runs the user's new-lens procedure quietly, with the running command's state kept around it.
// Its result is not looked at: it reports its own failures. A lens file's new lens is left as
// the program makes it: the file writes only what differs from that, and a value the procedure
// set would stand in for each value the file leaves out.
void run_new_lens_procedure() {
    if (lens_flags().reading_own_file != 0) return;
    // At or below the limit the name is no compiled procedure: nothing runs and the materials and
    // bounds flags are left as they are.
    if (lookup_symbol(kNewLensProcedure) <= kHighestBuiltinSymbol) return;
    // Output is switched off only when it was on and switched back on afterwards, so a setting
    // that was already off stays off.
    const bool output_was_on = get_setting_flag(kSetOutputOn) != 0;
    if (output_was_on) set_setting_flag(kSetOutputOn, 0);
    {
        // The scope keeps the running command's state for the duration of the block; the procedure
        // starts with the scratch argument vector set to 0, and the scope ends before the flags
        // below are set.
        const ScratchCallScope call;
        set_arg_vector(call.scratch(), 0);
        // The procedure is the user's own set-up, not part of the lens data that may have
        // started the new lens.
        const TrustedCodeScope trusted;
        run_command_string(kNewLensProcedure, kNewLensProcedureRunMode);
    }
    // Set after any run whatever the procedure did, so the materials and bounds are taken as
    // changed.
    lens_flags().materials_changed = 1;
    lens_flags().bounds_stale = 1;
    if (output_was_on) set_setting_flag(kSetOutputOn, 1);
}

// Writes length spaces and a terminator at field[length], so the field needs length + 1
// characters.
void blank_fill(char* field, int length) {
    std::memset(field, ' ', static_cast<std::size_t>(length));
    field[length] = '\0';
}

// Copies text into a fixed field of length characters, cut where it is longer.
void copy_fixed(char* field, const char* text, int length) {
    // A null text gives an empty field. The field needs length + 1 characters: "5.40" into a field
    // of 7 copies 4 characters and ends it at [4]; an 11-character text stops at 7.
    std::size_t n = text != nullptr ? std::strlen(text) : 0;
    if (n > static_cast<std::size_t>(length)) n = static_cast<std::size_t>(length);
    if (n > 0) std::memcpy(field, text, n);
    field[n] = '\0';
}

void free_decentre_like(DecentreRecord* record) {
    mem_free(record);
}

// Null is nothing to free. The inner arrays go before the record that points at them; the caller's
// pointer is not cleared.
void free_grin(GrinRecord* grin) {
    if (grin == nullptr) return;
    mem_free(grin->user_routine);
    mem_free(grin->user_values);
    if (grin->coefficients != nullptr) free_matrix_of(grin->coefficients);
    mem_free(grin);
}

void free_mesh_record(SurfaceMesh* mesh) {
    if (mesh == nullptr) return;
    mem_free(mesh->vertices);
    mem_free(mesh->faces);
    mem_free(mesh);
}

// Each row starts zeroed at wavelength 1 and drawn. Row 0 is a pupil fan from -1 to 1 with 3 rays,
// and the last row is a single ray at full field. With 3 rows the middle row sits at 0.7 field;
// with 2 rows (an old file) only the full-field row follows row 0. row_capacity must be 2 or 3.
void fill_ray_sets(DrawingConditions& dc) {
    for (int r = 0; r < dc.row_capacity; ++r) {
        DrawingRaySet& row = dc.rows[r];
        row = {};
        row.wavelength = 1;
        row.drawn = 1;
    }
    DrawingRaySet& first = dc.rows[0];
    first.pupil_min = -1.0;
    first.pupil_max = 1.0;
    first.ray_count = 3;
    if (dc.row_capacity == 2) {
        dc.rows[1].field_fraction = 1.0;
        dc.rows[1].ray_count = 1;
    } else {
        dc.rows[1].field_fraction = 0.7;
        dc.rows[2].field_fraction = 1.0;
        dc.rows[2].ray_count = 1;
    }
}

}  // namespace

// The pointer is cleared after freeing, so a second call frees nothing.
void free_surface_grin(int n) {
    free_grin(surface(n).grin);
    surface(n).grin = nullptr;
}

void free_spline(SplineRecord* spline) {
    if (spline == nullptr) return;
    mem_free(spline->radius);
    mem_free(spline->slope);
    mem_free(spline->curvature_profile);
    mem_free(spline->sag_profile);
    mem_free(spline);
}

void free_surface_spline(int n) {
    free_spline(surface(n).spline);
    surface(n).spline = nullptr;
}

ElementDrawingDefaults& program_element_drawing_defaults() {
    return g_program_element_defaults;
}

// The pointers are left as they were: reset_surface, which clears them without freeing, must
// follow before this surface is freed again, or its blocks would be freed twice.
void free_surface_special_data(int n) {
    SurfaceRecord& s = surface(n);
    const SurfaceRecordFreers& freers = surface_record_freers();
    mem_free(s.note);
    mem_free(s.unused_note_record);
    mem_free(s.medium_work[kOwnedMediumWork]);
    mem_free(s.special_apertures);
    mem_free(s.asphere);
    mem_free(s.diffractive);
    mem_free(s.hologram);
    free_decentre_like(s.decentre);
    mem_free(s.head_counted_trace_record);
    // Tolerance and element-drawing records go through the installed freer when there is one, else
    // a plain free of the record.
    if (s.tolerances != nullptr) {
        if (freers.free_tolerances != nullptr) {
            freers.free_tolerances(s.tolerances);
        } else {
            mem_free(s.tolerances);
        }
    }
    free_decentre_like(s.return_coordinates);
    free_decentre_like(s.return_coordinates2);
    free_decentre_like(s.decentre_reference);
    mem_free(s.group);
    mem_free(s.perfect_lens);
    free_grin(s.grin);
    if (s.element_drawing != nullptr) {
        if (freers.free_element_drawing != nullptr) {
            freers.free_element_drawing(s.element_drawing);
        } else {
            mem_free(s.element_drawing);
        }
    }
    free_spline(s.spline);
    free_mesh_record(s.mesh);
    // The values array is freed before the record that holds its pointer.
    if (s.range_record != nullptr) {
        mem_free(s.range_record->values);
        mem_free(s.range_record);
    }
    mem_free(s.word3_counted_trace_record);
    // All three trailing records belong to the surface; none may outlive it.
    for (void* extra : s.unsupported_records) mem_free(extra);
}

void free_lens_special_data() {
    // Runs over surfaces 0 to surface_limit inclusive; without a surface array there is nothing to
    // free.
    if (surface_array() == nullptr) return;
    for (int n = 0; n <= surface_limit(); ++n) free_surface_special_data(n);
}

void reset_surface(int n) {
    SurfaceRecord& s = surface(n);
    // Surface 0 gets a zero expansion coefficient and every other surface the air value. The
    // medium name is space-filled first and "AIR" written over its start, so the rest of the field
    // stays blank.
    s.shape = kShapePlane;
    s.group_kind = kGroupNone;
    s.group_role = 0;
    blank_fill(s.group_label, kGroupLabelLength);
    blank_fill(s.medium_name, kMediumNameLength);
    std::memcpy(s.medium_name, "AIR", 3);
    s.medium_reset_mark = 1;
    s.medium_kind = kMediumAir;
    s.medium_kind_backward = 0;
    s.medium_source = 0;
    s.medium_tce = n == 0 ? 0.0 : kAirTce;
    s.curvature_kind = kCurvaturePlain;
    s.toric = 0;
    s.curvature_source = 0;
    s.curvature = s.conic = s.x_curvature = s.x_conic = s.curvature_solve_value = 0.0;
    s.grating_spacing = s.grating_companion = s.fresnel_curvature = s.fresnel_conic = 0.0;
    s.thickness_kind = kThicknessPlain;
    s.thickness_source = s.thickness_source2 = 0;
    s.thickness = s.thickness_solve_value = s.thickness_solve_value2 = 0.0;
    s.special_aperture_count = 0;
    s.aperture_source = 0;
    s.aperture_kind = kApertureComputed;
    s.aperture_check = 0;
    s.aperture_radius = 0.0;
    s.diffraction_order = s.diffraction_word = 0;
    s.vertex_position = 0.0;
    s.axial_ray_height = s.axial_ray_slope = s.chief_ray_height = s.chief_ray_slope = 0.0;
    s.fresnel = s.alternate_intersection = s.tir_only = s.rod = s.drawing_mode = 0;
    // Every group port byte but the kept one is cleared.
    for (int b = 0; b < kGroupPortBytes; ++b) {
        if (b != kGroupPortKeptByte) s.group_port_flags[b] = 0;
    }
    s.range_mark = 0;
    s.group_extra = 0;
    s.bend = 0;
    s.skip_to = 0;
    s.start_curvature = s.start_conic = s.asphere_term = s.extra_curvature = 0.0;
    s.start_pair = s.extra_curvature_flag = s.second_tilt = s.return_kind = s.edge = 0;
    s.element_member = s.element_number = s.reversing = s.no_edge = s.side = s.drawing_break = 0;
    clear_surface_pointers(n);
}

// A shallow copy: both records then point at the same blocks, so only one of them may free them.
void copy_surface(int source, int destination) {
    std::memcpy(&surface(destination), &surface(source), sizeof(SurfaceRecord));
}

void reset_lens_data() {
    LensData& l = lens_data();
    l.units = 1.0;
    l.object_height = -1e14;
    l.field_angle = kLeastNonZero;
    l.temperature = 20.0;
    l.pressure = 1.0;
    l.entrance_beam_radius = 1.0;
    l.object_na = 0.05;
    l.entrance_pupil_position = 0.0;
    l.x_axial_start_height = l.axial_start_height = 1.0;
    l.x_chief_start_height = l.chief_start_height = 0.0;
    l.entrance_pupil_radius = l.exit_pupil_radius = l.exit_pupil_position = 0.0;
    l.test_wavelength = 0.54607;
    l.sasd = 0.0;
    l.xaba = 90.0;
    l.image_surface = 2;
    l.aperture_stop = 1;
    l.reference_surface = 1;
    l.cbk = 0;
    l.fan_rays = 21;
    l.wavelength_count = 3;
    l.global_coordinate_surface = 1;
    l.aim_mode = kAimParaxial;
    l.tolerance_angle_units = 0;
    l.afocal_mode = l.aim_state = l.aim_extended = l.afocal = 0;
    l.plane_symmetric = l.rotationally_symmetric = 0;
    l.field_is_angle = 1;
    l.aperture_is_na = 0;
    l.wrsp = 1;
    l.opdw = 1;
    l.apck = 1;
    l.epxy = l.solves_all_configurations = l.nolc = l.gprt = l.grck = 0;
    l.frames_valid = l.aim_telecentric = l.htnu = l.zrxr = 0;
    l.txyc = 1;
    l.expanded_temperature = 20.0;

    l.axial_object_radius = l.cone_reference = l.angle_scale = 0.0;
    l.reference_temperature = 20.0;
    l.entrance_pupil_semi_diameter = l.image_axial_slope = l.image_chief_slope = 0.0;
    l.cone_half_angle = 0.0;
    l.failing_surface = l.user_integer = 0;
    l.paste_base[0] = l.paste_base[1] = 0;
    l.file_surface_offset = 0;
    l.aberration_mode = l.differential_trace = l.thermal_expansion = 0;
    l.wide_angle = l.angle_mode = l.plain_lens = l.cone_aperture_mode = 0;
    l.show_group_surfaces = 1;
    l.tolerance_results = 0;

    // The title is blanked, the designer taken from the designer setting, and each note
    // space-filled and then emptied at its first character; the copies start equal to title and
    // designer.
    blank_fill(l.title, kDesignerLength);
    copy_fixed(l.designer, get_setting_text(kSettingDesigner, 0), kDesignerLength);
    for (char* note : l.notes) {
        std::memset(note, ' ', kNoteLength + 1);
        note[0] = '\0';
    }
    std::memcpy(l.title_copy, l.title, sizeof l.title);
    std::memcpy(l.designer_copy, l.designer, sizeof l.designer);
}

// The table is allocated only when missing, so -353 is possible only on a first call.
int reset_wavelength_table() {
    LensData& l = lens_data();
    const int capacity = max_wavelengths();
    if (l.wavelengths == nullptr) {
        l.wavelengths = alloc_array_of<WavelengthEntry>(static_cast<std::size_t>(capacity));
        if (l.wavelengths == nullptr) return kMsgNoSpecialDataMemory;
    }
    // The first default wavelength counts only in (0, kMaxDefaultWavelength], else the fallback is
    // used; its weight is 1 unless positive. Entries 1 and 2 follow until the first unusable
    // default: defaults -0.55, 0.48, 0 give 0.55 and 0.48 and a count of 2. Later weights are
    // taken as absolute values without a fallback.
    for (int i = 0; i < capacity; ++i) l.wavelengths[i] = {0.0, 0.0};
    auto usable = [](double w) { return w > 0.0 && w <= kMaxDefaultWavelength; };
    double first = std::fabs(get_setting_double(kSettingWavelengthDefaults, 0, 0));
    double weight = std::fabs(get_setting_double(kSettingWeightDefaults, 0, 0));
    l.wavelengths[0].wavelength = usable(first) ? first : kFallbackWavelength;
    l.wavelengths[0].weight = weight > 0.0 ? weight : 1.0;
    l.wavelength_count = 1;
    for (int i = 1; i < 3 && i < capacity; ++i) {
        double w = std::fabs(get_setting_double(kSettingWavelengthDefaults, i, 0));
        if (!usable(w)) break;
        l.wavelengths[i].wavelength = w;
        l.wavelengths[i].weight = std::fabs(get_setting_double(kSettingWeightDefaults, i, 0));
        l.wavelength_count = i + 1;
    }
    return 0;
}

int reset_drawing_conditions() {
    LensData& l = lens_data();
    if (l.drawing_conditions == nullptr) {
        l.drawing_conditions = alloc_array_of<DrawingConditions>(1);
        if (l.drawing_conditions == nullptr) return kMsgOutOfMemory;
    }
    DrawingConditions& dc = *l.drawing_conditions;
    // Two rows while an old lens file is read, three otherwise; rows are reallocated only when the
    // count differs.
    const int wanted = (lens_flags().reading_lens_file != 0 && lens_flags().old_file != 0) ? 2 : 3;
    if (dc.rows == nullptr || dc.row_capacity != wanted) {
        // The new rows come first, so that a failure leaves the old ones in place.
        auto* rows = alloc_array_of<DrawingRaySet>(static_cast<std::size_t>(wanted));
        if (rows == nullptr) return kMsgOutOfMemory;
        mem_free(dc.rows);
        dc.rows = rows;
        dc.row_capacity = wanted;
    }
    fill_ray_sets(dc);
    for (double& v : dc.view) v = 0.0;
    dc.view_angle1 = 30;
    dc.view_angle2 = 240;
    dc.dlap = 0;
    dc.dlri = 3;
    dc.dlsp = 4;
    dc.dlrs = 0;
    dc.row_count = wanted;
    dc.dlcv = 0;
    dc.first_surface = 0;
    dc.last_surface = 0;
    dc.dlas = 0;
    dc.dlhr = 1;
    // Clearing the old-file flag means only the first drawing reset of such a read gets two rows.
    if (wanted == 2) lens_flags().old_file = 0;
    return 0;
}

// The entry's letter follows its index (entry 0 is 'A', 1 is 'B'); the pickup letter is blank.
void init_special_aperture(int n, int entry) {
    SpecialAperture& a = surface(n).special_apertures[entry];
    a = {};
    a.shape = 1;
    a.action = 4;
    a.id_letter = static_cast<std::uint8_t>('A' + entry);
    a.pickup_id_letter = ' ';
}

void set_special_aperture_orientation(SpecialAperture& a) {
    // Shapes below the triangle are not given by points, so convex is cleared. For points (0,0),
    // (1,0), (0,1): 0 × 0 − 1 × 1 = −1, so convex is 0.
    if (a.shape < kApertureTriangle) {
        a.convex = 0;
        return;
    }
    const double turn =
        (a.y[1] - a.y[0]) * (a.x[2] - a.x[0]) - (a.y[2] - a.y[0]) * (a.x[1] - a.x[0]);
    a.convex = turn > 0.0 ? 1 : 0;
}

// Needs the hologram record and the wavelength table allocated; the record takes the first
// wavelength.
void reset_hologram_record(int n) {
    HologramRecord& h = *surface(n).hologram;
    h = {};
    h.wavelength = lens_data().wavelengths[0].wavelength;
}

void reset_spot_settings() {
    SpotSettings& s = *lens_data().spot_settings;
    s.aperture_divisions = 17.03;
    s.apodisation_width_x = 1.0;
    s.apodisation_width_y = 1.0;
    s.mtf_path_limit = 1000.0;
    s.through_focus_frequency = 25.0;
    s.polychromatic = 1;
    s.apodisation_on = s.ray_amplitudes_vary = s.fourth_flag = s.show_diffraction_limit = 0;
}

void reset_optimise_params() {
    OptimiseParams& p = *lens_data().optimise_params;
    p = {};
    p.damping = 0.001;
    p.small_damping = 1e-8;
    p.damping_reduction = 0.6158;
    p.derivative_increment = 1e-7;
    p.bound_weight = 1.0;
    p.stop_threshold = 0.01;
    p.constraint_tolerance = kDefaultConstraintTolerance;
    p.min_air_thickness = 0.1;
    p.max_air_thickness = 10000.0;
    p.min_glass_thickness = 0.5;
    p.max_glass_thickness = 100.0;
    copy_fixed(p.operand_command, "*oprds", kOptimiseTextLength);
    p.automatic_increments = 1;
}

// Each model glass is blanked, its arrays freed and the count lowered; the last named non-model
// entry after it is swapped into its place, and the dropped record's dispersion is zeroed where it
// ends up. Entries M, C1, M, C2 become C2, C1, M, blank after the first drop, then C2, C1, blank,
// blank with count 2. The loop bound is the count taken at the start.
void drop_model_glasses() {
    GlassCache& cache = glass_cache();
    if (cache.entries == nullptr) return;
    const int used = cache.count;
    for (int i = 0; i < used; ++i) {
        GlassData& entry = cache.entries[i];
        if (entry.dispersion_kind != kDispersionModelGlass) continue;
        pad_glass_name("", entry.name);
        mem_free(entry.model_wavelengths);
        mem_free(entry.model_indices);
        entry.model_wavelengths = nullptr;
        entry.model_indices = nullptr;
        --cache.count;
        int keep = -1;
        for (int j = used - 1; j > i; --j) {
            if (cache.entries[j].dispersion_kind != kDispersionModelGlass &&
                cache.entries[j].name[0] != ' ') {
                keep = j;
                break;
            }
        }
        int dropped = i;
        if (keep > i) {
            GlassData swap = cache.entries[i];
            cache.entries[i] = cache.entries[keep];
            cache.entries[keep] = swap;
            dropped = keep;
        }
        cache.entries[dropped].dispersion_kind = 0;
        cache.entries[dropped].dispersion_count = 0;
    }
}

int make_new_lens_records(bool same_lens) {
    LensData& l = lens_data();
    if (surface_array() == nullptr) return kMsgOutOfMemory;
    // The records that live from lens to lens are had first: a failure here returns before
    // anything of the current lens has been touched.
    if (l.wavelengths == nullptr) {
        l.wavelengths =
            alloc_array_of<WavelengthEntry>(static_cast<std::size_t>(max_wavelengths()));
        if (l.wavelengths == nullptr) return kMsgNoSpecialDataMemory;
    }
    if (l.optimise_params == nullptr) {
        l.optimise_params = alloc_array_of<OptimiseParams>(1);
        if (l.optimise_params == nullptr) return kMsgOutOfMemory;
    }
    if (l.spot_settings == nullptr) {
        l.spot_settings = alloc_array_of<SpotSettings>(1);
        if (l.spot_settings == nullptr) return kMsgOutOfMemory;
    }
    if (int rc = reset_drawing_conditions(); rc != 0) return rc;

    // A lens that is the same one keeps the glass cache with its model glasses.
    if (!same_lens) {
        drop_model_glasses();
        reset_glass_cache(max_wavelengths());
    }
    // Must come before reset_surface below, which clears the pointers without freeing them.
    free_lens_special_data();
    LensFlags& flags = lens_flags();
    // A lens being read from a file keeps the version the file gave.
    if (flags.reading_lens_file == 0) copy_fixed(flags.file_version, kProgramFileVersion, 7);
    reset_lens_data();
    // A lens read back from a sheet's revert copy is the same lens: the sheet keeps its beam.
    if (!same_lens) l.beam_sheet_reset = 1;
    // Its result can be ignored here: the table was had above, and only allocation fails.
    reset_wavelength_table();
    // Each spare block is freed and its pointer cleared, so none survives into the new lens.
    for (void*& spare : l.spare_blocks) {
        mem_free(spare);
        spare = nullptr;
    }
    l.element_drawing_defaults = g_program_element_defaults;
    reset_optimise_params();
    reset_spot_settings();
    // Every surface up to surface_limit becomes a plane in air; surface 0 is then made the object,
    // at infinity with a fixed aperture.
    for (int n = 0; n <= surface_limit(); ++n) reset_surface(n);
    SurfaceRecord& object = surface(0);
    object.aperture_kind = kApertureFixedValue;
    object.thickness = kInfiniteDistance;
    flags.materials_changed = 1;
    flags.bounds_stale = 1;
    l.current_wavelength = 0;
    l.current_configuration = 1;
    l.configuration_count = 1;
    l.notes_word = 0;
    l.current_surface = 0;
    l.group_start = l.group_kind_pending = l.group_pending = 0;
    l.mesh_renumber_limit = 0;
    return 0;
}

int lens_new() {
    // A revert-restored state builds the lens as the same one, keeping the model glasses and the
    // beam sheet.
    if (const int rc = make_new_lens_records(test_state_flag(kFlagRevertRestored) != 0); rc != 0) {
        return rc;
    }
    LensFlags& flags = lens_flags();
    // A lens read back from a sheet's copy is no replacement: the count and the trace results
    // flags stay.
    if (flags.reading_sheet_copy == 0) {
        ++flags.replacements;
        // Nothing has been traced through the new lens yet: the last lens's reference ray and
        // spot diagram are no answer for it, inside its LEN block (before the set-up END runs)
        // as well.
        clear_state_flag(kFlagReferenceRayCurrent);
        clear_state_flag(kFlagSpotDiagramCurrent);
    }
    clear_state_flag(kFlagClearedByNewLens);
    set_state_flag(kFlagSetByNewLens);
    optimise_new_lens();
    set_setting_text(kSettingLensFile, "", 0);
    // Runs last, so the procedure works on the fully built lens and its settings.
    run_new_lens_procedure();
    return 0;
}

namespace {
// Puts the element drawing defaults back to a value-initialised record when the lens layer's state
// is reset.
void reset_lens_reset() {
    g_program_element_defaults = ElementDrawingDefaults{};
}
const platform::StateReset lens_reset_state_reset{"lens/lens_reset", reset_lens_reset,
                                                  platform::ResetLayer::lens};
}  // namespace
