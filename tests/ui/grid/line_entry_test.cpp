// A line typed while the grid edits a cell: the cell takes numbers and texts, and commands go to
// the current command level.
#include <cstring>
#include <string>

#include "platform/state_reset.h"
#include "runtime/command_levels.h"
#include "runtime/output_options.h"
#include "runtime/run_state.h"
#include "tables/table_names.h"
#include "tests/kpl/kpl_fixture.h"
#include "ui/grid_cells.h"
#include "ui/grid_line_entry.h"

namespace {

using kpl_test::calls;

// Every test starts with the grid's line entry installed, output option kOptionTrim at 0 and run
// state 0. TearDown zeroes the run state again and clears the cell entry hooks, so nothing one
// test set is seen by the next.
class LineEntry : public kpl_test::Kpl {
protected:
    void SetUp() override {
        Kpl::SetUp();
        install_grid_line_entry();
        set_output_option(kOptionTrim, 0);
        set_run_state(0);
    }
    void TearDown() override {
        set_run_state(0);
        set_cell_entry_hooks({});
        Kpl::TearDown();
    }

    // A sheet line "[<cell>]next" whose cell is current and selected for editing.
    GridCell& edit_cell(int type, int width, int kind = kGridKindPlain, const char* shown = "") {
        // The line is built in the zeroed buffer: '[' at 0, width blanks, the shown text copied
        // over the start of those blanks, then "]next". For width 4 and shown "  7" this gives "[
        // 7 ]next". The shown text must be no longer than width, and width + 6 must fit the 300
        // bytes.
        std::memset(line_, 0, sizeof line_);
        line_[0] = '[';
        std::memset(line_ + 1, ' ', static_cast<std::size_t>(width));
        std::memcpy(line_ + 1, shown, std::strlen(shown));
        std::strcpy(line_ + 1 + width, "]next");
        GridState& g = grid_state();
        // The current cell is reset first so that no value, edited flag or other field from an
        // earlier case carries over.
        g.current = GridCell{};
        GridCell& c = g.current;
        // The cell's text points into line_, so whatever the entry writes into the cell lands in
        // the fixture's buffer, where cell_text and behind read it back.
        c.text = line_ + 1;
        c.field_code = kind | 3;
        c.first_column = 1;
        // Columns index line_: column 1 is the first character after '[', and the end column is
        // one past the cell.
        c.end_column = 1 + width;
        c.width = width;
        c.value_type = type;
        c.decimals = 3;
        c.number_style = kGridStyleFixed;
        // This is the state a typed line needs to be treated as cell entry; the tests expect
        // kGridIdle once a value is taken and kGridSelected when it is not.
        g.edit_state = kGridSelected;
        width_ = width;
        return c;
    }
    // cell_text reads exactly width_ characters. behind reads from just after the cell to the end
    // of the line, so it catches a write that ran past the cell and over "]next".
    std::string cell_text() const { return std::string(line_ + 1, width_); }
    std::string behind() const { return std::string(line_ + 1 + width_); }
    std::string handed() const { return grid_state().handed_line; }

