// Insertion and deletion of surfaces: every kind of stored surface reference follows the
// surface it names, references to a deleted surface end, groups grow, shrink and dissolve.
#include <functional>
#include <string>
#include <vector>

#include "lens/surface_groups.h"
#include "lens/surface_insert_delete.h"
#include "tests/lens/lens_fixture.h"

namespace {

using RenumberTest = LensTest;

// One kind of reference: stored on surface `holder`, naming surface `target`; read back from
// whichever surface now holds it. read gives -1 when the reference is gone.
struct ReferenceKind {
    // Passed to SCOPED_TRACE, so a failed expectation names the kind being checked.
    const char* name;
    // Sets both the kind field and the source on the holder; some kinds also allocate the record
    // that carries the source.
    std::function<void(int holder, int target)> store;
    // Takes the surface that holds the reference now, because insertion and deletion move the
    // holder as well as the target.
    std::function<int(int holder)> read;
    int ended_value;  // what read gives once the named surface was deleted
};

// Allocates one DecentreRecord whose pickup_source names the target; the three frame-record kinds
// below store it as a pointer on the holder.
DecentreRecord* new_frame_record(int target) {
    auto* d = alloc_array_of<DecentreRecord>(1);
    d->pickup_source = static_cast<std::int16_t>(target);
    return d;
}

// Built fresh on each call, so every loop pass stores into new records.
std::vector<ReferenceKind> reference_kinds() {
    return {
        {"curvature pickup",
         [](int h, int t) {
             surface(h).curvature_kind = kCurvaturePickup;
             surface(h).curvature_source = static_cast<std::int16_t>(t);
         },
         [](int h) {
             // Reads through the kind: once deletion turns the pickup plain, this gives -1
             // whatever curvature_source still holds.
             return surface(h).curvature_kind == kCurvaturePickup ? surface(h).curvature_source
                                                                  : -1;
         },
         -1},
        {"thickness pickup (second source)",
         [](int h, int t) {
             surface(h).thickness_kind = kThicknessLength;
             // The first source stays at 1, below every insertion and deletion point used here, so
             // only the second source has to follow the target.
             surface(h).thickness_source = 1;
             surface(h).thickness_source2 = static_cast<std::int16_t>(t);
         },
         [](int h) {
             return surface(h).thickness_kind == kThicknessLength ? surface(h).thickness_source2
                                                                  : -1;
         },
         -1},
        {"glass pickup",
         [](int h, int t) {
             surface(h).medium_kind = kMediumPickup;
             // The read for this kind returns medium_source without checking the kind, so the
             // expected 0 after deletion means the source itself is cleared.
             surface(h).medium_source = static_cast<std::int16_t>(t);
         },
         [](int h) { return static_cast<int>(surface(h).medium_source); }, 0},
        {"aperture pickup",
         [](int h, int t) {
             surface(h).aperture_kind = kAperturePickup;
             surface(h).aperture_source = static_cast<std::int16_t>(t);
         },
         [](int h) {
             return surface(h).aperture_kind == kAperturePickup ? surface(h).aperture_source : -1;
         },
         -1},
        {"decentre pickup",
         [](int h, int t) {
             // The record has to exist before its pickup_source can be set; ensure_decentre_record
             // returns 0 on success.
             ASSERT_EQ(ensure_decentre_record(h), 0);
             // The read dereferences decentre without a null check, so this record must stay on
             // the holder after its target is deleted; the ended value is 0.
             surface(h).decentre->pickup_source = static_cast<std::int16_t>(t);
         },
         [](int h) { return static_cast<int>(surface(h).decentre->pickup_source); }, 0},
        {"coordinate return",
         [](int h, int t) { surface(h).return_coordinates = new_frame_record(t); },
         [](int h) {
             // The ended value -1 is met either by the record being removed or by its source being
             // set to -1.
             const DecentreRecord* d = surface(h).return_coordinates;
             return d != nullptr ? d->pickup_source : -1;
         },
         -1},
        {"second coordinate return",
         [](int h, int t) { surface(h).return_coordinates2 = new_frame_record(t); },
         [](int h) {
             const DecentreRecord* d = surface(h).return_coordinates2;
             return d != nullptr ? d->pickup_source : -1;
         },
         -1},
        {"decentre reference",
         [](int h, int t) { surface(h).decentre_reference = new_frame_record(t); },
         [](int h) {
             const DecentreRecord* d = surface(h).decentre_reference;
             return d != nullptr ? d->pickup_source : -1;
         },
         -1},
        {"special aperture pickup",
         [](int h, int t) {
             // Two apertures are allocated and the reference goes on the second, so renumbering
             // has to reach past the first entry of the array.
             surface(h).special_apertures = alloc_array_of<SpecialAperture>(2);
             surface(h).special_aperture_count = 2;
             init_special_aperture(h, 0);
             init_special_aperture(h, 1);
             surface(h).special_apertures[1].pickup_source = static_cast<std::int16_t>(t);
             // A non-blank letter marks the pickup as live; the read treats a blank letter as an
             // ended pickup.
             surface(h).special_apertures[1].pickup_id_letter = 'A';
         },
         [](int h) {
             const SpecialAperture& a = surface(h).special_apertures[1];
             // With the letter blanked, a source of 0 reads as -0-1 = -1, the ended value; a live
             // pickup reads its source as stored.
             return a.pickup_id_letter == ' ' ? -a.pickup_source - 1 : a.pickup_source;
         },
         -1},
        {"diffractive pickup",
         [](int h, int t) {
             surface(h).diffractive = alloc_array_of<DiffractiveRecord>(1);
             surface(h).diffractive->pickup_source = static_cast<std::int16_t>(t);
         },
         [](int h) {
             const DiffractiveRecord* d = surface(h).diffractive;
             return d != nullptr ? d->pickup_source : -1;
         },
         -1},
        {"skip", [](int h, int t) { surface(h).skip_to = t; },
         [](int h) { return surface(h).skip_to; },
         1},  // a skip to the deleted surface s now goes to s - 1
    };
}

// Lens of 6 surfaces (image 7); the reference sits on surface 5 and names surface 3.
TEST_F(RenumberTest, InsertionMovesEveryReferenceWithItsSurface) {
    // Each kind starts from lens_new, so kinds never see one another's records.
    for (const ReferenceKind& kind : reference_kinds()) {
        SCOPED_TRACE(kind.name);
        ASSERT_EQ(lens_new(), 0);
        make_surfaces(6);
        kind.store(5, 3);
        ASSERT_EQ(insert_surface(3), 0);  // at the named surface: it moves to 4
        // One insertion moves the image surface from 7 to 8.
        EXPECT_EQ(lens_data().image_surface, 8);
        // The holder 5 is now 6 and the target 3 is now 4.
        EXPECT_EQ(kind.read(6), 4);
        ASSERT_EQ(insert_surface(6), 0);  // after it: nothing changes but the holder moves
        // The holder moves from 6 to 7; the target at 4 lies below the insertion and keeps its
        // number.
        EXPECT_EQ(kind.read(7), 4);
        // The inserted surface 6 starts bare: no asphere and plain curvature, nothing taken from
        // its neighbours.
        EXPECT_EQ(surface(6).asphere, nullptr);
        EXPECT_EQ(surface(6).curvature_kind, kCurvaturePlain);
    }
}

TEST_F(RenumberTest, DeletionMovesReferencesDownAndEndsThoseToTheDeletedSurface) {
    for (const ReferenceKind& kind : reference_kinds()) {
        SCOPED_TRACE(kind.name);
        ASSERT_EQ(lens_new(), 0);
        make_surfaces(6);
        kind.store(5, 3);
        ASSERT_EQ(delete_surface(2), 0);  // below the named surface: 3 becomes 2
        // One deletion takes the image surface from 7 to 6.
        EXPECT_EQ(lens_data().image_surface, 6);
        // The holder 5 is now 4 and the target 3 is now 2.
        EXPECT_EQ(kind.read(4), 2);
        ASSERT_EQ(delete_surface(2), 0);  // the named surface itself
        // The holder is now 3 and its target is gone, so the read gives the kind's ended value.
        EXPECT_EQ(kind.read(3), kind.ended_value);
    }
}

// Table-driven over the five lens-level surface numbers: aperture stop, reference surface, global
// coordinate surface and first and last drawn surfaces.
TEST_F(RenumberTest, LensLevelReferences) {
    struct Case {
        const char* name;
        int surfaces;
        bool insert;
        int at;
        int stop, reference, gcs, first_drawn, last_drawn;
        // In order: stop, reference, global coordinate surface, first drawn, last drawn.
        int expected[5];
    };
    // Trace of insert at stop: stop and reference 3 become 4, gcs 4 becomes 5, first drawn 2 stays
    // below the insertion, last drawn 5 becomes 6. In delete stop, only numbers above 3 fall by
    // one: gcs 4 to 3 and last 5 to 4. In delete after all, every number is at or below 4 and
    // stays.
    const Case cases[] = {
        // Inserting at the stop moves it with its surface.
        {"insert at stop", 5, true, 3, 3, 3, 4, 2, 5, {4, 4, 5, 2, 6}},
        {"insert after stop", 5, true, 4, 3, 3, 4, 2, 5, {3, 3, 5, 2, 6}},
        {"insert at 1 keeps gcs 1", 5, true, 1, 3, 1, 1, 0, 0, {4, 2, 1, 0, 0}},
        // Deleting the stop leaves its number: the next surface becomes the stop.
        {"delete stop", 5, false, 3, 3, 3, 4, 2, 5, {3, 3, 3, 2, 4}},
        {"delete before stop", 5, false, 2, 3, 4, 4, 3, 5, {2, 3, 3, 2, 4}},
        {"delete after all", 5, false, 5, 3, 3, 2, 2, 4, {3, 3, 2, 2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(lens_new(), 0);
        make_surfaces(c.surfaces);
        // A reference, so the expectations after the call read the renumbered values.
        LensData& l = lens_data();
        l.aperture_stop = c.stop;
        l.reference_surface = c.reference;
        l.global_coordinate_surface = c.gcs;
        l.drawing_conditions->first_surface = c.first_drawn;
        l.drawing_conditions->last_surface = c.last_drawn;
        ASSERT_EQ(c.insert ? insert_surface(c.at) : delete_surface(c.at), 0);
        EXPECT_EQ(l.aperture_stop, c.expected[0]);
        EXPECT_EQ(l.reference_surface, c.expected[1]);
        EXPECT_EQ(l.global_coordinate_surface, c.expected[2]);
        EXPECT_EQ(l.drawing_conditions->first_surface, c.expected[3]);
        EXPECT_EQ(l.drawing_conditions->last_surface, c.expected[4]);
    }
}

// The holders 4 and 5 both pick up from surface 2; after deleting 2 they are surfaces 3 and 4, and
// both pickups must turn plain.
TEST_F(RenumberTest, CurvaturePickupFromADeletedSurfaceBecomesPlain) {
    make_surfaces(5);
    surface(4).curvature = 0.5;
    surface(4).curvature_kind = kCurvaturePickupNegated;
    surface(4).curvature_source = 2;
    surface(4).curvature_solve_value = 1.5;
    surface(5).thickness_kind = kThicknessPickup;
    surface(5).thickness_source = 2;
    surface(5).thickness_solve_value = 3.0;
    ASSERT_EQ(delete_surface(2), 0);
    EXPECT_EQ(surface(3).curvature_kind, kCurvaturePlain);
    EXPECT_EQ(surface(3).curvature_source, 0);
    EXPECT_DOUBLE_EQ(surface(3).curvature_solve_value, 0.0);
    // Only the pickup goes: the curvature value the surface already held is kept.
    EXPECT_DOUBLE_EQ(surface(3).curvature, 0.5);
    EXPECT_EQ(surface(4).thickness_kind, kThicknessPlain);
    EXPECT_EQ(surface(4).thickness_source, 0);
}

// Axial-slope curvature and catalogue glass do not use their source fields as surface numbers, so
// deleting surface 2 leaves both 2 and 3 as stored.
TEST_F(RenumberTest, SourcesOfKindsThatDoNotUseThemStayOnDeletion) {
    make_surfaces(5);
    surface(4).curvature_kind = kCurvatureAxialSlope;
    surface(4).curvature_source = 2;
    surface(4).medium_kind = kMediumGlass;
    surface(4).medium_source = 3;
    ASSERT_EQ(delete_surface(2), 0);
    EXPECT_EQ(surface(3).curvature_source, 2);
    EXPECT_EQ(surface(3).medium_source, 3);
}

// The decentre starts on surface 2 and the spline on surface 3.
TEST_F(RenumberTest, SpecialDataMovesWithItsSurfaceAndIsFreedWithIt) {
    make_surfaces(4);
    ASSERT_EQ(alloc_spline_record(3, 2), 0);
    SplineRecord* spline = surface(3).spline;
    ASSERT_EQ(ensure_decentre_record(2), 0);
    ASSERT_EQ(insert_surface(2), 0);
    // The new surface 2 is bare; the old surface 2 is now 3 and keeps its decentre record.
    EXPECT_EQ(surface(2).decentre, nullptr);
    EXPECT_NE(surface(3).decentre, nullptr);
    // The same spline block moves with its surface, not a copy.
    EXPECT_EQ(surface(4).spline, spline);
    // Deletes the surface that holds the decentre, so no decentre record is left anywhere.
    ASSERT_EQ(delete_surface(3), 0);
    EXPECT_EQ(surface(3).spline, spline);
    // Scans up to surface_limit, so slots beyond the image are checked as well.
    for (int n = 0; n <= surface_limit(); ++n) EXPECT_EQ(surface(n).decentre, nullptr);
    // The vacated slot shares no block with the record that moved down.
    EXPECT_EQ(surface(lens_data().image_surface + 1).spline, nullptr);
}

TEST_F(RenumberTest, InsertionAtTheSurfaceLimitIsRefused) {
    make_surfaces(11);  // image surface 12, the last record
    surface(12).curvature = 0.125;
    // With the last record in use there is no room to shift, so insertion returns kMsgSurfaceLimit
    // and leaves the lens as it was.
    EXPECT_EQ(insert_surface(5), kMsgSurfaceLimit);
    EXPECT_EQ(lens_data().image_surface, 12);
    EXPECT_DOUBLE_EQ(surface(12).curvature, 0.125);
    // Deleting with the image surface in the last record reads nothing beyond it.
    ASSERT_EQ(ensure_decentre_record(12), 0);
    // Surfaces 6 to 12 move down one, the image surface with its decentre record included.
    ASSERT_EQ(delete_surface(5), 0);
    EXPECT_EQ(lens_data().image_surface, 11);
    EXPECT_NE(surface(11).decentre, nullptr);
    EXPECT_EQ(surface(12).decentre, nullptr);
    // The vacated slot is reset to air, with its name padded to ten characters.
    EXPECT_STREQ(surface(12).medium_name, "AIR       ");
}

TEST_F(RenumberTest, SurfacesOutsideTheLensAreRefused) {
    make_surfaces(3);
    // Surface 0 cannot be inserted at, and 5 lies beyond the image surface 4.
    EXPECT_LT(insert_surface(0), 0);
    EXPECT_LT(insert_surface(5), 0);
    // Neither surface 0 nor the image surface can be deleted.
    EXPECT_LT(delete_surface(0), 0);
    EXPECT_LT(delete_surface(4), 0);  // the image surface
    // No refused call changes the lens.
    EXPECT_EQ(lens_data().image_surface, 4);
}

// When first equals last the single surface gets kRoleFirst, since first is tested first.
void make_group(int first, int last, int kind) {
    for (int j = first; j <= last; ++j) {
        surface(j).group_kind = static_cast<std::uint8_t>(kind);
        surface(j).group_role = j == first ? kRoleFirst : (j == last ? kRoleLast : kRoleInner);
    }
}

TEST_F(RenumberTest, InsertingInsideAGroupJoinsIt) {
    make_surfaces(6);
    make_group(2, 4, kGroupElement);
    // Insertion at 3, inside the group 2..4: the new surface joins as an inner member and the end
    // moves from 4 to 5.
    ASSERT_EQ(insert_surface(3), 0);
    EXPECT_EQ(surface(3).group_kind, kGroupElement);
    EXPECT_EQ(surface(3).group_role, kRoleInner);
    EXPECT_EQ(group_end_surface(2), 5);
    // The group now runs 3..6, so its start is found from member 5.
    ASSERT_EQ(insert_surface(2), 0);  // before the start: outside the group
    EXPECT_EQ(surface(2).group_kind, kGroupNone);
    EXPECT_EQ(group_start_surface(5), 3);
}

// Deleting the start of 2..4 leaves two former members that now stand outside any group.
TEST_F(RenumberTest, DeletingTheStartOrTheSecondOfTwoDissolvesTheGroup) {
    make_surfaces(6);
    make_group(2, 4, kGroupElement);
    surface(3).thickness_kind = kThicknessFixed;
    surface(4).medium_kind = kMediumGlassFixed;
    ASSERT_EQ(delete_surface(2), 0);
    EXPECT_EQ(surface(2).group_kind, kGroupNone);
    EXPECT_EQ(surface(3).group_kind, kGroupNone);
    // Fixed kinds only have meaning inside a group, so dissolving sets them back to plain
    // thickness and plain glass.
    EXPECT_EQ(surface(2).thickness_kind, kThicknessPlain);
    EXPECT_EQ(surface(3).medium_kind, kMediumGlass);

    // A two-surface group; deleting its second member leaves a single surface, which also
    // dissolves.
    make_group(2, 3, kGroupElementGroup);
    ASSERT_EQ(delete_surface(3), 0);
    EXPECT_EQ(surface(2).group_kind, kGroupNone);
}

TEST_F(RenumberTest, DeletingTheLastOfALongerGroupMakesThePreviousLast) {
    make_surfaces(6);
    make_group(2, 5, kGroupNonSequential);
    surface(4).group_port_flags[kPortOffset1] = 3;
    surface(4).group_port_flags[kPortSwitch1] = 1;
    surface(4).group_port_flags[kGroupPortKeptByte] = 7;
    ASSERT_EQ(delete_surface(5), 0);
    // Deleting the last of 2..5 makes surface 4 the new last member.
    EXPECT_EQ(surface(4).group_role, kRoleLast);
    EXPECT_EQ(surface(4).group_port_flags[kPortOffset1], 0);
    // The offset is cleared, but the byte at kGroupPortKeptByte is kept.
    EXPECT_EQ(surface(4).group_port_flags[kGroupPortKeptByte], 7);
    EXPECT_EQ(group_end_surface(2), 4);
}

// Offsets count from the holder: on surface 3, offset 2 names surface 4, and offset 3 names
// surface 5.
TEST_F(RenumberTest, MemberOffsetsOfANonSequentialGroupFollowItsSurfaces) {
    make_surfaces(7);
    make_group(2, 6, kGroupNonSequential);
    SurfaceRecord& inner = surface(3);
    inner.group_port_flags[kPortOffset1] = 2;  // names surface 4
    inner.group_port_flags[kPortSwitch1] = 1;
    inner.group_port_flags[kPortOffset2] = 3;  // names surface 5
    inner.group_port_flags[kPortSwitch2] = 1;
    // Insertion at 4 gives d = 4 - 3 + 1 = 2; both offsets are at least 2, so 2 becomes 3 and 3
    // becomes 4.
    ASSERT_EQ(insert_surface(4), 0);  // d = 2
    EXPECT_EQ(surface(3).group_port_flags[kPortOffset1], 3);
    EXPECT_EQ(surface(3).group_port_flags[kPortOffset2], 4);
    // Deletion at 5 gives d = 5 - 3 + 1 = 3; offset1 equals 3 and is cleared with its switch, and
    // offset2 4 falls to 3.
    ASSERT_EQ(delete_surface(5), 0);  // d = 3: the first offset named it
    EXPECT_EQ(surface(3).group_port_flags[kPortOffset1], 0);
    EXPECT_EQ(surface(3).group_port_flags[kPortSwitch1], 0);
    EXPECT_EQ(surface(3).group_port_flags[kPortOffset2], 3);
}

TEST_F(RenumberTest, MeshVerticesFollowAndFacesOnADeletedSurfaceGo) {
    make_surfaces(6);
    // Vertex offsets count from the mesh holder, surface 1, so offset 0 is surface 1 itself.
    auto* mesh = alloc_array_of<SurfaceMesh>(1);
    mesh->vertex_count = 3;
    mesh->vertices = alloc_array_of<MeshVertex>(3);
    mesh->vertices[0].surface_offset = 0;  // surface 1
    mesh->vertices[1].surface_offset = 2;  // surface 3
    mesh->vertices[2].surface_offset = 3;  // surface 4
    mesh->face_count = 2;
    mesh->faces = alloc_array_of<MeshFace>(2);
    mesh->faces[0] = {{1, 3, 0, 0}};
    mesh->faces[1] = {{1, -2, 3, 0}};
    surface(1).mesh = mesh;
    lens_data().mesh_renumber_limit = 2;  // visit surface 1
    // Offsets 2 and 3 name surfaces at or above 3, so they become 3 and 4; offset 0 stays.
    ASSERT_EQ(insert_surface(3), 0);
    EXPECT_EQ(mesh->vertices[0].surface_offset, 0);
    EXPECT_EQ(mesh->vertices[1].surface_offset, 3);
    EXPECT_EQ(mesh->vertices[2].surface_offset, 4);
    ASSERT_EQ(delete_surface(4), 0);
    // Offset 3 named the deleted surface 4 and is marked -1; offset 4 falls to 3.
    EXPECT_EQ(mesh->vertices[1].surface_offset, -1);
    EXPECT_EQ(mesh->vertices[2].surface_offset, 3);
    // Only face 1 is expected to be cleared, shown by its first entry becoming 0; face 0 keeps its
    // entries.
    EXPECT_EQ(mesh->faces[0].vertices[0], 1);
    EXPECT_EQ(mesh->faces[1].vertices[0], 0);
}

// Marks 1 on surface 2 and 2 on surface 5 form a pair; deleting surface 5 clears the mark on 2 and
// frees its range record.
TEST_F(RenumberTest, RangeMarksEndTogether) {
    make_surfaces(6);
    surface(2).range_mark = 1;
    surface(2).range_record = alloc_array_of<SurfaceRangeRecord>(1);
    surface(2).range_record->values = alloc_array_of<double>(4);
    surface(5).range_mark = 2;
    ASSERT_EQ(delete_surface(5), 0);
    EXPECT_EQ(surface(2).range_mark, 0);
    EXPECT_EQ(surface(2).range_record, nullptr);
}

// A stand-in for the optimisation code: a small variable table that follows the surfaces.
struct FakeVariables {
    // Static members, so the plain function pointers in OptimiseLinks can reach them without
    // captures; their contents persist across tests.
    static inline std::vector<OptimiseVariableRef> table;
    static inline std::vector<std::string> calls;
    // An empty table gives -1, meaning there are no variables.
    static int highest() { return static_cast<int>(table.size()) - 1; }
    // Indexes without a bounds check; callers have to stay within 0..highest().
    static OptimiseVariableRef at(int i) { return table[static_cast<std::size_t>(i)]; }
    // The three hooks record one line per call, so the test can check both the order and the
    // count.
    static void inserted(int s) { calls.push_back("insert " + std::to_string(s)); }
    static void deleted(int s) { calls.push_back("delete " + std::to_string(s)); }
    static void new_lens() { calls.push_back("new"); }
};

TEST_F(RenumberTest, TheOptimisationCodeIsToldOfEveryRenumbering) {
    // Only the first five hooks are filled in: highest, at, inserted, deleted and new_lens.
    const OptimiseLinks links = {FakeVariables::highest,
                                 FakeVariables::at,
                                 FakeVariables::inserted,
                                 FakeVariables::deleted,
                                 FakeVariables::new_lens,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
    // Cleared because the static log outlives earlier tests.
    FakeVariables::calls.clear();
    set_optimise_links(&links);
    make_surfaces(4);
    ASSERT_EQ(insert_surface(2), 0);
    ASSERT_EQ(delete_surface(3), 0);
    ASSERT_EQ(lens_new(), 0);
    // Exactly three entries, so make_surfaces sends no notification; each renumbering and the new
    // lens send one.
    EXPECT_EQ(FakeVariables::calls, (std::vector<std::string>{"insert 2", "delete 3", "new"}));
}

TEST_F(RenumberTest, VariablesAreFoundByTypeSurfaceAndConfiguration) {
    // No links have been set in this test yet, so the lookup reports false; the index pointer may
    // be null.
    EXPECT_FALSE(find_curvature_variable(1, nullptr));  // no optimisation code: no variables
    // Each entry holds type, surface and configuration; the finders below show the first entry as
    // a thickness, the second as a curvature and the third as a glass variable.
    FakeVariables::table = {{3, 2, 0}, {1, 2, 2}, {6, 3, 0}};
    const OptimiseLinks links = {FakeVariables::highest,
                                 FakeVariables::at,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
    set_optimise_links(&links);
    int index = -1;
    EXPECT_TRUE(find_thickness_variable(2, &index));
    EXPECT_EQ(index, 0);
    // The curvature entry belongs to configuration 2, so it cannot be found until the current
    // configuration is 2.
    EXPECT_FALSE(find_curvature_variable(2, &index));  // configuration 2 only
    lens_data().current_configuration = 2;
    EXPECT_TRUE(find_curvature_variable(2, &index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(find_glass_variable(3, &index));
    EXPECT_EQ(index, 2);
    // The glass variable is on surface 3 only.
    EXPECT_FALSE(find_glass_variable(2, &index));
}

TEST_F(RenumberTest, CurrentSurfaceAndTheGroupBeingBuilt) {
    make_surfaces(4);
    // make_surfaces(4) leaves the image at 5; setting 6 extends the lens so that 6 becomes the
    // image.
    set_current_surface(6);  // beyond the image: the lens grows
    EXPECT_EQ(lens_data().image_surface, 6);
    EXPECT_EQ(lens_data().current_surface, 6);
    // 13 lies beyond the last record, 12, so the call is ignored.
    set_current_surface(13);  // beyond the limit: ignored
    EXPECT_EQ(lens_data().current_surface, 6);

    // A group command opened a group at 2; stepping on closes it at the current surface.
    make_group(2, 3, kGroupElement);
    // Surface 3 is set back to inner, leaving the group with a start but no last member, as if it
    // were still being built.
    surface(3).group_role = kRoleInner;
    LensData& l = lens_data();
    l.current_surface = 4;
    l.group_start = 2;
    l.group_kind_pending = kGroupElement;
    l.group_pending = 1;
    // Moving on from 4 closes the pending group at 4, the surface that was current before the
    // step.
    set_current_surface(5);
    EXPECT_EQ(surface(4).group_kind, kGroupElement);
    EXPECT_EQ(surface(4).group_role, kRoleLast);
    EXPECT_EQ(l.group_pending, 0);
    // Stepping back into the group 2..4 sets group_start to 2 and flags a started group, not an
    // inner one.
    set_current_surface(3);
    EXPECT_EQ(l.group_start, 2);
    EXPECT_NE(test_state_flag(kFlagGroupStarted), 0);
    EXPECT_EQ(test_state_flag(kFlagGroupInner), 0);
}

}  // namespace
