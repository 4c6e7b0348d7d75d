/*
 * Inserts and deletes lens surfaces by moving surface records up or down one slot. Before records
 * move, it renumbers every stored surface reference so each keeps naming the same surface:
 * pickups, frame records, mesh vertex offsets, skip targets, group member offsets, and the stop,
 * reference, global-coordinate and drawing surfaces. A deletion also ends pickups of the removed
 * surface, frees frame and diffractive records that named it, and clears the range marks it held.
 * Each completed move goes into a bounded log that surface_after_moves replays to map an older
 * surface number to its present one. The rest tracks the current surface and the group being built
 * around it.
 */
#include "lens/surface_insert_delete.h"

#include <cctype>
#include <cstdio>
#include <deque>
#include <utility>

#include "lens/lens_data.h"
#include "lens/lens_reset.h"
#include "lens/optimise_links.h"
#include "lens/surface_groups.h"
#include "lens/surface_pickups.h"
#include "platform/state_reset.h"
#include "runtime/messages.h"
#include "runtime/state_flags.h"
#include "tables/table_names.h"

namespace {

template <typename T>
void shift_up(T& reference, int s) {
    // A reference at s or above follows its surface from s to s + 1. For example, with s = 3 a
    // reference 3 becomes 4 and a reference 2 stays.
    if (reference >= s) reference = static_cast<T>(reference + 1);
}

template <typename T>
void shift_down(T& reference, int s) {
    // Only references strictly above s move. A reference equal to s names the deleted surface and
    // is left for the caller to end or keep; with s = 3, a reference 5 becomes 4 and 3 stays 3.
    if (reference > s) reference = static_cast<T>(reference - 1);
}

// Insert column: every stored reference to s or above moves up one.
void renumber_record_for_insert(SurfaceRecord& r, int s) {
    // Source fields shift whatever their kind. A zero source never moves, because s is at least 1.
    shift_up(r.medium_source, s);
    shift_up(r.curvature_source, s);
    shift_up(r.thickness_source, s);
    shift_up(r.thickness_source2, s);
    shift_up(r.aperture_source, s);
    // Optional records are renumbered only when they are allocated.
    if (r.decentre != nullptr) shift_up(r.decentre->pickup_source, s);
    if (r.return_coordinates != nullptr) shift_up(r.return_coordinates->pickup_source, s);
    if (r.return_coordinates2 != nullptr) shift_up(r.return_coordinates2->pickup_source, s);
    if (r.decentre_reference != nullptr) shift_up(r.decentre_reference->pickup_source, s);
    if (r.special_apertures != nullptr) {
        for (int e = 0; e < r.special_aperture_count; ++e) {
            shift_up(r.special_apertures[e].pickup_source, s);
        }
    }
    if (r.diffractive != nullptr) shift_up(r.diffractive->pickup_source, s);
}

// A return or reference record naming the deleted surface has nothing left to refer to.
void renumber_frame_record_for_delete(DecentreRecord*& record, int s) {
    if (record == nullptr) return;
    // The pointer is taken by reference, so freeing here also clears the owning surface's field.
    if (record->pickup_source == s) {
        mem_free(record);
        record = nullptr;
        return;
    }
    shift_down(record->pickup_source, s);
}

// Delete column: references to s end their pickup; those above s move down one.
void renumber_record_for_delete(int j, int s) {
    SurfaceRecord& r = surface(j);
    // Unlike the insert path, each source is touched only while its kind marks it as a pickup.
    if (r.medium_kind == kMediumPickup) {
        if (r.medium_source == s) {
            // The medium stays a pickup kind but now names surface 0.
            r.medium_source = 0;
        } else {
            shift_down(r.medium_source, s);
        }
    }
    if (r.curvature_kind == kCurvaturePickup || r.curvature_kind == kCurvaturePickupNegated) {
        if (r.curvature_source == s) {
            clear_curvature_pickup(j);
        } else {
            shift_down(r.curvature_source, s);
        }
    }
    if (r.thickness_kind >= kThicknessPickup && r.thickness_kind <= kThicknessLengthNegated) {
        // Either of the two thickness sources naming s ends the whole thickness pickup.
        if (r.thickness_source == s || r.thickness_source2 == s) {
            clear_thickness_pickup(j);
        } else {
            shift_down(r.thickness_source, s);
            shift_down(r.thickness_source2, s);
        }
    }
    if (r.aperture_kind == kAperturePickup) {
        if (r.aperture_source == s) {
            clear_aperture_pickup(j);
        } else {
            shift_down(r.aperture_source, s);
        }
    }
    if (r.decentre != nullptr) {
        if (r.decentre->pickup_source == s) {
            // The decentre record is kept; only its source is reset.
            r.decentre->pickup_source = 0;
        } else {
            shift_down(r.decentre->pickup_source, s);
        }
    }
    // Return and reference records naming s are freed outright rather than reset.
    renumber_frame_record_for_delete(r.return_coordinates, s);
    renumber_frame_record_for_delete(r.return_coordinates2, s);
    renumber_frame_record_for_delete(r.decentre_reference, s);
    if (r.special_apertures != nullptr) {
        for (int e = 0; e < r.special_aperture_count; ++e) {
            SpecialAperture& a = r.special_apertures[e];
            if (a.pickup_source == s) {
                // A special aperture's pickup ends with source 0 and a blank id letter.
                a.pickup_source = 0;
                a.pickup_id_letter = ' ';
            } else {
                shift_down(a.pickup_source, s);
            }
        }
    }
    if (r.diffractive != nullptr) {
        if (r.diffractive->pickup_source == s) {
            mem_free(r.diffractive);
            r.diffractive = nullptr;
        } else {
            shift_down(r.diffractive->pickup_source, s);
        }
    }
}

void free_range_record(SurfaceRecord& r) {
    if (r.range_record == nullptr) return;
    // The values array is reached through the record, so it is freed first.
    mem_free(r.range_record->values);
    mem_free(r.range_record);
    r.range_record = nullptr;
}

void clear_range_marks_of(int s, int image) {
    SurfaceRecord& r = surface(s);
    // Mark 1 starts a range and owns range_record; mark 2 ends it. Removing either end clears its
    // partner: the nearest 2 above, or the nearest 1 below together with its record. For example,
    // with 1 at surface 3 and 2 at surface 7, deleting 7 clears both marks and frees the record of
    // surface 3.
    if (r.range_mark == 1) {
        r.range_mark = 0;
        free_range_record(r);
        for (int j = s + 1; j <= image; ++j) {
            if (surface(j).range_mark == 2) {
                surface(j).range_mark = 0;
                break;
            }
        }
    } else if (r.range_mark == 2) {
        r.range_mark = 0;
        for (int j = s - 1; j >= 1; --j) {
            if (surface(j).range_mark == 1) {
                surface(j).range_mark = 0;
                free_range_record(surface(j));
                break;
            }
        }
    }
}

void clear_group_ports(SurfaceRecord& r) {
    for (int b = 0; b < kGroupPortBytes; ++b) {
        // Every port byte is cleared except kGroupPortKeptByte.
        if (b != kGroupPortKeptByte) r.group_port_flags[b] = 0;
    }
}

// Member offsets of the inner surfaces of a non-sequential group after its start.
template <typename Change>
void for_each_member_offset(int start, Change change) {
    const int image = lens_data().image_surface;
    // The walk covers the consecutive inner surfaces after the start and stops at the first
    // surface that is not inner, or at the image.
    for (int j = start + 1; j <= image && surface(j).group_role == kRoleInner; ++j) {
        SurfaceRecord& r = surface(j);
        const int pairs[2][2] = {{kPortOffset1, kPortSwitch1}, {kPortOffset2, kPortSwitch2}};
        for (const auto& pair : pairs) {
            // The lambda receives the offset and switch bytes by reference, and only for pairs
            // whose switch is 1.
            if (r.group_port_flags[pair[1]] == 1)
                change(r.group_port_flags[pair[0]], r.group_port_flags[pair[1]]);
        }
    }
}

void groups_before_delete(int s) {
    SurfaceRecord& r = surface(s);
    const int kind = r.group_kind;
    if (kind == kGroupNone) return;
    // Inner surfaces of groups other than non-sequential need no change.
    if (r.group_role == kRoleInner && kind != kGroupNonSequential) return;
    const int start = group_start_surface(s);
    // d is the position of s within its group, counted from the start surface.
    const int d = s - start;
    if (r.group_role == kRoleFirst || r.group_role == kRoleLast) {
        // An end surface within one surface of the start leaves nothing to regroup, so the group
        // is dissolved.
        if (d <= 1) {
            ungroup_surfaces(s);
            return;
        }
        SurfaceRecord& previous = surface(s - 1);
        // Otherwise the surface before s becomes the last one. In a non-sequential group it also
        // loses its port settings.
        previous.group_role = kRoleLast;
        if (kind == kGroupNonSequential) clear_group_ports(previous);
    }
    if (kind == kGroupNonSequential) {
        for_each_member_offset(start, [d](std::uint8_t& offset, std::uint8_t& on) {
            // An offset equal to d pointed at the deleted surface and is switched off; larger
            // offsets drop by one. With d = 3, an offset of 3 becomes 0 and off, and 5 becomes 4.
            if (offset == d) {
                offset = 0;
                on = 0;
            } else if (offset > d) {
                --offset;
            }
        });
    }
}

}  // namespace

