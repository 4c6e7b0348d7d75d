// The surface-data commands one by one on surface 2 of a small lens: what each stores, and the
// edge cases of radius, aperture, media, notes, switches and the skip link.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/state_flags.h"
#include "tests/entry/entry_fixture.h"

namespace {

using entry_test::Entry;

TEST_F(Entry, SurfaceDataLinesStoreTheirFields) {
    struct Case {
        std::vector<std::string> lines;
        std::function<bool(const SurfaceRecord&)> holds;
    };
    const Case cases[] = {
        {{"CV 0.02"},
         [](const SurfaceRecord& s) { return s.curvature == 0.02 && s.curvature_kind == 0; }},
        {{"CVF 0.03"},
         [](const SurfaceRecord& s) { return s.curvature == 0.03 && s.curvature_kind == 6; }},
        {{"CTF 0.04"},
         [](const SurfaceRecord& s) { return s.curvature == 0.04 && s.curvature_kind == 7; }},
        {{"RDF 25"},
         [](const SurfaceRecord& s) { return s.curvature == 1.0 / 25 && s.curvature_kind == 6; }},
        {{"RTF -25"},
         [](const SurfaceRecord& s) { return s.curvature == -1.0 / 25 && s.curvature_kind == 7; }},
        // A radius of 0 is a plane; 1e-40 is the least radius a surface holds.
        {{"RD 0"}, [](const SurfaceRecord& s) { return s.curvature == 0.0; }},
        {{"RD 1e-40"}, [](const SurfaceRecord& s) { return s.curvature == 1e40; }},
        {{"THF 7"},
         [](const SurfaceRecord& s) { return s.thickness == 7.0 && s.thickness_kind == 8; }},
        // An aperture of 0 is computed by the set-up.
        {{"AP 0"},
         [](const SurfaceRecord& s) { return s.aperture_kind == 0 && s.aperture_check == 0; }},
        {{"APF 4"},
         [](const SurfaceRecord& s) { return s.aperture_kind == 7 && s.aperture_radius == 4; }},
        {{"AP -6"},
         [](const SurfaceRecord& s) { return s.aperture_kind == 1 && s.aperture_radius == 6; }},
        {{"AIF"},
         [](const SurfaceRecord& s) {
             return s.medium_kind == 10 && std::strcmp(s.medium_name, "AIR       ") == 0;
         }},
        {{"RFH"},
         [](const SurfaceRecord& s) {
             return s.medium_kind == 4 && std::strcmp(s.medium_name, "REFL_HATCH") == 0;
         }},
        {{"RFL"},
         [](const SurfaceRecord& s) {
             return s.medium_kind == 4 && std::strcmp(s.medium_name, "REFLECT   ") == 0;
         }},
        {{"TCE 85"}, [](const SurfaceRecord& s) { return s.medium_tce == 85.0; }},
        {{"CC -1"}, [](const SurfaceRecord& s) { return s.conic == -1.0; }},
        // GOR and DOR write the same order.
        {{"GOR 3", "DOR -1"}, [](const SurfaceRecord& s) { return s.diffraction_order == -1; }},
        {{"FRN 2"}, [](const SurfaceRecord& s) { return s.fresnel == 1; }},
        {{"FRN 0"}, [](const SurfaceRecord& s) { return s.fresnel == 0; }},
        {{"TIR YES"}, [](const SurfaceRecord& s) { return s.tir_only == 1; }},
        {{"NOT \"a note\"", "NOT \"\""}, [](const SurfaceRecord& s) { return s.note == nullptr; }},
        {{"SKP 4"}, [](const SurfaceRecord& s) { return s.skip_to == 4; }},
        {{"SKP 4", "SKP 0"}, [](const SurfaceRecord& s) { return s.skip_to == 0; }},
    };
    const std::vector<std::string> lens = {"LEN NEW \"Surfaces\"",
                                           "NXT",
                                           "SRF 50 5 N-BK7 10",
                                           "SRF -50 3 AIR 10",
                                           "SRF 40 4 N-F2 9",
                                           "NXT",
                                           "END"};
    for (const Case& c : cases) {
        run_all(lens);
        run_all({"LEN", "GTO 2"});
        for (const std::string& line : c.lines) {
            ASSERT_EQ(run(line), 0) << line << ": " << error_text();
        }
        EXPECT_TRUE(c.holds(surface(2))) << c.lines.back();
        run_all({"END"});
    }
}

TEST_F(Entry, SurfaceDataEdgeCases) {
    run_all({"LEN NEW \"Edges\"", "NXT", "SRF 50 5 N-BK7 10", "SRF -50 3 AIR 10", "NXT", "END"});
    run_all({"LEN"});
    // A mirror on the object surface leaves its medium; TIR there is refused.
    const SurfaceRecord object = surface(0);
    ASSERT_EQ(run("RFL"), 0) << error_text();
    EXPECT_STREQ(surface(0).medium_name, object.medium_name);
    EXPECT_EQ(surface(0).medium_kind, object.medium_kind);
    EXPECT_EQ(run("TIR YES"), kErrorTextReady);
    EXPECT_EQ(error_text(), "This command cannot be used on the object surface");

    // The skip target must lie after the current surface and inside the array.
    run_all({"GTO 2"});
    EXPECT_EQ(run("SKP 2"), kErrorTextReady);
    EXPECT_EQ(error_text(), "Surface 2 cannot skip to surface 2");
    EXPECT_EQ(run("SKP 13"), kErrorTextReady);
    // While a file is inserted its surface numbers move with it.
    lens_data().file_surface_offset = 1;
    lens_flags().reading_lens_file = 1;
    EXPECT_EQ(run("SKP 2"), 0) << error_text();
    EXPECT_EQ(surface(2).skip_to, 3);
    lens_flags().reading_lens_file = 0;
    lens_data().file_surface_offset = 0;

    // A radius the lens would take as flat, a curvature beyond the least radius's: refused.
    for (const char* line : {"RD 1e-41", "RDF -9e-41", "CV 1.1e40", "CVF -2e40"}) {
        const double curvature = surface(2).curvature;
        EXPECT_EQ(run(line), kErrorTextReady) << line;
        EXPECT_NE(error_text().find("is not taken"), std::string::npos) << error_text();
        EXPECT_EQ(surface(2).curvature, curvature) << line;
    }

    // SRF with a radius the lens takes as flat: the line fails with the reason before anything
    // of the surface changes, and still ends its surface, as it does on every path a block's
    // line comes by (typed, a lens file, the sheet).
    const SurfaceRecord kept = surface(2);
    EXPECT_EQ(run("SRF 1e-50 2 AIR 7"), kErrorTextReady);
    EXPECT_NE(error_text().find("The radius 1e-50 is not taken"), std::string::npos);
    EXPECT_EQ(surface(2).curvature, kept.curvature);
    EXPECT_EQ(surface(2).thickness, kept.thickness);
    EXPECT_EQ(surface(2).aperture_radius, kept.aperture_radius);
    EXPECT_EQ(lens_data().current_surface, 3);
    ASSERT_EQ(run("gto 2"), 0) << error_text();
    // A glass no catalogue holds, in a block: air in its place, said so by its whole name (one
    // longer than a glass name is no catalogue's), and the rest of the surface entered before the
    // step to the next.
    take_output();
    ASSERT_EQ(run("SRF 30 2 NOSUCHGLASS12 7"), 0) << error_text();
    EXPECT_NE(take_output().find("Glass NOSUCHGLASS12 is in no catalogue: surface 2 is air\nAIR\n"),
              std::string::npos);
    EXPECT_EQ(surface(2).medium_kind, kMediumAir);
    EXPECT_EQ(surface(2).curvature, 1.0 / 30);
    EXPECT_EQ(surface(2).thickness, 2.0);
    EXPECT_EQ(surface(2).aperture_radius, 7.0);
    EXPECT_EQ(lens_data().current_surface, 3);
    run_all({"END"});
    // Entered at a named surface, the same line does the same: air, with the rest of its line.
    for (const char* line : {"srf 2 40 3 \"NOSUCHGLASS12\" 0", "srf 2 40 3 \"NOSUCHGLAS\" 0"}) {
        SCOPED_TRACE(line);
        take_output();
        ASSERT_EQ(run(line), 0) << error_text();
        EXPECT_NE(take_output().find("is in no catalogue: surface 2 is air\nAIR\n"),
                  std::string::npos);
        EXPECT_EQ(surface(2).medium_kind, kMediumAir);
        EXPECT_EQ(surface(2).curvature, 1.0 / 40);
        EXPECT_EQ(surface(2).thickness, 3.0);
        EXPECT_EQ(surface(2).aperture_radius, 0.0);
    }
}

}  // namespace