    char line_[300];
    int width_ = 0;
};

// The expression is evaluated, and the result is written back right-aligned over the old text in
// the 11 columns. The cell is marked edited and left idle.
TEST_F(LineEntry, ADoubleCellTakesTheValueOfItsExpression) {
    GridCell& c = edit_cell(kGridValueDouble, 11, kGridKindPlain, "   1.000000");
    c.value.d = 1.0;
    EXPECT_EQ(run_line("2*3"), 0);
    EXPECT_DOUBLE_EQ(c.value.d, 6.0);
    EXPECT_EQ(cell_text(), "   6.000000");
    EXPECT_EQ(behind(), "]next");
    EXPECT_EQ(c.edited, 1);
    EXPECT_EQ(grid_state().edit_state, kGridIdle);
    EXPECT_EQ(run_state(), 0);
}

// From the table, width 4 takes 999 down to -99, and width 5 takes 99999 down to -9999. A refused
// entry keeps 7, its old text and the selected state, and so does 2.5 in an int cell. An
// expression such as 150*2 is evaluated before the range check.
TEST_F(LineEntry, AnIntCellTakesAValueOnlyWithinTheRangeOfItsWidth) {
    struct Case {
        int width;
        const char* typed;
        bool taken;
        int value;
        const char* text;
    } cases[] = {
        {4, "1000", false, 7, "  7 "},      {4, "-100", false, 7, "  7 "},
        {4, "999", true, 999, "999 "},      {4, "-99", true, -99, "-99 "},
        {5, "1000", true, 1000, " 1000"},   {5, "99999", true, 99999, "99999"},
        {5, "-9999", true, -9999, "-9999"}, {5, "100000", false, 7, "  7  "},
        {4, "2.5", false, 7, "  7 "},       {6, "150*2", true, 300, "  300 "},
    };
    // edit_cell rebuilds the line and the cell on each pass, so every case starts from "  7" with
    // value 7.
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.typed) + " in width " + std::to_string(k.width));
        GridCell& c = edit_cell(kGridValueInt, k.width, kGridKindPlain, "  7");
        c.value.i = 7;
        EXPECT_EQ(run_line(k.typed), 0);
        EXPECT_EQ(c.value.i, k.value);
        EXPECT_EQ(cell_text(), k.text);
        EXPECT_EQ(behind(), "]next");
        EXPECT_EQ(c.edited, k.taken ? 1 : 0);
        EXPECT_EQ(grid_state().edit_state, k.taken ? kGridIdle : kGridSelected);
    }
}

TEST_F(LineEntry, AnIncompleteExpressionIsACompileErrorAndLeavesTheCell) {
    GridCell& c = edit_cell(kGridValueDouble, 8, kGridKindPlain, "   1.500");
    c.value.d = 1.5;
    // An incomplete expression stops the line with kStopped and an error message. It neither
    // changes the cell nor hands the line on.
    EXPECT_EQ(run_line("2*"), kStopped);
    EXPECT_DOUBLE_EQ(c.value.d, 1.5);
    EXPECT_EQ(cell_text(), "   1.500");
    EXPECT_EQ(c.edited, 0);
    EXPECT_EQ(grid_state().edit_state, kGridSelected);
    EXPECT_NE(errors_.str().find("The expression is incomplete"), std::string::npos)
        << errors_.str();
    // An assignment is no cell entry either.
    EXPECT_EQ(run_line("vi = 3"), kStopped);
    EXPECT_EQ(global_int(0), 0);
}

TEST_F(LineEntry, ATextCellStoresAQuotedTextWithoutItsQuotes) {
    // A leading quote alone, a quoted text with blanks before it, and one with blanks after it all
    // store abc left-aligned and padded with blanks to the 8 columns.
    const char* typed[] = {"\"abc", "  \"abc\"", "\"abc\"  "};
    for (const char* t : typed) {
        SCOPED_TRACE(t);
        GridCell& c = edit_cell(kGridValueText, 8, kGridKindPlain, "old");
        EXPECT_EQ(run_line(t), 0);
        EXPECT_EQ(cell_text(), "abc     ");
        EXPECT_EQ(behind(), "]next");
        EXPECT_EQ(c.edited, 1);
        EXPECT_EQ(grid_state().edit_state, kGridIdle);
        EXPECT_EQ(run_state(), 0);
    }
}

TEST_F(LineEntry, ATooLongTextIsCutToTheCellAndReported) {
    GridCell& c = edit_cell(kGridValueText, 5, kGridKindPlain, "old");
    // The text is cut to the cell's 5 columns and still counts as an edit. The message is held
    // pending and reaches errors_ only when report_pending_kpl_error is called.
    EXPECT_EQ(run_line("\"abcdefgh"), kMsgCellTextTooLong);
    EXPECT_EQ(cell_text(), "abcde");
    EXPECT_EQ(behind(), "]next");
    EXPECT_EQ(c.edited, 1);
    report_pending_kpl_error();
    EXPECT_NE(errors_.str().find("The text is too long for the cell"), std::string::npos)
        << errors_.str();
}

TEST_F(LineEntry, ACellThatForbidsCommandsStoresACommandAsText) {
    // In a cell of kind kGridKindTextNoCommand the line is stored verbatim, and calls.abc staying
    // 0 shows the command was never run.
    GridCell& c = edit_cell(kGridValueText, 10, kGridKindTextNoCommand, "old");
    EXPECT_EQ(run_line("abc_ 1 2"), 0);
    EXPECT_EQ(cell_text(), "abc_ 1 2  ");
    EXPECT_EQ(c.edited, 1);
    EXPECT_EQ(calls.abc, 0);
    EXPECT_EQ(run_state(), 0);
}

