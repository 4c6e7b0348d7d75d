// The special-data, wavelength, system-data and optimisation-parameters sheets on Qt, opened by
// their commands typed at a row of surface 2 of the lens's sheet: a value typed into a cell (click,
// keys, Enter) is the lens, and the cell is drawn as the same sheet draws the lens entered by
// commands.
#include <string>
#include <utility>
#include <vector>

#include "entry/small_surface_sheets.h"
#include "entry/wavelength_sheet.h"
#include "runtime/command_levels.h"
#include "runtime/table_messages.h"
#include "tests/entry/sheet_qt/sheet_qt_fixture.h"
#include "ui/grid_cells.h"

namespace {

using QtSpecialSheet = tavo_test::QtNestedSheet;
using tavo_test::NestedCase;

TEST_F(QtSpecialSheet, AValueTypedIntoASheetIsTheLensAndIsDrawnAsEntered) {
    const NestedCase cases[] = {
        {"decentre", "specialspr 7", "DCY 2.5", kCmdDcyL, 2, "2.5", kCmdDcxL, 2,
         [] { return surface(2).decentre->dcy; }},
        {"standard asphere", "specialspr 11", "AD 1e-5", kCmdAdL, 2, "1e-5", kCmdAeL, 2,
         [] { return surface(2).asphere->entered[2]; }},
        {"gradient index", "specialspr 36", "GDT ARG;NZ1 WV2 1.6", kCmdNz1L, 1, "1.6", kCmdNz2L, 1,
         [] { return surface(2).grin->coefficients[4][1]; }},
        // The wavelength cell offers the standard lines when Enter activates it; its row's
        // weight takes the typed value.
        {"wavelength weight", "wavelength_sheet", "WW2 0.5", kCmdWw, 1, "0.5", kCmdWw, 0,
         [] { return lens_data().wavelengths[1].weight; }},
        {"temperature", "open_aux_sheet 6", "TEM 25 1", kCmdTem, 0, "25", kCmdPre, 0,
         [] { return lens_data().temperature; }},
        {"damping", "open_aux_sheet 3", "OPDF 0.05", kCmdOpdfL, 0, "0.05", kCmdOpdsL, 0,
         [] { return lens_data().optimise_params->damping; }},
    };
    for (const NestedCase& c : cases) check_typed_is_entered(c);
}

// The section radios of the conic and toric sheet and the switches of the system-data sheet
// show their labels whole: the circle stands in the two blanks before each label. A click on a
// section radio chooses its section.
TEST_F(QtSpecialSheet, RadiosShowTheirLabelsWholeAndTakeAClick) {
    // The cell of a radio, on or off.
    const auto find = [](int field, int index, GridCell* cell) {
        for (const int kind : {kGridKindRadioOn, kGridKindRadioOff}) {
            cell->field_code = field | kind;
            cell->field_index = index;
            if (grid_find_cell(*cell) == 1) return true;
        }
        return false;
    };
    struct Radio {
        int field;
        int index;
        int message;
    };
    struct Sheet {
        const char* open;  // typed at surface 2's row
        std::vector<Radio> radios;
    };
    const Sheet sheets[] = {
        {"specialspr 10",
         {{kFieldSectionRotational, 2, kMsgSectionRotational},
          {kFieldSectionCylinder, 2, kMsgSectionCylinder},
          {kFieldSectionToric, 2, kMsgSectionToric}}},
        {"open_aux_sheet 6",
         {{kCmdOpdw, 0, kMsgZoeOff},
          {kCmdOpdw, 1, kMsgZoeOn},
          {kCmdEpxy, 0, kMsgExitPupilOff},
          {kCmdEpxy, 1, kMsgExitPupilOn}}},
    };
    for (const Sheet& sheet : sheets) {
        SCOPED_TRACE(sheet.open);
        open_sheet_on_lens("45");
        click(kThicknessCell, 2);
        type(sheet.open);
        ASSERT_EQ(level_count(), 2);
        for (const Radio& r : sheet.radios) {
            GridCell cell;
            ASSERT_TRUE(find(r.field, r.index, &cell)) << r.field;
            std::string label = msg_text(r.message);
            label = label.substr(0, label.find('\n'));
            EXPECT_EQ(std::string(cell.text, 2 + label.size()), "  " + label);
        }
        if (sheet.radios.front().field != kFieldSectionRotational) {
            leave_sheet();
            continue;
        }
        // Toric, then back to rotationally symmetric, by clicks on the circles.
        for (const auto& [field, toric] :
             {std::pair{kFieldSectionToric, true}, std::pair{kFieldSectionRotational, false}}) {
            GridCell cell;
            ASSERT_TRUE(find(field, 2, &cell));
            press_on_cell(cell.field_code, 2);
            ASSERT_TRUE(find(field, 2, &cell));
            EXPECT_EQ(grid_entry_kind(cell.field_code), kGridKindRadioOn) << field;
            EXPECT_EQ(surface(2).toric != 0, toric) << field;
        }
        leave_sheet();
    }
}

}  // namespace
