// The rows of the lens-entry sweep through the graphical surface sheet: each line typed by keys
// into the sheet's command line, and pasted as surface data onto the row after its surface, must
// leave the lens the same line typed at the command line leaves (the file it saves, byte for
// byte) and the same surface current afterwards. A part of the rows runs in one start of the
// program, each row on the lens opened anew.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "tests/entry/sheet_qt/sheet_qt_fixture.h"
#include "tests/support/lens_entry_rows.h"
#include "tests/support/special_data_lens.h"
#include "tests/support/sweep_parts.h"
#include "tests/support/temp_tree.h"

namespace {

// Each row runs three doors in the program the test started, each on the lens opened anew.
constexpr std::size_t kRowsPerPart = 24;

// The sanitizer build's sample: each class of row (tavo_test::lens_entry_class) runs there beside
// every sixth row, in parts three times as long (a started program and its windows for each part
// were much of the sweep there).
constexpr std::size_t kSampleStride = 6;

// The lens of the sweep with its module (an element) held by surface 1 alone: a surface inside
// a module has no row number to choose, and the lines pasted for surface 1 go before row 2.
std::string base_lens() {
    std::string lens = tavo_test::special_data_lens("Doors");
    const std::string end = "LME\n", after = "ELMSF2 1 0.1 0.2 0.3 0.4 0.5\n";
    const std::size_t at = lens.find(end);
    if (at == std::string::npos || lens.find(after) == std::string::npos) return "";
    lens.erase(at, end.size());
    lens.insert(lens.find(after) + after.size(), end);
    return lens;
}

class LensEntryDoorsQt : public tavo_test::QtSheet,
                         public ::testing::WithParamInterface<tavo_test::SweepPart> {
protected:
    std::string folder() const { return "\"" + run_.tree.base().string() + "\""; }

    void open_base() {
        type("open " + folder() + " base no");
        ASSERT_EQ(level_count(), 0);
        ASSERT_EQ(lens_data().image_surface, 12) << "the base lens did not open";
    }
    // A line typed by keys into the command line and entered with Return, as a user types it.
    void key_in(const std::string& line) {
        ASSERT_NE(line_edit(), nullptr);
        line_edit()->clear();
        send_keys(line);
        press(Qt::Key_Return);
    }
    // Surface data on the desktop clipboard, as a copy in another of the program's windows
    // leaves it: the lines, each ended by ';'.
    static void put_on_clipboard(const std::string& lines) {
        auto* data = new QMimeData;
        data->setData(platform::kSurfaceClipboardMime, QByteArray::fromStdString(lines));
        data->setText(QString::fromStdString(lines));
        QGuiApplication::clipboard()->setMimeData(data);
    }
    // What a door left: the lens as its file holds it, and the surface current.
    struct Left {
        std::string file;
        int surface = -1;
    };
    Left saved_as(const std::string& name) {
        Left left;
        left.surface = lens_data().current_surface;
        type("save_as " + folder() + " " + name);
        left.file = tavo_test::read_file(run_.tree.base() / (name + ".len"));
        return left;
    }
};

TEST_P(LensEntryDoorsQt, TypedAndPastedInTheSheetLeaveTheLensTypedLeaves) {
    tavo_test::copy_toolbar_bitmaps(run_.tree.root());
    const std::vector<tavo_test::LensEntryRow> rows = tavo_test::rows_of(
        tavo_test::lens_entry_rows(), GetParam(), kSampleStride, tavo_test::lens_entry_class);
    ASSERT_FALSE(rows.empty());
    ASSERT_FALSE(base_lens().empty()) << "the sweep's lens has no module of surfaces 1 and 2";
    run_.tree.write_file("base.len", "// TAVO 5.40 0 0 0\n" + base_lens());

    for (std::size_t r = 0; r < rows.size(); ++r) {
        const tavo_test::LensEntryRow& row = rows[r];
        SCOPED_TRACE(row.name + ": " + row.line);
        const std::string at = "gto " + std::to_string(row.surface);
        const std::string id = std::to_string(GetParam().first + r);

        open_base();
        type(at);
        if (!row.before.empty()) type(row.before);
        type(row.line);
        const Left typed = saved_as("typed" + id);
        ASSERT_GT(typed.file.size(), 500u) << typed.file;

        open_base();
        type("surface_sheet");
        ASSERT_EQ(level_count(), 1);
        key_in(at);
        if (!row.before.empty()) key_in(row.before);
        key_in(row.line);
        leave_sheet();
        const Left keyed = saved_as("keyed" + id);
        EXPECT_EQ(keyed.file, typed.file) << "typed into the sheet";
        EXPECT_EQ(keyed.surface, typed.surface) << "typed into the sheet";

        // Paste, then the row chosen by its number: the lines pasted run at the surface before
        // it, where rows pasted go.
        open_base();
        type("surface_sheet");
        ASSERT_EQ(level_count(), 1);
        put_on_clipboard((row.before.empty() ? "" : row.before + ";") + row.line + ";");
        key_in("grid_paste");
        press_on_cell(kGridKindRowSelector, row.surface + 1);
        leave_sheet();
        const Left pasted = saved_as("pasted" + id);
        EXPECT_EQ(pasted.file, typed.file) << "pasted into the sheet";
        EXPECT_EQ(pasted.surface, typed.surface) << "pasted into the sheet";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keywords, LensEntryDoorsQt,
    ::testing::ValuesIn(tavo_test::sweep_parts(tavo_test::lens_entry_rows().size(),
                                               tavo_test::sampled_part_rows(kRowsPerPart))),
    tavo_test::sweep_part_name);

}  // namespace
