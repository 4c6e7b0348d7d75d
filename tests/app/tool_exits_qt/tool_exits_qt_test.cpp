// Every tool (a sheet, a special-data sheet, a form of an analysis, a report page or a drawing,
// the slider design, the Gaussian-beam sheet, the settings of the spot diagram) opened from the
// command box or, for a form, as its menu item opens it, and left every way a user leaves it
// (OK, OK after a change, Cancel, Cancel after a change, Escape, the close box, END typed, END
// after a change, and the lens drawing's form opened over it by Ctrl+D, accepted or cancelled),
// after a spot diagram made by hand with lines typed into the real command box: the field point,
// its reference ray and that diagram are the user's afterwards, as are a field point and a
// diagram typed while the tool was open, unless the lens was changed there on purpose, when the
// next analysis traces the lens as it now is from the same field point. The status line keeps none
// of the tool's prompts, and gives the tool's back when the form opened over it is left.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "runtime/command_levels.h"
#include "tests/app/main_loop_qt/painted_text.h"
#include "tests/entry/sheet_qt/sheet_qt_fixture.h"
#include "tests/support/modal_answers.h"
#include "tests/support/sweep_parts.h"
#include "tests/support/tool_exits.h"
#include "ui/window_table.h"

namespace {

namespace fs = std::filesystem;
using tavo_test::ExitTool;

enum class Way {
    ok,
    ok_changed,
    cancel,
    cancel_changed,
    escape,
    close_box,
    end_typed,
    end_changed,
    form_over_accepted,
    form_over_cancelled,
    block_typed_in_it,  // LEN NEW typed in the surface sheet, its END, END again, then OK
    run,                // a command that opens nothing
    // A field point and a spot diagram typed in the tool first, then OK, Cancel, Escape.
    typed_ok,
    typed_cancel,
    typed_escape,
};

// The tool is last left by OK: its button, or END after a change.
bool leaves_by_ok(Way w) {
    return w == Way::ok || w == Way::ok_changed || w == Way::end_changed ||
           w == Way::form_over_cancelled || w == Way::typed_ok;
}

bool typed_first(Way w) {
    return w == Way::typed_ok || w == Way::typed_cancel || w == Way::typed_escape;
}

const char* way_name(Way w) {
    switch (w) {
        case Way::ok:
            return "OK";
        case Way::ok_changed:
            return "OK after a change";
        case Way::cancel:
            return "Cancel";
        case Way::cancel_changed:
            return "Cancel after a change";
        case Way::escape:
            return "Escape";
        case Way::close_box:
            return "the close box";
        case Way::end_typed:
            return "END typed";
        case Way::end_changed:
            return "END after a change";
        case Way::form_over_accepted:
            return "Ctrl+D over it, its OK, then Cancel";
        case Way::form_over_cancelled:
            return "Ctrl+D over it, Escape, then OK";
        case Way::block_typed_in_it:
            return "LEN NEW typed in it, END, then left by OK";
        case Way::run:
            return "run";
        case Way::typed_ok:
            return "a diagram typed in it, OK";
        case Way::typed_cancel:
            return "a diagram typed in it, Cancel";
        case Way::typed_escape:
            return "a diagram typed in it, Escape";
    }
    return "?";
}

struct Row {
    ExitTool tool;
    Way way;
};

const std::vector<Row>& all_rows() {
    static const std::vector<Row> rows = [] {
        std::vector<Row> out;
        for (const ExitTool& t : tavo_test::exit_tools()) {
            if (!t.level) {
                out.push_back({t, Way::run});
                continue;
            }
            for (const Way w : {Way::ok, Way::ok_changed, Way::cancel, Way::cancel_changed,
                                Way::escape, Way::close_box, Way::end_typed, Way::end_changed,
                                Way::form_over_accepted, Way::form_over_cancelled}) {
                // The surface sheet reads END as lens entry and stays: END is no way out of it.
                const bool by_end = w == Way::end_typed || w == Way::end_changed;
                if (by_end && t.open == "surface_sheet") continue;
                out.push_back({t, w});
            }
            if (t.open == "surface_sheet") out.push_back({t, Way::block_typed_in_it});
            // A form's fields take what is typed while it is open.
            if (t.form) continue;
            for (const Way w : {Way::typed_ok, Way::typed_cancel, Way::typed_escape}) {
                out.push_back({t, w});
            }
        }
        return out;
    }();
    return rows;
}

constexpr std::size_t kRowsPerPart = 24;

// A row's class, for the sanitizer build's sample: its way out, and whether the tool is a
// command's form. Each class runs there, beside every eighth row.
constexpr std::size_t kSampleStride = 8;

std::string row_class(const Row& r) {
    return std::string(way_name(r.way)) + (r.tool.form ? " form" : "");
}

// The question Cancel asks of a tool whose lens differs from the copy it keeps is answered OK;
// no other box may show.
class BoxAnswers : public tavo_test::ModalAnswers {
public:
    int boxes = 0;
    std::string last;  // the text of the last box

protected:
    void begins(const platform::ModalWait& wait) override {
        if (wait.kind != Kind::message_box) {
            ModalAnswers::begins(wait);
            return;
        }
        ++boxes;
        last = wait.text;
        if (!tavo_test::press_box_button(QMessageBox::Ok)(wait)) {
            ADD_FAILURE() << "a box without OK: " << wait.text;
            if (wait.cancel) wait.cancel();
        }
    }
};

class ToolExitsQt : public tavo_test::QtSheet,
                    public ::testing::WithParamInterface<tavo_test::SweepPart> {
protected:
    void SetUp() override {
        tavo_test::copy_toolbar_bitmaps(run_.tree.root());
        QtSheet::SetUp();
        // The frame's menus, as the program starts with them: Ctrl+D is their accelerator.
        ASSERT_NE(tavo_test::menu_item("Drawing", "Lens drawing"), nullptr);
        lenses_ = tavo_test::with_cooke_triplet(run_.tree);
    }

    // A line typed into the command box and entered.
    void enter(const std::string& line) {
        QLineEdit* edit = line_edit();
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromStdString(line));
        press(Qt::Key_Return);
    }
    // What spot_sizes and spot_setup show in text window 1, after the statements lead (one line
    // typed).
    std::string sizes(const std::string& lead = "") {
        const std::string from = "==sizes " + std::to_string(++marks_);
        const std::string to = "==shown " + std::to_string(marks_);
        enter(lead + "print \"" + from + "\"; spot_sizes 0 0; spot_setup; print \"" + to + "\"");
        const std::string shown = tavo_test::area_text(platform::kWindowText1);
        const std::size_t a = shown.rfind(from + "\n");
        const std::size_t b = shown.rfind(to + "\n");
        if (a == std::string::npos || b == std::string::npos || b < a) return "(not shown)";
        return shown.substr(a + from.size() + 1, b - a - from.size() - 1);
    }
    void strip_button(int command) {
        auto* b = tavo_test::find_widget<QAbstractButton>(
            ("tavo_tool_3_" + std::to_string(command)).c_str());
        ASSERT_NE(b, nullptr) << command;
        b->click();
        settle();
    }
    void open(const ExitTool& t) {
        if (t.form) {
            // As its menu item opens it.
            submit_command_line(t.open.c_str());
            settle();
        } else {
            enter(t.open);
        }
    }
    void change(const ExitTool& t) { enter(t.form ? "0 1" : "SDAD 12"); }
    void lens_drawing_form_over_it(const ExitTool& t) {
        const int below = level_count();
        press(Qt::Key_D, Qt::ControlModifier);
        // The lens drawing's own form stays as the one form in front.
        EXPECT_EQ(level_count(), t.open == "lens_picture" ? below : below + 1);
    }
    // The lens drawing's form over the tool left: the tool is in front again, and the status line
    // gives back what it showed for the tool.
    void expect_tool_back(const ExitTool& t, const std::string& tool_text) {
        if (t.open == "lens_picture") return;
        EXPECT_EQ(level_count(), 1);
        EXPECT_EQ(platform::current_ui()->status_text(), tool_text);
    }
    void leave(const Row& r, const std::string& tool_text) {
        switch (r.way) {
            case Way::ok:
                strip_button(kSheetOkCommand);
                break;
            case Way::ok_changed:
                change(r.tool);
                strip_button(kSheetOkCommand);
                break;
            case Way::cancel:
                strip_button(kSheetCancelCommand);
                break;
            case Way::cancel_changed:
                enter("SDAD 12");
                strip_button(kSheetCancelCommand);
                break;
            case Way::escape:
                press(Qt::Key_Escape);
                break;
            case Way::close_box: {
                auto* sheet = tavo_test::find_widget<QMdiSubWindow>("tavo_window_3");
                ASSERT_NE(sheet, nullptr);
                sheet->close();
                settle();
                break;
            }
            case Way::end_typed:
                enter("END");
                break;
            case Way::end_changed:
                change(r.tool);
                enter("END");
                break;
            case Way::form_over_accepted:
                lens_drawing_form_over_it(r.tool);
                strip_button(kSheetOkCommand);
                expect_tool_back(r.tool, tool_text);
                strip_button(kSheetCancelCommand);
                break;
            case Way::form_over_cancelled:
                lens_drawing_form_over_it(r.tool);
                press(Qt::Key_Escape);
                expect_tool_back(r.tool, tool_text);
                strip_button(kSheetOkCommand);
                break;
            case Way::block_typed_in_it:
                enter("LEN NEW");
                enter("END");
                // The END ended the block: the sheet is still open, and stays after END.
                EXPECT_EQ(level_count(), 1);
                enter("END");
                EXPECT_EQ(level_count(), 1);
                strip_button(kSheetOkCommand);
                break;
            case Way::typed_ok:
                strip_button(kSheetOkCommand);
                break;
            case Way::typed_cancel:
                strip_button(kSheetCancelCommand);
                break;
            case Way::typed_escape:
                press(Qt::Key_Escape);
                break;
            case Way::run:
                break;
        }
    }