TEST_F(LineEntry, ACommandTypedIntoATextCellGoesToTheLevelUnrun) {
    GridCell& c = edit_cell(kGridValueText, 10, kGridKindText, "old");
    // In a kGridKindText cell a command name sends the line to the level: the run state asks the
    // level to run it, and the handed line has lost its leading blanks. The cell keeps "old" and
    // stays selected.
    EXPECT_EQ(run_line("  abc_ 1 2"), 0);
    EXPECT_EQ(run_state(), kRunStateRunForLevel);
    EXPECT_EQ(handed(), "abc_ 1 2");
    EXPECT_EQ(calls.abc, 0);
    EXPECT_EQ(cell_text(), "old       ");
    EXPECT_EQ(c.edited, 0);
    EXPECT_EQ(grid_state().edit_state, kGridSelected);
}

TEST_F(LineEntry, ATextThatIsNoCommandIsStored) {
    GridCell& c = edit_cell(kGridValueText, 16, kGridKindPlain, "old");
    EXPECT_EQ(run_line("no such thing"), 0);
    EXPECT_EQ(cell_text(), "no such thing   ");
    EXPECT_EQ(c.edited, 1);
    EXPECT_EQ(run_state(), 0);
    EXPECT_EQ(handed(), "");
    // An empty entry empties the cell instead of running the empty command.
    edit_cell(kGridValueText, 6, kGridKindPlain, "old");
    // A line of blanks clears all 6 columns, and calls.empty staying 0 shows the empty command did
    // not run.
    EXPECT_EQ(run_line("  "), 0);
    EXPECT_EQ(cell_text(), "      ");
    EXPECT_EQ(calls.empty, 0);
    EXPECT_EQ(run_state(), 0);
}

