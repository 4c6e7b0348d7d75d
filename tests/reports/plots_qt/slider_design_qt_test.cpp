// The slider design window on the Qt backend (offscreen): moving a slider changes the picture of
// graphics window 7 as the screen shows it; the sheet left by OK, Cancel or its close box leaves
// the user's spot diagram.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QWidget>
#include <string>
#include <vector>

#include "graphics/graphics_sliders.h"
#include "graphics/graphics_window.h"
#include "lens/lens_data.h"
#include "reports/slider_design.h"
#include "runtime/command_levels.h"
#include "runtime/dispatch.h"
#include "runtime/messages.h"
#include "tests/app/main_loop_qt/painted_text.h"
#include "tests/entry/sheet_qt/sheet_qt_fixture.h"
#include "tests/reports/slider_lenses.h"
#include "tests/support/qt_session.h"
#include "ui/window_table.h"

namespace {

using slider_test::kCatalogueTriplet;

QImage grab_window_7() {
    QApplication::processEvents();
    // Graphics window 7 is window number 13.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (QWidget* w = top->findChild<QWidget*>("tavo_surface_13")) {
            return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        }
    }
    return {};
}

TEST(SliderDesignQt, AMovedSliderChangesTheLensPicture) {
    tavo_test::QtSession session;
    ASSERT_EQ(session.start(), 0);
    for (const std::string& line : kCatalogueTriplet) {
        ASSERT_EQ(run_command_string(line.c_str(), 0), 0) << line << ": " << error_text_buffer();
    }
    SliderDesignState& st = slider_design_state();
    st.kind_a = kSliderThickness;
    st.surface_a = 2;
    st.value_a = surface(2).thickness;
    st.half_range_a = 4.0;
    st.analysis_kind = kSliderAnalysisFans;
    ASSERT_EQ(open_slider_windows(), 0) << error_text_buffer();
    const QImage before = grab_window_7();
    ASSERT_FALSE(before.isNull());
    // The picture is stable while nothing moves.
    ASSERT_EQ(grab_window_7(), before);

    int a = -1;
    for (int i = 0; i < kSliderCount; ++i) {
        if (slider(i).id == kSliderIdA) a = i;
    }
    ASSERT_GE(a, 0);
    slider_scroll(a, 3, 0);
    slider_scroll(a, 3, 0);
    const QImage after = grab_window_7();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after, before);
    EXPECT_NEAR(surface(2).thickness, 5.26 + 1.6, 1e-6);
}

// The sheet with its strip of buttons, the user's own spot diagram made before it.
class SliderDesignSheetQt : public tavo_test::QtSheet {
protected:
    void SetUp() override {
        tavo_test::copy_toolbar_bitmaps(run_.tree.root());
        QtSheet::SetUp();
    }
    // The figures spot_sizes lists in text window 1: its heading and its row.
    std::string sizes() {
        const std::string mark = "sizes " + std::to_string(++marks_);
        type("print \"" + mark + "\"");
        type("spot_sizes 0 0");
        const std::string shown = tavo_test::area_text(platform::kWindowText1);
        const std::size_t at = shown.rfind(mark + "\n");
        const std::size_t heading = shown.find("RMS Y", at == std::string::npos ? 0 : at);
        if (at == std::string::npos || heading == std::string::npos) return "(no " + mark + ")";
        const std::size_t row_end = shown.find('\n', shown.find('\n', heading) + 1);
        return shown.substr(heading, row_end - heading);
    }
    int marks_ = 0;
};

