/*
 * Starts a new lens under a file name, after checking everything that could refuse the request.
 * new_lens_from_request first settles the request's kind, then checks the surface count, the file
 * path and any perfect-lens or first-order value. Only then does it reset the lens through
 * lens_new. After the reset it sets the image surface, the title, the lens-exists flag and the
 * lens-file setting. For a perfect lens it then builds surfaces 1 and 2 as an element group from
 * the values that perfect_lens_values derived.
 */
#include "lens/new_lens_command.h"

#include <cmath>
#include <cstring>
#include <span>
#include <string>

#include "lens/lens_data.h"
#include "lens/lens_reset.h"
#include "numeric/constants.h"
#include "platform/paths.h"
#include "runtime/messages.h"
#include "runtime/number_checks.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"
#include "tables/table_names.h"

namespace {

// Used only when no aperture is given and the magnification is not treated as infinite.
constexpr double kDefaultPerfectNa = 0.05;
// A magnification whose size reaches this is treated as infinite, so no default aperture is put
// in.
constexpr double kLargeMagnification = 1e7;
constexpr char kPerfectNote[] = "PERFECT";

// The data of a perfect lens of focal length f, magnification m and object-side numerical
// aperture na: a beam radius, and for a finite magnification an object distance and height.
struct PerfectLensValues {
    double focal_length;
    double magnification;
    double beam_radius;
    bool finite_object;
    double object_distance;
    double object_height;
};

// A focal length near zero becomes 1, and a beam radius near zero becomes 1. The radius is
// |f(1-m)·na/√(1-na²m²)|, and the root is taken as 1 when its argument is below kTiny. For
// example, f=100, m=-1 and na=0.1 give root √0.99≈0.995 and radius 100·2·0.1/0.995≈20.1. The same
// case gives object distance (1+1)·100=200 and object height -2e-4.
PerfectLensValues perfect_lens_values(double f, double m, double na) {
    PerfectLensValues v{};
    if (std::fabs(f) < kTiny) f = 1.0;
    if (na < kTiny && std::fabs(m) < kLargeMagnification) na = kDefaultPerfectNa;
    double root = 1.0 - na * na * m * m;
    root = root < kTiny ? 1.0 : std::sqrt(root);
    const double radius = std::fabs(f * (1.0 - m) * na / root);
    v.focal_length = f;
    v.magnification = m;
    v.beam_radius = radius < kTiny ? 1.0 : radius;
    // A magnification of 0 or 1 gives no finite object: for m=1 the object distance (1-1/m)·f
    // would be 0.
    v.finite_object = std::fabs(m) > kTiny && std::fabs(m - 1.0) > kTiny;
    if (v.finite_object) {
        v.object_distance = (1.0 - 1.0 / m) * f;
        // The object height scales with the distance, so the object always subtends the same small
        // angle of 1e-6.
        v.object_height = -1e-6 * v.object_distance;
    }
    return v;
}

// Whether a lens holds every value of a perfect lens (its file gives them back).
bool lens_keeps(const PerfectLensValues& v) {
    return lens_keeps_value(v.focal_length) && lens_keeps_value(v.magnification) &&
           lens_keeps_value(v.beam_radius) &&
           (!v.finite_object ||
            (lens_keeps_value(v.object_distance) && lens_keeps_value(v.object_height)));
}

// Fills a freshly reset lens, so it must run after lens_new. On success the note text and the
// record become owned by surface 2. The code for memory trouble is returned before either
// surface's group fields are touched.
int make_perfect_lens(const PerfectLensValues& v) {
    LensData& l = lens_data();
    l.entrance_beam_radius = v.beam_radius;
    if (v.finite_object) {
        surface(0).thickness = v.object_distance;
        l.object_height = v.object_height;
    }
    SurfaceRecord& first = surface(1);
    SurfaceRecord& last = surface(2);
    auto* note = alloc_array_of<char>(sizeof kPerfectNote);
    auto* record = alloc_array_of<PerfectLensRecord>(1);
    if (note == nullptr || record == nullptr) {
        mem_free(note);
        mem_free(record);
        return kMsgOutOfMemory;
    }
    first.group_kind = kGroupElementGroup;
    first.group_role = kRoleFirst;
    last.group_kind = kGroupElementGroup;
    last.group_role = kRoleLast;
    // The last surface's thickness is solved to axial height 0, which places the image at the
    // paraxial focus.
    last.thickness_kind = kThicknessAxialHeight;
    last.thickness_solve_value = 0.0;
    last.thickness_solve_value2 = 0.0;
    std::memcpy(note, kPerfectNote, sizeof kPerfectNote);
    last.note = note;
    record->focal_length = v.focal_length;
    record->magnification = v.magnification;
    last.perfect_lens = record;
    first.drawing_mode = kDrawingOn;
    return 0;
}

}  // namespace

