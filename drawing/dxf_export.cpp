/*
 * Writes lens drawings as DXF. cmd_export_drawing takes a generic export request and rearranges
 * its argument cells into the layout of either the IGES or the DXF export command, then calls that
 * command directly. cmd_export_dxf opens the output file, places the lens drawing and the
 * field-ray drawing between file start and end markers, and hands the result to the file object to
 * finish. write_dxf_header opens the ENTITIES section with comment lines about the lens, and
 * write_dxf_trailer closes it with ENDSEC and EOF.
 */
#include "drawing/dxf_export.h"

#include <optional>
#include <string>

#include "drawing/cad_export_file.h"
#include "drawing/cad_output.h"
#include "drawing/draw_lens.h"
#include "drawing/draw_rays.h"
#include "drawing/iges_export.h"
#include "lens/lens_data.h"
#include "runtime/arg_cells.h"
#include "runtime/command_levels.h"
#include "runtime/table_format.h"
#include "tables/table_names.h"
#include "trace/scoped_value.h"

namespace {

// These are the values of argument 0 of cmd_export_drawing; any other value makes the command
// return 0 without doing anything.
constexpr int kFormatDxf = 0;
constexpr int kFormatIges = 1;

}  // namespace

void write_dxf_header() {
    const LensData& lens = lens_data();
    // Group code 999 marks a DXF comment, so each free-text line is preceded by it.
    cad_write_line("999");
    cad_write_line(
        (std::string("TAVO Optical Design Program DXF Output, Version ") + kProgramVersion)
            .c_str());
    cad_write_line("999");
    cad_write_line((std::string("Lens ID: ") + lens.title).c_str());
    cad_write_line("999");
    cad_write_line((std::string("Designer: ") + lens.designer).c_str());
    char unit[kCadNumberText];
    format_cad_number(lens.units, unit);
    cad_write_line("999");
    cad_write_line((std::string("mm per LENS UNIT (1=mm, 25.4=inches, etc.): ") + unit).c_str());
    // Group code 0 with SECTION, then group code 2 with the section name, opens the section that
    // all later entities are written into.
    cad_write_line("  0");
    cad_write_line("SECTION");
    cad_write_line("  2");
    cad_write_line("ENTITIES");
}

void write_dxf_trailer() {
    // A polyline left open would swallow the end of the section.
    dxf_section(kCadPolylineEnd);
    cad_write_line("  0");
    cad_write_line("ENDSEC");
    cad_write_line("  0");
    cad_write_line("EOF");
}

int cmd_export_dxf() {
    CadExportFile file;
    // Argument 5 is the file name. A cancelled open ends the command with 0, and any other
    // non-zero code is passed back unchanged.
    if (const int r = file.open(arg_string(5), kCadModeDxf, 5); r != 0)
        return r == kCadExportCancelled ? 0 : r;
    // The model view is written in lens coordinates, whatever DLCV asks.
    DrawingConditions* c = lens_data().drawing_conditions;
    std::optional<ScopedValue<std::int32_t>> dlcv;
    // The optional holds the ScopedValue only when a drawing-conditions record exists and argument
    // 0 asks for the model view. It lives until return, so it covers both drawing commands and
    // file.finish.
    if (c != nullptr && arg_int(0) == kDrawViewModel) dlcv.emplace(c->dlcv, 0);
    dxf_section(kCadFileStart);
    // Field rays are drawn only if the lens drawing returned 0. The end marker is written either
    // way, and finish receives the first failure code.
    int result = cmd_draw_lens();
    if (result == 0) result = cmd_draw_field_rays();
    dxf_section(kCadFileEnd);
    return file.finish(result);
}

int cmd_export_drawing() {
    const int format = arg_int(0);
    if (format != kFormatDxf && format != kFormatIges) return 0;
    const int view = arg_int(1);
    // The first 8 cells are copied, with missing ones taken as integer 0, before the scratch scope
    // replaces the argument vector, so later reads do not go through the old cells.
    ArgCell given[8];
    for (int i = 0; i < 8; ++i) {
        const ArgCell* cell = arg_cell(i);
        given[i] = cell != nullptr ? *cell : int_cell(0);
    }
    ScratchCallScope scope;
    ArgCell** cells = scope.scratch();
    if (format == kFormatIges) {
        // For IGES, given cells 2, 3, 4, 5 and 7 become arguments 0 to 4; given cells 0, 1 and 6
        // are dropped.
        const int from[5] = {2, 3, 4, 5, 7};
        for (int i = 0; i < 5; ++i) *cells[i] = given[from[i]];
        set_arg_vector(cells, 5);
        // The current command is switched before the call so that the export command runs as if it
        // had been issued itself.
        set_current_command(kCmdExportIges);
        record_command_text();
        return cmd_export_iges();
    }
    ArgCell every = int_cell(0);
    every.status = kArgGiven;
    ArgCell kind = given[1];
    ArgCell selection = given[3];
    // Example: view kDxfViewModelEvery sends kind kDrawViewModel, selection 0 and every 1.
    // kDxfViewModel keeps the given kind but forces selection 0. Any other view passes given cells
    // 1 and 3 through with every 0.
    if (view == kDxfViewModelEvery) {
        every.value.i = 1;
        kind = int_cell(kDrawViewModel);
        kind.status = kArgGiven;
        selection = int_cell(0);
        selection.status = kArgGiven;
    } else if (view == kDxfViewModel) {
        selection = int_cell(0);
        selection.status = kArgGiven;
    }
    *cells[0] = kind;
    *cells[1] = selection;
    *cells[2] = every;
    *cells[3] = given[4];
    *cells[4] = given[5];
    *cells[5] = given[6];
    // The DXF layout is kind, selection, every, then given cells 4, 5 and 6. Cell 5 is therefore
    // given cell 6, which cmd_export_dxf reads as its file name, and cell 0 is the kind it
    // compares with kDrawViewModel.
    set_arg_vector(cells, 6);
    set_current_command(kCmdExportDxf);
    record_command_text();
    return cmd_export_dxf();
}
