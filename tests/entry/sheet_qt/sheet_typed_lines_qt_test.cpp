// Command lines typed key by key into the command box while the surface sheet is open (Ctrl+E),
// with error boxes on as a user has them: a line that names its surface is refused as a lens
// block refuses it, and one that fails comes back selected with its reason on the status line,
// as it does outside, with no box to dismiss.
#include <filesystem>
#include <fstream>
#include <string>

#include "entry/sheet_values.h"
#include "tests/entry/sheet_qt/sheet_qt_fixture.h"
#include "tests/support/modal_answers.h"

namespace sheet_typed_lines_test {

constexpr int kThicknessCell = kFieldThickness;

class QtSheetTypedLines : public tavo_test::QtSheet {
protected:
    void lens_and_sheet_by_key() {
        for (const char* line : {"LEN NEW \"Typed\"", "TH 100", "NXT", "SRF 50 5 N-BK7 10", "AST",
                                 "SRF -50 45 AIR 10", "END"}) {
            type(line);
        }
        // The frame's menus, whose accelerator Ctrl+E opens the sheet.
        ASSERT_NE(tavo_test::menu_item("Lens", "Surface sheet"), nullptr);
        press(Qt::Key_E, Qt::ControlModifier);
        ASSERT_EQ(level_count(), 1);
        ASSERT_NE(surface_sheet_state().open, 0);
    }
    void type_line(const std::string& line) {
        line_edit()->selectAll();
        type_keys(line);
        press(Qt::Key_Return);
    }
};

TEST_F(QtSheetTypedLines, ALineNamingItsSurfaceIsRefusedAsInABlockAndComesBackSelected) {
    struct Case {
        const char* typed;
        double radius_2;  // surface 2's radius and conic afterwards
        double conic_2;
        const char* reason;  // on the status line when the line fails, else null
    };
    const Case cases[] = {
        {"rd -40 2", -50.0, 0.0, "Too many arguments"},
        {"cc -1 2", -50.0, 0.0, "Too many arguments"},
        {"rd 80 33", -50.0, 0.0, "Too many arguments"},
        {"rd -40", -50.0, 0.0, nullptr},
        {"rd -40 2 7", -50.0, 0.0, "Too many arguments"},
    };
    for (const bool cell_clicked : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (cell_clicked ? " at a clicked cell" : ""));
            // Error boxes as the program has them unless the user turns them off.
            set_setting_flag(kSetNoErrorBoxes, 0);
            lens_and_sheet_by_key();
            if (cell_clicked) click(kThicknessCell, 1);
            // No box may come: a wait the test does not answer fails it.
            tavo_test::ModalAnswers none;
            type_line(c.typed);
            settle();
            EXPECT_EQ(none.waits_seen(), 0);
            EXPECT_EQ(level_count(), 1);
            EXPECT_DOUBLE_EQ(get_lens_value(kFieldRadius, 2), c.radius_2);
            EXPECT_DOUBLE_EQ(surface(2).conic, c.conic_2);
            const std::string status = qt_->status_text();
            if (c.reason != nullptr) {
                EXPECT_NE(status.find(c.reason), std::string::npos) << status;
                EXPECT_EQ(line_edit()->text().toStdString(), c.typed);
                EXPECT_EQ(line_edit()->selectedText().toStdString(), c.typed);
            } else {
                EXPECT_EQ(status.find("rror"), std::string::npos) << status;
                EXPECT_NE(line_edit()->text().toStdString(), c.typed);
            }
            leave_sheet();
        }
    }
}