    fs::path lenses_;
    int marks_ = 0;
};

TEST_P(ToolExitsQt, EveryWayOutGivesTheUsersTracesBack) {
    BoxAnswers answers;
    for (const Row& r : tavo_test::rows_of(all_rows(), GetParam(), kSampleStride, row_class)) {
        SCOPED_TRACE(r.tool.open + " / " + way_name(r.way));
        const std::string retrace = "trace_ref_ray 0.7 0 0 0 0; ";
        const std::string settings =
            sizes("open \"" + lenses_.string() + "\" \"cooke_triplet\" 0; gto 1; " + retrace);
        enter("trace_ref_ray 0.7 0 0 0 0");
        enter("spd mon 0 12 2");
        const std::string before = sizes();
        ASSERT_NE(before.find("SPOT DIAGRAM MON"), std::string::npos) << before;
        ASSERT_NE(before, settings);

        open(r.tool);
        ASSERT_EQ(level_count(), r.tool.level ? 1 : 0);
        const std::string prompt = platform::current_ui()->status_text();
        const int boxes = answers.boxes;
        std::string inside;
        if (typed_first(r.way)) {
            enter(tavo_test::kTypedField);
            enter(tavo_test::kTypedSpot);
            inside = sizes();
            ASSERT_EQ(level_count(), 1) << "the typed lines left the tool";
        }
        leave(r, prompt);
        if (r.tool.refuses_ok && leaves_by_ok(r.way)) {
            // OK refused: the tool stays open and says why on the status line, as a sheet
            // says why it refuses what is typed into it; Cancel leaves it.
            EXPECT_EQ(level_count(), 1);
            const std::string said = platform::current_ui()->status_text();
            EXPECT_NE(said.find("Both half ranges are 0"), std::string::npos) << said;
            strip_button(kSheetCancelCommand);
        }
        EXPECT_EQ(level_count(), 0);
        if (r.way != Way::cancel_changed) {
            EXPECT_EQ(answers.boxes, boxes) << "a box was shown: " << answers.last;
        }
        // What the tool asked for while it was open is gone with it.
        if (!prompt.empty() && r.tool.level) {
            EXPECT_NE(platform::current_ui()->status_text(), prompt);
        }
        const std::string after = sizes();
        if (typed_first(r.way)) {
            // What the lines typed in the tool traced is theirs, there and after it: the same as
            // the lines typed again with no tool open, unless the tool's opening made a record that
            // traces otherwise, which leaving took away: then the typed field point stays.
            const std::string field = sizes(std::string(tavo_test::kTypedField) + "; ");
            const std::string typed_ref =
                sizes(std::string(tavo_test::kTypedField) + "; " + tavo_test::kTypedSpot + "; ");
            ASSERT_NE(typed_ref, before);
            ASSERT_NE(typed_ref, field);
            if (tavo_test::opening_traces_otherwise(r.tool)) {
                EXPECT_EQ(after, field);
            } else {
                EXPECT_EQ(inside, typed_ref);
                EXPECT_EQ(after, typed_ref);
            }
            continue;
        }
        const std::string ref = sizes(retrace);
        if (ref == settings) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_EQ(after, ref);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolExitsQt,
                         ::testing::ValuesIn(tavo_test::sweep_parts(
                             all_rows().size(), tavo_test::sampled_part_rows(kRowsPerPart))),
                         tavo_test::sweep_part_name);

}  // namespace