TEST_F(LineEntry, ALevelARangeSelectionOrATypelessCellTakesTheLineUncompiled) {
    struct Case {
        const char* name;
        int type;
        bool flag3;
        bool level;
    } cases[] = {
        {"state flag 3", kGridValueDouble, true, false},
        {"open level, numeric cell", kGridValueDouble, false, true},
        {"typeless cell", kGridValueNone, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        set_run_state(0);
        // Levels are reset on every pass, so level_count is 1 only in the case that pushes one.
        reset_command_levels();
        // The range flag is cleared before each case and again after the loop, so a set flag
        // cannot leak into the next case or the next test.
        clear_state_flag(kFlagRangeSelected);
        if (k.flag3) set_state_flag(kFlagRangeSelected);
        if (k.level) {
            ASSERT_EQ(push_command_level([](GridEvent&) { return 0; }, 2, 0), 0);
            commit_pushed_level();
            ASSERT_EQ(level_count(), 1);
        }
        // The run state is zeroed after any push, so the later check sees only what the typed line
        // did.
        set_run_state(0);
        GridCell& c = edit_cell(k.type, 8, kGridKindPlain, "   1.500");
        c.value.d = 1.5;
        // "2*" compiles neither as an expression nor as a command: it is handed on as typed.
        EXPECT_EQ(run_line("2*"), 0);
        EXPECT_EQ(run_state(), kRunStateRunForLevel);
        EXPECT_EQ(handed(), "2*");
        EXPECT_DOUBLE_EQ(c.value.d, 1.5);
        EXPECT_EQ(cell_text(), "   1.500");
        EXPECT_EQ(c.edited, 0);
    }
    clear_state_flag(kFlagRangeSelected);
}

// With a level open a numeric cell takes what is a numeric expression; a line beginning with a
// command name goes to the level even where it would also compile.
TEST_F(LineEntry, WithALevelOpenANumericCellTakesOnlyAnExpression) {
    // One level stays open for all cases; nothing in the loop pops it.
    ASSERT_EQ(push_command_level([](GridEvent&) { return 0; }, 2, 0), 0);
    commit_pushed_level();
    struct Case {
        const char* typed;
        bool taken;
        double value;
    } cases[] = {
        {"2*3", true, 6.0},   {" 1.5e1", true, 15.0},  {"abc_ 1 2", false, 1.5},
        {"abc_", false, 1.5}, {"TH 50 x", false, 1.5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        set_run_state(0);
        // handed_line is zeroed on each pass so that a taken case can check it stayed empty.
        std::memset(grid_state().handed_line, 0, sizeof grid_state().handed_line);
        GridCell& c = edit_cell(kGridValueDouble, 8, kGridKindPlain, "   1.500");
        c.value.d = 1.5;
        // " 1.5e1" is taken as 15. "abc_", "abc_ 1 2" and "TH 50 x" are handed on exactly as
        // typed, and calls.abc stays 0 because handed lines are not run here.
        EXPECT_EQ(run_line(k.typed), 0);
        EXPECT_DOUBLE_EQ(c.value.d, k.value);
        EXPECT_EQ(c.edited, k.taken ? 1 : 0);
        EXPECT_EQ(run_state(), k.taken ? 0 : kRunStateRunForLevel);
        EXPECT_EQ(handed(), k.taken ? "" : k.typed);
        EXPECT_EQ(calls.abc, 0);
    }
}

TEST_F(LineEntry, WithoutACellInEditOrFromInsideTheProgramALineIsACommand) {
    edit_cell(kGridValueDouble, 11, kGridKindPlain, "   1.000000");
    // With the cell idle the typed line is no entry at all and runs as a command.
    // run_command_string below runs its command even while a cell is selected, and leaves the
    // cell's value alone.
    grid_state().edit_state = kGridIdle;
    EXPECT_EQ(run_line("abc_ 1 2"), 0);
    EXPECT_EQ(calls.abc, 1);

    GridCell& c = edit_cell(kGridValueDouble, 11, kGridKindPlain, "   1.000000");
    c.value.d = 1.0;
    EXPECT_EQ(run_command_string("abc_ 3 4", 0), 0);
    EXPECT_EQ(calls.abc, 2);
    EXPECT_EQ(calls.abc_args, (std::vector<int>{3, 4}));
    EXPECT_DOUBLE_EQ(c.value.d, 1.0);
    EXPECT_EQ(run_state(), 0);
}

// END alone is the level's way out from every cell, a text cell that forbids commands too: it is
// handed on, and the cell keeps its text; in quotes it is a text like any other.
TEST_F(LineEntry, EndAloneGoesToTheLevelFromEveryCell) {
    ASSERT_EQ(push_command_level([](GridEvent&) { return 0; }, 2, 0), 0);
    commit_pushed_level();
    // END followed by a line or block comment still counts as END alone. A quoted "end" and "ends"
    // are stored as text. A handed END keeps its blanks and comment, unlike a handed command name,
    // whose leading blanks are dropped.
    struct Case {
        int type;
        int kind;
        const char* typed;
        bool handed_on;
        const char* text;  // the cell's text after the line
    } cases[] = {
        {kGridValueText, kGridKindText, "end", true, "old   "},
        {kGridValueText, kGridKindTextNoCommand, " End ", true, "old   "},
        {kGridValueText, kGridKindPlain, "END", true, "old   "},
        {kGridValueText, kGridKindText, "END // c", true, "old   "},
        {kGridValueText, kGridKindTextNoCommand, "end /* c */ ", true, "old   "},
        {kGridValueText, kGridKindTextNoCommand, "\"end\"", false, "end   "},
        {kGridValueText, kGridKindTextNoCommand, "ends", false, "ends  "},
        {kGridValueInt, kGridKindPlain, "end", true, "old   "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        set_run_state(0);
        // The handed line is zeroed each pass so that a stored case can check it stayed empty.
        std::memset(grid_state().handed_line, 0, sizeof grid_state().handed_line);
        GridCell& c = edit_cell(k.type, 6, k.kind, "old");
        EXPECT_EQ(run_line(k.typed), 0);
        EXPECT_EQ(run_state(), k.handed_on ? kRunStateRunForLevel : 0);
        EXPECT_EQ(handed(), k.handed_on ? k.typed : "");
        EXPECT_EQ(cell_text(), k.text);
        // A cell counts as edited exactly when the line was not handed on.
        EXPECT_EQ(c.edited, k.handed_on ? 0 : 1);
    }
}

}  // namespace