// A name typed in quotes at the medium cell is the cell's text, a glass name and never a command,
// however it reads ("end" is END unquoted): one in no catalogue is refused with its reason on the
// status line, and the surface keeps its medium.
TEST_F(QtSheetTypedLines, AQuotedNameAtTheMediumCellIsAGlassName) {
    const struct {
        const char* typed;
        const char* medium;  // surface 2's medium afterwards
        const char* reason;  // on the status line, or null
    } cases[] = {
        {"\"end\"", "AIR", "Glass END is in no glass catalogue"},
        {"\"xyz\"", "AIR", "Glass XYZ is in no glass catalogue"},
        {"\"n-sf6\"", "N-SF6", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        lens_and_sheet_by_key();
        click(kGridKindTextNoCommand | kFieldMedium, 2);
        type_line(c.typed);
        settle();
        EXPECT_EQ(level_count(), 1);
        EXPECT_EQ(std::string(surface(2).medium_name).rfind(c.medium, 0), 0u)
            << surface(2).medium_name;
        const std::string status = qt_->status_text();
        if (c.reason != nullptr) {
            EXPECT_NE(status.find(c.reason), std::string::npos) << status;
        } else {
            EXPECT_EQ(status.find("rror"), std::string::npos) << status;
        }
        // END alone from the cell still in edit is lens entry, never the cell's text: the surface
        // sheet reads it as IMS and stays, and is left by its way out.
        type_line("END");
        settle();
        EXPECT_EQ(level_count(), 1);
        EXPECT_EQ(std::string(surface(2).medium_name).rfind(c.medium, 0), 0u)
            << surface(2).medium_name;
        // Another cell chosen, the sheet is left by its way out.
        click(kThicknessCell, 1);
        leave_sheet();
        ASSERT_EQ(level_count(), 0);
    }
}

// A line typed in the sheet that would open another lens, cancelled at the Save question, or
// answered Yes there with a save that then fails, leaves the lens, the sheet's row and the
// current surface as they were: the next line typed works on the surface it did before.
TEST_F(QtSheetTypedLines, AnOpenCancelledOrWhoseSaveFailsLeavesTheSheetAtItsRow) {
    namespace fs = std::filesystem;
    const fs::path base = run_.tree.base();
    fs::copy_file(TAVO_INSTALL_DIR "/public/len/achromat.len", base / "achromat.len");
    lens_and_sheet_by_key();
    leave_sheet();
    fs::create_directories(base / "own");
    type("save_as \"" + (base / "own").string() + "\" x");
    const std::string own = (base / "own" / "x.len").string();
    ASSERT_EQ(std::string(get_setting_text(kSetLensFile, 0)), own);
    // Its folder becomes a plain file: no save of the lens can be written.
    fs::remove_all(base / "own");
    std::ofstream(base / "own") << "not a folder\n";
    const struct {
        QMessageBox::StandardButton answer;
        const char* status;  // on the status line after the line, or null
    } cases[] = {
        {QMessageBox::Cancel, nullptr},
        {QMessageBox::Yes, "cannot be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        type("gto 2");
        type("rd -40");
        press(Qt::Key_E, Qt::ControlModifier);
        ASSERT_EQ(level_count(), 1);
        click(kThicknessCell, 2);
        {
            tavo_test::ModalAnswers answers;
            answers.then(platform::ModalWaitKind::message_box,
                         tavo_test::press_box_button(c.answer));
            type_line("open \"" + (base / "achromat.len").string() + "\"");
            settle();
            answers.expect_all_taken();
        }
        EXPECT_EQ(level_count(), 1);
        EXPECT_EQ(std::string(get_setting_text(kSetLensFile, 0)), own);
        if (c.status != nullptr) {
            const std::string status = qt_->status_text();
            EXPECT_NE(status.find(c.status), std::string::npos) << status;
        }
        type_line("rd -60");
        settle();
        EXPECT_DOUBLE_EQ(get_lens_value(kFieldRadius, 2), -60.0);
        EXPECT_DOUBLE_EQ(get_lens_value(kFieldRadius, 0), 0.0);
        EXPECT_EQ(lens_data().image_surface, 3);
        leave_sheet();
    }
}

}  // namespace sheet_typed_lines_test
