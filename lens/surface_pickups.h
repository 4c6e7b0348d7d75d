// Turning pickups back into plain values, and resetting a decentre record. The entry commands,
// the setters and the surface deletion share these.
#pragma once

#include <cstddef>
#include <cstring>

#include "numeric/memory.h"
#include "tables/table_names.h"

// A curvature pickup (kind 1 or 2) becomes a plain curvature; other kinds are left alone.
void clear_curvature_pickup(int n);
// The same where a line of the surface's own ends the pickup (its conic, asphere terms, a second
// curvature, the pickup dropped): the surface first takes what the pickup gives it, as it has
// once a set-up ran, so that a lens block, set up only at its end, comes to the lens the same
// lines give typed.
void end_curvature_pickup(int n);

struct SurfaceRecord;
// Curvature pickup (kind 1 "CV", 2 "CVM" negated) of target from source, with conics, the toric
// byte, the asphere and the spline profile: 0, or -255 when a copy cannot be had (the target's
// curvature kind is then 0).
int apply_curvature_pickup(const SurfaceRecord& source, SurfaceRecord& target);

// A coefficient record laid out as the setters lay it out: header, working, entered.
template <typename Record>
Record* alloc_coefficients(int n) {
    const std::size_t bytes = sizeof(Record) + 2 * static_cast<std::size_t>(n) * sizeof(double);
    auto* record = static_cast<Record*>(mem_alloc(bytes));
    if (record == nullptr) return nullptr;
    std::memset(record, 0, bytes);
    auto* arrays =
        reinterpret_cast<double*>(reinterpret_cast<unsigned char*>(record) + sizeof(Record));
    record->working = arrays;
    record->entered = arrays + n;
    record->working_count = static_cast<std::int16_t>(n);
    record->entered_count = static_cast<std::int16_t>(n);
    return record;
}

// A thickness pickup (kinds 1 to 4) becomes a plain thickness; other kinds are left alone.
void clear_thickness_pickup(int n);
// A curvature solve (kinds 3, 4, 8 to 11) becomes a plain curvature; the value stays.
void clear_curvature_solve(int n);
// A thickness solve (kinds 5, 6, 9) becomes a plain thickness; sources and values cleared.
void clear_thickness_solve(int n);

// Whether surface n's thickness may take a solve or pickup: -636 inside a group of kind 1 (not
// its last surface), -551 when outside update mode the thickness is an optimisation variable,
// -688 when a group fixes it; else 0.
int check_thickness_entry(int n);

// An aperture pickup becomes a fixed aperture; other kinds are left alone.
void clear_aperture_pickup(int n);
// Offsets and tilts 0, identity rotation, tilt mode 1, pickup words and kind 0; bend cleared.
void reset_decentre_tilt(int n);