bool new_lens_path(const std::string& name, std::string& path) {
    std::string p = name;
    for (char& c : p) {
        if (c == '\\') c = '/';
    }
    const std::size_t slash = p.find_last_of('/');
    const std::string file = slash == std::string::npos ? p : p.substr(slash + 1);
    if (platform::names_no_file(p)) return false;
    // A leading slash or any colon, as in a drive letter, marks the name as already rooted, so no
    // folder is put before it.
    const bool rooted = !p.empty() && (p[0] == '/' || p.find(':') != std::string::npos);
    if (!rooted) {
        const char* folder = get_setting_text(kSetCurrentDirectory, 0);
        std::string base = folder != nullptr ? folder : "";
        for (char& c : base) {
            if (c == '\\') c = '/';
        }
        // A missing folder setting leaves base empty, and the name then stays relative as typed.
        if (!base.empty() && base.back() != '/') base += '/';
        p = base + p;
    }
    if (!platform::has_extension(file)) {
        p += get_setting_flag(kSetTavLensFileExtension) != 0 ? ".tav" : ".len";
    }
    path = p;
    return true;
}

namespace {
// The command decides the kind before the request's own kind field does. The perfect-lens command
// without the perfect kind falls back to a lens of surfaces. The value command always means the
// value kind.
int request_kind(const NewLensRequest& request) {
    int kind = request.kind;
    if (request.command == kCmdNewPerfectLens && kind != kNewLensPerfect) kind = kNewLensSurfaces;
    if (request.command == kCmdNewLensValue) kind = kNewLensValue;
    return kind;
}
}  // namespace

int refuse_new_lens_surfaces(const NewLensRequest& request) {
    if (request_kind(request) != kNewLensSurfaces) return 0;
    // The image surface follows the lens's surfaces: it must lie within the array.
    const int most = surface_limit() - 1;
    // Counts from 0 to surface_limit()-1 pass, so the image surface at count+1 is at most
    // surface_limit(). Other kinds are never refused here.
    if (request.surfaces >= 0 && request.surfaces <= most) return 0;
    return set_error_msg(kMsgNewLensSurfacesRange, most, std::to_string(request.surfaces).c_str());
}

int new_lens_from_request(const NewLensRequest& request, NewLensResult& result) {
    const int kind = request_kind(request);
    // Refused before anything is reset: the image surface must lie within the array.
    if (const int rc = refuse_new_lens_surfaces(request); rc != 0) return rc;
    int lens_surfaces = 0;
    if (kind == kNewLensSurfaces) lens_surfaces = request.surfaces;
    if (kind == kNewLensPerfect) lens_surfaces = 2;
    // This matters only for the perfect kind, which needs 3 surfaces. A surfaces request was
    // already bounded above.
    if (lens_surfaces + 1 > surface_limit()) return kMsgSurfaceLimit;

    std::string path;
    if (!new_lens_path(request.file_name, path)) {
        return set_error_msg(kMsgBadLensFileName, request.file_name.c_str());
    }
    // The lens it would make must be one a lens holds, or the current lens stays.
    const PerfectLensValues perfect = perfect_lens_values(
        request.focal_length, request.magnification, request.numerical_aperture);
    if (kind == kNewLensPerfect && !lens_keeps(perfect)) {
        return set_error_msg(kMsgPerfectLensBeyondLens, request.focal_length, request.magnification,
                             request.numerical_aperture);
    }
    if (kind == kNewLensValue) {
        if (const int rc = refuse_unkept_lens_value(request.value); rc != 0) return rc;
    }
    // Every refusal above returns before this reset, so a refused request leaves the current lens
    // as it was.
    if (int rc = lens_new(); rc != 0) return rc;
    LensData& l = lens_data();
    l.image_surface = lens_surfaces + 1;
    lens_flags().bounds_stale = 1;
    const std::string title = format_message(kMsgNewLensTitle, std::span<const FormatArg>());
    // strncpy does not terminate a text of kTitleLength or more characters, so the last byte is
    // set by hand. The title array must therefore hold kTitleLength+1 chars.
    std::strncpy(l.title, title.c_str(), kTitleLength);
    l.title[kTitleLength] = '\0';
    set_state_flag(kFlagLensExists);
    set_setting_text(kSetLensFile, path.c_str(), 0);
    result.path = path;
    result.lens_surfaces = lens_surfaces;
    // The value itself is not stored in the lens: it is handed back in the result for the caller
    // to apply to surface 1.
    if (kind == kNewLensValue) {
        l.current_surface = 1;
        result.value_kind = true;
        result.first_order_value = request.value;
        return 0;
    }
    if (kind == kNewLensPerfect) {
        return make_perfect_lens(perfect);
    }
    return 0;
}