// A spot diagram made by hand ("spd mon 20" at the 0.7 field) lists the same sizes in the sheet
// and after it, however it is left: OK (the windows open and draw diagrams of their own at their
// fields), Cancel or the close box. The sheet brought the lens up to date as it opened, and the
// sizes in it and after it were those of the spot-diagram settings' diagram.
TEST_F(SliderDesignSheetQt, OkCancelAndTheCloseBoxLeaveTheUsersSpotDiagram) {
    type("open \"" TAVO_INSTALL_DIR "/public/len\" \"cooke_triplet\"");
    type("trace_ref_ray 0.7 0 0 0 0");
    type("spd mon 20");
    const std::string before = sizes();
    ASSERT_NE(before.find("0.031592"), std::string::npos) << before;
    // OK opens the windows: side A's thickness with a range, and window 8's spot diagrams.
    SliderDesignState& st = slider_design_state();
    st.kind_a = kSliderThickness;
    st.surface_a = 2;
    st.half_range_a = 4.0;
    st.analysis_kind = kSliderAnalysisSpot;
    auto* ok = tavo_test::find_widget<QAbstractButton>(
        ("tavo_tool_3_" + std::to_string(kSheetOkCommand)).c_str());
    auto* cancel = tavo_test::find_widget<QAbstractButton>(
        ("tavo_tool_3_" + std::to_string(kSheetCancelCommand)).c_str());
    auto* sheet = tavo_test::find_widget<QMdiSubWindow>("tavo_window_3");
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(sheet, nullptr);
    const struct {
        const char* way;
        QAbstractButton* button;
    } ways[] = {{"OK", ok}, {"Cancel", cancel}, {"the close box", nullptr}};
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        type("slider_design");
        ASSERT_EQ(level_count(), 1);
        EXPECT_EQ(sizes(), before) << "in the sheet";
        if (w.button != nullptr) {
            w.button->click();
        } else {
            sheet->close();
        }
        settle();
        ASSERT_EQ(level_count(), 0);
        // OK drew the design's own diagrams in window 8.
        if (w.button == ok) {
            EXPECT_TRUE(graphics_record(kSliderAnalysisWindow).has_list());
        }
        EXPECT_EQ(sizes(), before);
    }
}

// A slider moved is a change on purpose: the lens is another, and the next analysis traces it
// from the user's field point with the spot-diagram settings, not the diagram made by hand
// before, nor a diagram of the design's own fields.
TEST_F(SliderDesignSheetQt, AMovedSliderLeavesTheFieldPointToTraceTheNewLens) {
    type("open \"" TAVO_INSTALL_DIR "/public/len\" \"cooke_triplet\"");
    type("trace_ref_ray 0.7 0 0 0 0");
    type("spd mon 20");
    const std::string before = sizes();
    // Side A the thickness of surface 2 with a range; the sheet reads its value as it opens.
    SliderDesignState& st = slider_design_state();
    st.kind_a = kSliderThickness;
    st.surface_a = 2;
    st.half_range_a = 4.0;
    st.analysis_kind = kSliderAnalysisSpot;
    type("slider_design");
    ASSERT_EQ(level_count(), 1);
    auto* ok = tavo_test::find_widget<QAbstractButton>(
        ("tavo_tool_3_" + std::to_string(kSheetOkCommand)).c_str());
    ASSERT_NE(ok, nullptr);
    ok->click();
    settle();
    ASSERT_EQ(level_count(), 0);
    EXPECT_EQ(sizes(), before) << "the design drew at fields of its own";
    int a = -1;
    for (int i = 0; i < kSliderCount; ++i) {
        if (slider(i).id == kSliderIdA) a = i;
    }
    ASSERT_GE(a, 0);
    const double thickness = surface(2).thickness;
    slider_scroll(a, 3, 0);
    settle();
    ASSERT_NE(surface(2).thickness, thickness);
    const std::string moved = sizes();
    type("trace_ref_ray 0.7 0 0 0 0");
    EXPECT_EQ(moved, sizes());
    EXPECT_NE(moved, before);
}

}  // namespace

namespace {

// A word typed in the sheet that is no command ("ok", the button's word) is said to be none, and
// the sheet stays open with what was entered, as every other sheet stays; typed as keys into the
// command line or handed over whole, with a cell current or none.
TEST_F(SliderDesignSheetQt, AWordThatIsNoCommandKeepsTheSheet) {
    type("open \"" TAVO_INSTALL_DIR "/public/len\" \"cooke_triplet\"");
    for (const char* sheet : {"spot_settings", "slider_design"}) {
        for (const bool keys : {false, true}) {
            SCOPED_TRACE(std::string(sheet) + (keys ? " keys" : " line"));
            type(sheet);
            ASSERT_EQ(level_count(), 1);
            // A design the sheet's OK would take: side A's thickness with a range.
            SliderDesignState& st = slider_design_state();
            st.kind_a = kSliderThickness;
            st.surface_a = 2;
            st.half_range_a = 4.0;
            for (const char* word : {"ok", "banana", "OK", "cancel"}) {
                SCOPED_TRACE(word);
                if (keys) {
                    type_keys(word);
                    press(Qt::Key_Return);
                } else {
                    type(word);
                }
                EXPECT_EQ(level_count(), 1);
                EXPECT_EQ(slider_design_state().half_range_a, 4.0);
            }
            type("exit_levels 1");
            ASSERT_EQ(level_count(), 0);
        }
    }
}

}  // namespace