const char* group_kind_label(int kind, bool upper) {
    static const char* const kLabels[] = {"           ", "Non Seq Grp", "Element",    "Element Grp",
                                          "Parax Grp",   "Eikonal Grp", "Usr Def Grp"};
    // The buffer is static, so every call returns the same storage.
    static char label[kGroupLabelLength + 1];
    // Kinds outside 1 to 6 get the blank label; snprintf truncates at kGroupLabelLength.
    std::snprintf(label, sizeof label, "%s", kind >= 1 && kind <= 6 ? kLabels[kind] : kLabels[0]);
    if (upper) {
        for (char& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return label;
}

void renumber_mesh_references(int s, bool deleting) {
    // Without a limit set, the scan is bounded by s. Below 2, no surface can own a mesh to scan.
    int limit = lens_data().mesh_renumber_limit;
    if (limit < 1) limit = s;
    if (limit < 2) return;
    // The scan covers surfaces 1 to limit - 1, capped at surface_limit().
    const int last = limit - 1 < surface_limit() ? limit - 1 : surface_limit();
    for (int j = 1; j <= last; ++j) {
        SurfaceMesh* mesh = surface(j).mesh;
        if (mesh == nullptr || mesh->vertices == nullptr) continue;
        bool marked = false;
        for (int v = 0; v < mesh->vertex_count; ++v) {
            // A vertex offset is relative to its owning surface j, so it names surface j + o.
            // Negative offsets are skipped.
            std::int32_t& o = mesh->vertices[v].surface_offset;
            if (o < 0) continue;
            if (!deleting) {
                // For example, with j = 2, o = 3 and an insertion at s = 4, the target 5 is at or
                // above s, so o becomes 4 and names surface 6.
                if (j + o >= s) ++o;
            } else if (j + o == s) {
                // A vertex on the deleted surface gets offset -1 and marks its mesh for the face
                // pass.
                o = -1;
                marked = true;
            } else if (j + o > s) {
                --o;
            }
        }
        // Only a mesh with a marked vertex needs its faces checked.
        if (!marked || mesh->faces == nullptr) continue;
        for (int f = 0; f < mesh->face_count; ++f) {
            MeshFace& face = mesh->faces[f];
            for (std::int16_t number : face.vertices) {
                // Face vertex numbers are 1-based and signed, and a 0 ends the list.
                if (number == 0) break;
                // For example, a number of -5 gives vertex index 4.
                const int v = (number < 0 ? -number : number) - 1;
                if (v < mesh->vertex_count && mesh->vertices[v].surface_offset == -1) {
                    // A face touching a marked vertex is disabled by zeroing its first vertex
                    // number.
                    face.vertices[0] = 0;
                    break;
                }
            }
        }
    }
}

namespace {

// The latest moves, oldest first: a surface inserted at (true) or deleted from (false) a number.
constexpr std::size_t kMovesKept = 4096;
// kept holds at most kMovesKept of the newest moves; made counts every move since the last reset.
// The first made - kept.size() moves can no longer be replayed.
struct SurfaceMoves {
    std::deque<std::pair<bool, int>> kept;
    std::uint64_t made = 0;
};
SurfaceMoves g_moves;

void record_move(bool inserted, int s) {
    g_moves.kept.emplace_back(inserted, s);
    // The oldest entry is dropped once the log exceeds kMovesKept.
    if (g_moves.kept.size() > kMovesKept) g_moves.kept.pop_front();
    ++g_moves.made;
}

// The lens reset layer empties the log and sets the count back to 0.
const platform::StateReset surface_moves_state_reset{
    "lens/surface_moves", [] { g_moves = SurfaceMoves{}; }, platform::ResetLayer::lens};

}  // namespace

std::uint64_t surface_moves_made() {
    return g_moves.made;
}

int surface_after_moves(int n, std::uint64_t since) {
    // A count above made can only come from before a reset. A gap larger than the log means some
    // moves were dropped; both cases return -1.
    if (since > g_moves.made || g_moves.made - since > g_moves.kept.size()) return -1;
    // The replay starts at the first move made after since. With 10 kept, made = 25 and since =
    // 22, it starts at index 7 and replays the last 3 moves.
    for (std::size_t k = g_moves.kept.size() - (g_moves.made - since); k < g_moves.kept.size();
         ++k) {
        const auto [inserted, s] = g_moves.kept[k];
        if (inserted) {
            // Insertions apply the shift_up rule and deletions the shift_down rule; a deletion of
            // n itself returns -1.
            if (n >= s) ++n;
        } else if (n == s) {
            return -1;
        } else if (n > s) {
            --n;
        }
    }
    return n;
}

int insert_surface(int s) {
    LensData& l = lens_data();
    // Some callers do not check the limit; a lens at the limit has no record to move into.
    if (l.image_surface >= surface_limit()) return kMsgSurfaceLimit;
    // s may equal the image surface, which pushes the image up one.
    if (s < 1 || s > l.image_surface) return kMsgBadValue;

    // d stays 0 for a surface outside any group.
    int d = 0;
    int group_kind = surface(s).group_kind;
    if (group_kind != kGroupNone) {
        const int start = group_start_surface(s);
        d = s - start;
        // Inside a non-sequential group past its start, member offsets at or beyond d move up one.
        if (group_kind == kGroupNonSequential && d >= 1) {
            for_each_member_offset(start, [d](std::uint8_t& offset, std::uint8_t&) {
                if (offset >= d) ++offset;
            });
        }
    }
    // Mesh offsets are shifted while surfaces still hold their old numbers.
    renumber_mesh_references(s, false);
    // Forward references of earlier surfaces follow as well as those of the moved ones.
    for (int j = 0; j <= l.image_surface; ++j) renumber_record_for_insert(surface(j), s);
    // Copying runs from the top down so no record is overwritten before it is copied; the image
    // goes to image + 1 first.
    for (int j = l.image_surface; j >= s; --j) copy_surface(j, j + 1);
    ++l.image_surface;
    // Skip targets are shifted after the copy, across the grown lens.
    for (int j = 1; j <= l.image_surface; ++j) shift_up(surface(j).skip_to, s);
    shift_up(l.aperture_stop, s);
    shift_up(l.reference_surface, s);
    // A global coordinate surface at 1 stays at 1 when the insertion is at 1.
    if (!(l.global_coordinate_surface == 1 && s == 1)) shift_up(l.global_coordinate_surface, s);
    if (DrawingConditions* dc = l.drawing_conditions; dc != nullptr) {
        shift_up(dc->first_surface, s);
        shift_up(dc->last_surface, s);
    }
    lens_flags().bounds_stale = 1;
    // Slot s still holds a copy of the old surface s, now also at s + 1, so it is reset to a fresh
    // surface.
    reset_surface(s);
    // A surface inserted after a group's start joins that group as an inner surface.
    if (d > 0) {
        surface(s).group_kind = static_cast<std::uint8_t>(group_kind);
        surface(s).group_role = kRoleInner;
    }
    lens_flags().materials_changed = 1;
    optimise_surface_inserted(s);
    // The move is logged only after the insertion has completed.
    record_move(true, s);
    return 0;
}

int delete_surface(int s) {
    LensData& l = lens_data();
    // The image surface cannot be deleted.
    if (s < 1 || s >= l.image_surface) return kMsgBadValue;
    // Group positions are read before any renumbering touches them.
    groups_before_delete(s);
    renumber_mesh_references(s, true);
    // Records are renumbered while they are still at their old numbers, so pickups of s end before
    // s is overwritten.
    for (int j = 0; j <= l.image_surface; ++j) renumber_record_for_delete(j, s);
    clear_range_marks_of(s, l.image_surface);
    for (int j = 0; j <= l.image_surface; ++j) {
        // Unlike shift_down, a skip target equal to s also drops, to s - 1.
        if (surface(j).skip_to >= s) --surface(j).skip_to;
    }
    // Special data of s is freed before the record from s + 1 overwrites it.
    free_surface_special_data(s);
    for (int j = s + 1; j <= l.image_surface; ++j) copy_surface(j, j - 1);
    // The old image slot is now unused; its pointers went down with the record it held.
    reset_surface(l.image_surface);
    shift_down(l.aperture_stop, s);
    shift_down(l.reference_surface, s);
    if (l.global_coordinate_surface > s && l.global_coordinate_surface >= 2) {
        --l.global_coordinate_surface;
    }
    if (DrawingConditions* dc = l.drawing_conditions; dc != nullptr) {
        shift_down(dc->first_surface, s);
        shift_down(dc->last_surface, s);
    }
    --l.image_surface;
    // The current surface is clamped to the shrunken lens.
    if (l.current_surface > l.image_surface) l.current_surface = l.image_surface;
    lens_flags().bounds_stale = 1;
    lens_flags().materials_changed = 1;
    optimise_surface_deleted(s);
    record_move(false, s);
    return 0;
}

void fit_drawing_surfaces_to_lens() {
    DrawingConditions* dc = lens_data().drawing_conditions;
    if (dc == nullptr) return;
    // The last surface a drawing may name is the one before the image.
    const int last = lens_data().image_surface - 1;
    if (dc->first_surface > last) dc->first_surface = 0;
    if (dc->last_surface > last) dc->last_surface = 0;
}

void clear_group_selection() {
    LensData& l = lens_data();
    l.group_start = 0;
    l.group_kind_pending = 0;
    l.group_pending = 0;
    clear_state_flag(kFlagGroupStarted);
    clear_state_flag(kFlagGroupInner);
}

void close_pending_group() {
    LensData& l = lens_data();
    // A pending group is closed at the current surface. If that surface is the group's start, the
    // one-surface group is abandoned; otherwise the surface becomes the group's last, of the
    // pending kind.
    if (l.group_kind_pending != 0 && l.group_pending != 0) {
        SurfaceRecord& current = surface(l.current_surface);
        if (l.current_surface == l.group_start) {
            current.group_role = 0;
            current.group_kind = kGroupNone;
            clear_group_selection();
        } else {
            current.group_kind = static_cast<std::uint8_t>(l.group_kind_pending);
            current.group_role = kRoleLast;
            clear_state_flag(kFlagGroupInner);
        }
    }
    // group_pending is cleared whether or not a group was closed.
    l.group_pending = 0;
}

void set_current_surface(int s) {
    LensData& l = lens_data();
    // s = 0 is accepted; s above the surface limit leaves everything unchanged.
    if (s < 0 || s > surface_limit()) return;
    if (s > l.image_surface) {
        // Reaching past the image makes s the new image surface.
        l.image_surface = s;
        lens_flags().materials_changed = 1;
        lens_flags().bounds_stale = 1;
    }
    // The pending group closes at the old current surface, because close_pending_group reads
    // current_surface before it changes below.
    close_pending_group();
    clear_group_selection();
    const SurfaceRecord& r = surface(s);
    // The new surface's group state is loaded so that entry can continue its group.
    l.group_kind_pending = r.group_kind;
    if (r.group_kind != kGroupNone) {
        l.group_start = group_start_surface(s);
        set_state_flag(kFlagGroupStarted);
        if (r.group_kind == kGroupNonSequential && r.group_role == kRoleInner) {
            set_state_flag(kFlagGroupInner);
        }
    }
    l.current_surface = s;
    report_current_surface();
}

void report_current_surface() {
    // Nothing is reported during a single-command update or outside lens entry.
    if (test_state_flag(kFlagSingleCommandUpdate) != 0) return;
    if (test_state_flag(kFlagLensEntryInProgress) == 0) return;
    // A copy of the lens read back (a put-back, a sheet's revert) enters no surface of its own.
    if (lens_flags().reading_sheet_copy != 0) return;
    const int s = lens_data().current_surface;
    const int kind = surface(s).group_kind;
    if (kind != kGroupNone) {
        print_msg(kMsgCurrentGroupSurface, s, group_kind_label(kind));
        status_msg(kMsgCurrentGroupSurfaceStatus, s, group_kind_label(kind));
    } else {
        print_msg(kMsgCurrentSurface, s);
        status_msg(kMsgCurrentSurfaceStatus, s);
    }
}
