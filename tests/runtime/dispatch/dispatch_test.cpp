// Command dispatch, argument cells, parameter values and list words, over the small definitions
// and lists of tests/fixtures/dispatch, built with the table builder into a temporary tree.
//
// The command language is not part of these tests: where the on-error line has to run a command
// line, a small line runner stands in for it through the line-runner hooks. It understands
// "cmd:<n>" (run command n) and "code:<v>" (set the error code, built-in variable 63),
// separated by ';'.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/console/console_backend.h"
#include "platform/state_reset.h"
#include "platform/ui.h"
#include "runtime/arg_cells.h"
#include "runtime/child_run.h"
#include "runtime/command_context.h"
#include "runtime/command_text.h"
#include "runtime/definitions.h"
#include "runtime/dispatch.h"
#include "runtime/list_words.h"
#include "runtime/messages.h"
#include "runtime/parameters.h"
#include "runtime/state_flags.h"
#include "runtime/table_files.h"
#include "runtime/table_lists.h"
#include "runtime/table_messages.h"
#include "tests/runtime/dispatch/settings_bridge.h"
#include "tests/support/built_tables.h"
#include "tests/support/temp_tree.h"

namespace fs = std::filesystem;
using tavo_test::TempTree;

namespace {

// Commands of the fixture definitions.
enum : int {
    // Numbers by which the tests name the commands of the fixture definitions; the tests show
    // kFailing running failing_handler, kFraction and kPath running ok_handler, and kShape running
    // interactive_handler when an interactive call is asked for.
    kNoHandler = 0,
    kFailing = 1,
    kFraction = 2,
    kLetter = 3,
    kShape = 4,
    kPath = 5,
    kWidth = 6,
    kEmptySlot = 7,
    kLabel = 8,
    kCount = 9,
    kNoHelp = 10,
};
// Handler slots that SetUp fills with the three counting handlers below before every test, so a
// test that puts its own lambda into one of them leaves nothing for the next.
constexpr int kFailSlot = 100, kOkSlot = 101, kInteractiveSlot = 102;

// What failing_handler returns; SetUp puts it back to -500, the failure most tests expect
// run_command to pass up.
int fail_code = -500;
// Call counters, set back to zero in SetUp so each test counts only its own calls.
int fail_calls = 0;
int ok_calls = 0;
int interactive_calls = 0;
// Returned by interactive_handler; a test sets it to -43 to see a failing interactive run pass its
// result up.
int interactive_result = 0;
// What interactive_call() read inside the handler, so a test can compare it with what it asked for
// before the run.
int interactive_word_seen = 0;
int runner_calls = 0;
// Counted by the forget_history_line hook that one test installs; the count shows that only a
// successful interactive run forgets the line.
int history_forgotten = 0;
std::vector<std::string> ok_args;  // what the ok handler read of its cells

// Counts its calls and returns fail_code; the on-error tests count these calls to see how often
// the failing command really ran.
int failing_handler() {
    ++fail_calls;
    return fail_code;
}

// Gives a cell a short tag: "i" with the int, "d" with std::to_string of the double (0.5 becomes
// "d0.500000"), "t" with the text when the cell holds text, "c" with the single char otherwise,
// "none" for a null cell and "?" for any other type.
std::string describe(const ArgCell* c) {
    if (c == nullptr) return "none";
    switch (c->type) {
        case kArgInt:
            return "i" + std::to_string(c->value.i);
        case kArgDouble:
            return "d" + std::to_string(c->value.d);
        case kArgChar:
            return c->text_length > 0 ? "t" + std::string(c->value.text)
                                      : "c" + std::string(1, c->value.c);
        default:
            return "?";
    }
}

// Clears ok_args and tags every cell that arg_cell hands for indexes below arg_count, so ok_args
// holds only the cells of the last call; nested calls compare against it.
int ok_handler() {
    ++ok_calls;
    ok_args.clear();
    for (int i = 0; i < arg_count(); ++i) ok_args.push_back(describe(arg_cell(i)));
    return 0;
}

// Records what interactive_call() reads while the handler runs; after the run the tests expect
// that word back at 0.
int interactive_handler() {
    ++interactive_calls;
    interactive_word_seen = interactive_call();
    return interactive_result;
}

// The stand-in line runner.
int test_line_runner(const char* text, int, int) {
    // Counted so the on-error tests can check that the line ran exactly once per failure.
    ++runner_calls;
    std::stringstream in(text);
    std::string part;
    int result = 0;
    // Splits the text at ';' and handles each part in turn; parts that start neither with "cmd:"
    // nor with "code:" are skipped.
    while (std::getline(in, part, ';')) {
        // rfind with position 0 matches only at the start, so this is a prefix test; "cmd:2" runs
        // command 2 and keeps its result.
        if (part.rfind("cmd:", 0) == 0) {
            result = run_command(std::stoi(part.substr(4)));
        } else if (part.rfind("code:", 0) == 0) {
            // Sets the error code that run_command reads back: with "code:-77" this runner returns
            // 0, yet the test expects run_command to give -77.
            on_error_line().code = std::stoi(part.substr(5));
        }
    }
    // The result of the last "cmd:" part, or 0 when the line ran no command.
    return result;
}

// A stand-in for settings_item_address: the Lens_file text setting (id 25), the version (66)
// and one int (8).
char lens_file_text[260] = "/home/user/len/doublet.len";
// The int setting with id 8; with it as an upper bound, 12 passes and 13 is refused.
std::int32_t surface_limit = 12;
// Installed by SetUp as handler_table().settings_item_address; it writes the item's type through
// type_out (4 for the text, 1 for the int) and returns the item's storage.
void* test_settings_item(int id, int* type_out) {
    if (id == 25) {
        *type_out = 4;
        return lens_file_text;
    }
    if (id == 8) {
        *type_out = 1;
        return &surface_limit;
    }
    *type_out = 0;
    // Any other id reports type 0 and no storage.
    return nullptr;
}

// Lets a test check whether an answer went through the expression evaluator: Enter on a shown
// default must leave this at 0.
int evaluations = 0;
// Reads a leading number with strtod, so "0.75" gives the double 0.75 and any text after the
// number is ignored.
int counting_evaluator(const char* text, ArgCell* value) {
    ++evaluations;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // No character was read as a number, so no cell is written and -11 comes back.
    if (end == text) return -11;
    *value = double_cell(v);
    return 0;
}

// Each test gets a fresh temporary tree with tables built from the fixture sources, a console UI
// on string streams, and the handler slots and hooks set up again.
class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        // Program state is reset and the loaded definitions and message table dropped before
        // anything else, so the tables built below are the only ones loaded.
        platform::reset_all_state();
        free_definitions();
        close_message_table();
        clear_last_table_error();
        set_tables_stale(0);

        // Sources: the fixture definitions and lists with the program's own messages and help.
        const fs::path sources = tree_.base() / "sources";
        // The fixture definitions, lists and help are copied next to the program's own messages,
        // so the error texts the tests search for ("must not be above 1") come from the real
        // message table.
        const fs::path fixtures = fs::path(TAVO_FIXTURES_DIR) / "dispatch";
        const fs::path tables = fs::path(TAVO_SOURCE_DIR) / "tables";
        fs::create_directories(sources);
        fs::copy(fixtures / "definitions", sources / "definitions", fs::copy_options::recursive);
        fs::copy(fixtures / "lists", sources / "lists", fs::copy_options::recursive);
        fs::copy(tables / "messages", sources / "messages", fs::copy_options::recursive);
        fs::copy(fixtures / "help", sources / "help", fs::copy_options::recursive);
        // The built tables go under bin/amo of the tree; a failed build or load stops the test
        // here before any dispatch call.
        const fs::path amo = tree_.root() / "bin" / "amo";
        ASSERT_EQ(tavo_test::build_tables(sources, amo), 0);
        ASSERT_EQ(tavo_test::load_built_tables(), 0);

        // The console backend reads typed lines from input_ and writes to output_ and errors_; the
        // prompting tests feed their answers through it.
        ui_ = std::make_unique<platform::ConsoleBackend>(
            tavo_test::test_console_options(input_, output_, errors_));
        platform::set_current_ui(ui_.get());

        // A test that sets the running command's cells points them at its own locals: no test
        // may see another's.
        set_arg_vector(nullptr, 0);
        // No command is current and no result, interactive request, prompting mode or value list
        // is left over from an earlier test.
        set_current_command(-1);
        clear_command_result();
        set_interactive_call(0);
        set_prompting_mode(kPromptingNone);
        clear_value_list();
        set_handler(kFailSlot, failing_handler);
        set_handler(kOkSlot, ok_handler);
        set_handler(kInteractiveSlot, interactive_handler);
        // Setting lookups go to test_settings_item; one test swaps in the bridge lookup for the
        // program's own settings.
        handler_table().settings_item_address = test_settings_item;
        fail_code = -500;
        fail_calls = ok_calls = interactive_calls = runner_calls = history_forgotten = 0;
        interactive_result = 0;
        evaluations = 0;
    }
    // Cells set by a test point at its locals, so the vector is dropped first; the UI pointer is
    // cleared while ui_ still exists, because the members are destroyed only after TearDown.
    void TearDown() override {
        set_arg_vector(nullptr, 0);
        platform::set_current_ui(nullptr);
        clear_value_list();
        free_definitions();
        close_message_table();
        platform::reset_all_state();
    }

    // Looks up a parameter's descriptor by command and argument; a failed lookup is recorded, and
    // the test then gets a shared zeroed descriptor so it can go on without a null dereference.
    const ParamDescriptor& descriptor(int command, int arg) {
        const ParamDescriptor* d = param_descriptor(param_descriptor_index(command, arg));
        EXPECT_NE(d, nullptr);
        static ParamDescriptor none{};
        return d != nullptr ? *d : none;
    }

    // The temporary tree holds the copied sources and the built tables.
    TempTree tree_;
    std::istringstream input_;
    std::ostringstream output_, errors_;
    std::unique_ptr<platform::ConsoleBackend> ui_;
};

// --- run_command -------------------------------------------------------------------------

TEST_F(Dispatch, CommandsWithoutAHandlerDoNothing) {
    // Both commands without a handler return 0 and still become the current command, so the result
    // alone does not tell whether a handler ran.
    for (const int command : {kNoHandler, kEmptySlot}) {
        set_current_command(-1);
        EXPECT_EQ(run_command(command), 0);
        EXPECT_EQ(current_command(), command);
    }
    // No handler ran, and the handler depth is back to 0.
    EXPECT_EQ(fail_calls + ok_calls + interactive_calls, 0);
    EXPECT_EQ(handler_depth(), 0);
}

// A command number outside the table fails with kErrorTextReady, and the error text names the
// number; -1 is refused the same way.
TEST_F(Dispatch, UnknownCommandNumberIsRefused) {
    EXPECT_EQ(run_command(4000), kErrorTextReady);
    EXPECT_NE(std::string(error_text_buffer()).find("4000"), std::string::npos);
    EXPECT_EQ(run_command(-1), kErrorTextReady);
}

// With no on-error line set, the handler's own result is what run_command returns.
TEST_F(Dispatch, HandlerResultPassesUpWithoutAnOnErrorLine) {
    EXPECT_EQ(run_command(kFailing), -500);
    EXPECT_EQ(run_command(kFraction), 0);
    EXPECT_EQ(fail_calls, 1);
    EXPECT_EQ(ok_calls, 1);
}

TEST_F(Dispatch, OnErrorLineRunsOnceAndDecidesTheResult) {
    // Without this runner hook the on-error line cannot run (see
    // OnErrorLineWithoutALineRunnerKeepsAClearFailure).
    line_runner_hooks().run_top_line = test_line_runner;
    struct Case {
        const char* line;
        int result;
    };
    const Case cases[] = {
        {"code:0", 0},      // the line swallows the error
        {"code:-77", -77},  // or replaces it
        {"cmd:2", -500},    // a line that leaves the code alone keeps the failure
    };
    for (const Case& c : cases) {
        // snprintf keeps the copy inside the fixed buffer of kOnErrorLineSize bytes.
        std::snprintf(on_error_line().line, kOnErrorLineSize, "%s", c.line);
        // Reset per case, so each case must run the line exactly once.
        runner_calls = 0;
        EXPECT_EQ(run_command(kFailing), c.result) << c.line;
        EXPECT_EQ(runner_calls, 1) << c.line;
    }
}

// "cmd:1" runs the failing command again from inside the line; that second failure must not start
// the line once more, or the run would repeat without end.
TEST_F(Dispatch, FailureInsideTheOnErrorLineDoesNotRunItAgain) {
    line_runner_hooks().run_top_line = test_line_runner;
    std::snprintf(on_error_line().line, kOnErrorLineSize, "cmd:1");
    EXPECT_EQ(run_command(kFailing), -500);
    EXPECT_EQ(runner_calls, 1);
    EXPECT_EQ(fail_calls, 2);  // the command, and once more from inside the line
    // The guard is down again: the next failure runs the line again, once.
    EXPECT_EQ(run_command(kFailing), -500);
    EXPECT_EQ(runner_calls, 2);
}

// "code:0" would swallow the failure, but with no runner installed the line never runs, and a
// command string reports kMsgNoLineRunner instead.
TEST_F(Dispatch, OnErrorLineWithoutALineRunnerKeepsAClearFailure) {
    std::snprintf(on_error_line().line, kOnErrorLineSize, "code:0");
    EXPECT_EQ(run_command(kFailing), -500);  // variable 63 still holds the failure
    EXPECT_EQ(run_command_string("code:0", 0), kMsgNoLineRunner);
}

// With an interactive call asked for, kShape runs its interactive handler, and that handler reads
// -1 from interactive_call while it runs.
TEST_F(Dispatch, InteractiveHandlerRunsWhenAskedAndForgetsTheHistoryLine) {
    line_runner_hooks().forget_history_line = [] { ++history_forgotten; };
    set_interactive_call(2);
    EXPECT_EQ(run_command(kShape), 0);
    EXPECT_EQ(interactive_calls, 1);
    EXPECT_EQ(interactive_word_seen, -1);
    EXPECT_EQ(ok_calls, 0);
    EXPECT_EQ(history_forgotten, 1);

    // A failed interactive run passes its result up and does not forget the history line: the
    // count stays at 1.
    interactive_result = -43;
    set_interactive_call(2);
    EXPECT_EQ(run_command(kShape), -43);
    EXPECT_EQ(interactive_call(), 0);
    EXPECT_EQ(history_forgotten, 1);

    // Without the request the plain handler runs.
    EXPECT_EQ(run_command(kShape), 0);
    EXPECT_EQ(ok_calls, 1);
    // So it does for a command whose help block (and so its dialog) is missing.
    set_interactive_call(2);
    EXPECT_EQ(run_command(kNoHelp), 0);
    EXPECT_EQ(ok_calls, 2);
    // Still 2 from the two kShape runs: the request for kNoHelp went to its plain handler.
    EXPECT_EQ(interactive_calls, 2);
}

TEST_F(Dispatch, CommandStringPassesModeAndFlagsAndRestoresTheRunMode) {
    static int seen_mode, seen_flags, seen_run_mode, seen_nesting;
    // A captureless lambda records what the runner sees: the mode and flags passed on, the run
    // mode word and the nesting depth while it runs.
    line_runner_hooks().run_top_line = [](const char*, int mode, int flags) {
        seen_mode = mode;
        seen_flags = flags;
        seen_run_mode = run_mode_word();
        seen_nesting = command_string_nesting();
        return -12;
    };
    set_interactive_call(2);
    // A mode of -5 reaches the runner as mode 0 with flags 5; nesting is 1 inside the run and back
    // to 0 after, and the interactive request is cleared.
    EXPECT_EQ(run_command_string("x", -5), -12);
    EXPECT_EQ(seen_mode, 0);
    EXPECT_EQ(seen_flags, 5);
    EXPECT_EQ(seen_nesting, 1);
    EXPECT_EQ(command_string_nesting(), 0);
    EXPECT_EQ(interactive_call(), 0);
    // Mode 3 becomes the run mode word during the run only; afterwards it reads 0 again.
    EXPECT_EQ(run_command_string("x", 3), -12);
    EXPECT_EQ(seen_run_mode, 3);
    EXPECT_EQ(run_mode_word(), 0);

    // From inside running code the nested runner is used; its failure becomes -9999.
    line_runner_hooks().kpl_depth = [] { return 2; };
    line_runner_hooks().run_nested_line = [](const char*, int) { return -13; };
    EXPECT_EQ(run_command_string("x", 0), kStopped);
}

// --- handler calling a handler --------------------------------------------------------------

TEST_F(Dispatch, HandlerCallsHandlerThroughTheScratchVector) {
    // An outer command's cells are made current so the test can check that a handler-to-handler
    // call leaves them as they were.
    ArgCell outer_cells[2] = {int_cell(7), double_cell(0.5)};
    ArgCell* outer[2] = {&outer_cells[0], &outer_cells[1]};
    set_arg_vector(outer, 2);
    set_current_command(kFraction);

    char name[] = "lens";
    const ArgCell cells[3] = {int_cell(3), text_cell(name), char_cell('q')};
    // The three cells reach the handler in order, and afterwards the outer vector, its count of 2
    // and the current command kFraction are back.
    EXPECT_EQ(call_command_handler(kPath, cells, 3), 0);
    EXPECT_EQ(ok_args, (std::vector<std::string>{"i3", "tlens", "cq"}));
    EXPECT_EQ(current_command(), kFraction);
    EXPECT_EQ(arg_vector(), outer);
    EXPECT_EQ(arg_count(), 2);

    // One cell more than the scratch vector holds is refused with error text and no handler runs;
    // exactly kScratchCellCount cells all reach the handler.
    std::vector<ArgCell> many(kScratchCellCount + 1, int_cell(1));
    EXPECT_EQ(call_command_handler(kPath, many.data(), kScratchCellCount + 1), kErrorTextReady);
    EXPECT_NE(std::string(error_text_buffer()).find("25"), std::string::npos);
    EXPECT_EQ(call_command_handler(kPath, many.data(), kScratchCellCount), 0);
    EXPECT_EQ(ok_args.size(), static_cast<std::size_t>(kScratchCellCount));
}

TEST_F(Dispatch, NestedHandlerCallKeepsTheCallersScratchCells) {
    // The middle handler was itself called through the scratch vector and calls another one.
    static std::string before, after;
    // The failing slot gets a handler that reads its first cell, calls another handler and reads
    // the cell again; SetUp installs failing_handler again for the next test.
    set_handler(kFailSlot, [] {
        before = describe(arg_cell(0));
        const ArgCell inner = int_cell(99);
        call_command_handler(kPath, &inner, 1);
        after = describe(arg_cell(0));
        return 0;
    });
    const ArgCell first = int_cell(5);
    // The outer call's cell is i5 both before and after the inner call with i99, so the inner call
    // did not overwrite its caller's scratch cells.
    EXPECT_EQ(call_command_handler(kFailing, &first, 1), 0);
    EXPECT_EQ(before, "i5");
    EXPECT_EQ(after, "i5");
    EXPECT_EQ(ok_args, (std::vector<std::string>{"i99"}));
}

TEST_F(Dispatch, CellsBeyondTheCountAreNotHanded) {
    ArgCell c = int_cell(1);
    ArgCell* v[1] = {&c};
    set_arg_vector(v, 1);
    // Index 1 equals the count and -1 is below 0; both give null rather than a cell.
    EXPECT_EQ(arg_cell(0), &c);
    EXPECT_EQ(arg_cell(1), nullptr);
    EXPECT_EQ(arg_cell(-1), nullptr);
}

// Each setter replaces both the type and the value of the one command result; clearing leaves type
// 0.
TEST_F(Dispatch, ResultSettersKeepValueAndType) {
    set_double_result_words(0x00000000u, 0x3FF80000u);  // 1.5
    EXPECT_EQ(command_result().type, kArgDouble);
    EXPECT_EQ(command_result().value.d, 1.5);
    set_char_result('z');
    EXPECT_EQ(command_result().type, kArgChar);
    EXPECT_EQ(command_result().value.c, 'z');
    clear_command_result();
    EXPECT_EQ(command_result().type, 0);
}

// --- command contexts ---------------------------------------------------------------------

TEST_F(Dispatch, ContextLettersAreStoredOnceAndAtMostFive) {
    // Letters are kept in upper case, and a letter already on top is not pushed again: after 'l'
    // and 'L' the depth is 1 and the suffix is "_L".
    EXPECT_EQ(push_command_context('l'), 0);
    EXPECT_EQ(push_command_context('L'), 0);
    EXPECT_EQ(command_context_depth(), 1);
    EXPECT_STREQ(command_context_suffix(), "_L");
    for (const char c : {'z', 'i', 'g', 'k'}) EXPECT_EQ(push_command_context(c), 0);
    EXPECT_EQ(command_context_depth(), 5);
    // The stack holds five letters; a sixth is refused and the depth stays at 5.
    EXPECT_EQ(push_command_context('o'), kMsgContextStackFull);
    EXPECT_EQ(command_context_depth(), 5);
    EXPECT_EQ(command_context_letter(), 'K');
    EXPECT_EQ(push_command_context('k'), 0);  // already on top
    pop_command_context();
    EXPECT_EQ(command_context_letter(), 'G');
    // Six pops against four remaining letters leave depth 0, with no suffix rather than an empty
    // one.
    for (int i = 0; i < 6; ++i) pop_command_context();
    EXPECT_EQ(command_context_depth(), 0);
    EXPECT_EQ(command_context_suffix(), nullptr);
}

// --- bound and type checks ----------------------------------------------------------------

TEST_F(Dispatch, DoubleBoundsAcceptTheBoundsAndNameTheOneCrossed) {
    // The fraction parameter accepts 0 and 1 themselves; a value beyond either bound is refused
    // with a text naming that bound, and NaN or infinity is named as not finite.
    const ParamDescriptor& d = descriptor(kFraction, 0);
    struct Case {
        double value;
        int result;
        const char* text;  // expected in the error text
    };
    const Case cases[] = {
        {0.0, 0, nullptr},
        {1.0, 0, nullptr},
        {0.25, 0, nullptr},
        {1.0000001, kErrorTextReady, "The value must not be above 1"},
        {-1e-9, kErrorTextReady, "The value must not be below 0"},
        {std::nan(""), kErrorTextReady, "The value nan is not a finite number"},
        {-HUGE_VAL, kErrorTextReady, "The value -inf is not a finite number"},
    };
    for (const Case& c : cases) {
        ArgCell cell{};
        EXPECT_EQ(store_param_value(&d, double_cell(c.value), &cell), c.result) << c.value;
        if (c.text != nullptr) {
            EXPECT_NE(std::string(error_text_buffer()).find(c.text), std::string::npos)
                << error_text_buffer();
        } else {
            EXPECT_EQ(cell.type, kArgDouble);
            EXPECT_EQ(cell.value.d, c.value);
        }
    }
    // An int value is widened.
    ArgCell cell{};
    EXPECT_EQ(store_param_value(&d, int_cell(1), &cell), 0);
    EXPECT_EQ(cell.value.d, 1.0);
}

// The letter parameter takes ints from 0 to 255 and no double, not even the whole 65.0; the count
// parameter takes ints from -3 to 12 and refuses a double with kMsgDoubleForInt.
TEST_F(Dispatch, CharAndIntParametersRefuseWhatDoesNotFit) {
    const ParamDescriptor& letter = descriptor(kLetter, 0);
    const ParamDescriptor& count = descriptor(kCount, 0);
    struct Case {
        const ParamDescriptor* d;
        ArgCell value;
        int result;
    };
    const Case cases[] = {
        {&letter, int_cell(256), kMsgBadChar},
        {&letter, int_cell(-1), kMsgBadChar},
        {&letter, double_cell(65), kMsgBadChar},
        {&letter, int_cell(65), 0},
        {&letter, int_cell(255), 0},
        {&count, double_cell(3), kMsgDoubleForInt},
        {&count, int_cell(12), 0},
        {&count, int_cell(-3), 0},
        {&count, int_cell(13), kErrorTextReady},
        {&count, int_cell(-4), kErrorTextReady},
    };
    for (const Case& c : cases) {
        ArgCell cell{};
        EXPECT_EQ(store_param_value(c.d, c.value, &cell), c.result) << describe(&c.value);
    }
    ArgCell cell{};
    // A stored letter becomes a char cell: 65 gives 'A'.
    ASSERT_EQ(store_param_value(&letter, int_cell(65), &cell), 0);
    EXPECT_EQ(cell.type, kArgChar);
    EXPECT_EQ(cell.value.c, 'A');
    EXPECT_EQ(store_param_value(&count, int_cell(13), &cell), kErrorTextReady);
    EXPECT_NE(std::string(error_text_buffer()).find("above 12"), std::string::npos);
    EXPECT_EQ(store_param_value(&count, int_cell(-4), &cell), kErrorTextReady);
    EXPECT_NE(std::string(error_text_buffer()).find("below -3"), std::string::npos);
    // An infinity is named as such, not as no whole number.
    EXPECT_EQ(store_param_value(&count, double_cell(HUGE_VAL), &cell), kErrorTextReady);
    EXPECT_NE(std::string(error_text_buffer()).find("The value inf is not a finite number"),
              std::string::npos)
        << error_text_buffer();
}

// The label must have from 2 to 8 characters, both limits included, and each refusal names its
// limit; a parameter without a text bound has an upper bound of 0.
TEST_F(Dispatch, TextLengthBoundsNameTheLimit) {
    const ParamDescriptor& d = descriptor(kLabel, 0);
    EXPECT_EQ(check_text_bounds(d, "ab"), 0);
    EXPECT_EQ(check_text_bounds(d, "abcdefgh"), 0);
    EXPECT_EQ(check_text_bounds(d, "abcdefghi"), kErrorTextReady);
    EXPECT_NE(std::string(error_text_buffer()).find("more than 8"), std::string::npos);
    EXPECT_EQ(check_text_bounds(d, "a"), kErrorTextReady);
    EXPECT_NE(std::string(error_text_buffer()).find("at least 2"), std::string::npos);
    EXPECT_EQ(param_upper_bound(param_descriptor_index(kLabel, 0)), 8);
    EXPECT_EQ(param_upper_bound(param_descriptor_index(kPath, 0)), 0);
}

TEST_F(Dispatch, SettingBoundMustHaveTheParametersType) {
    // A copy of the table's descriptor is changed, so the loaded definitions stay as built.
    ParamDescriptor d = descriptor(kCount, 0);
    // The bound is resolved through test_settings_item: id 8 is the int 12, so 12 passes and 13
    // fails.
    d.upper_handle = static_cast<std::uint16_t>(kHandleSetting | 8);  // an int setting: 12
    EXPECT_EQ(check_int_bounds(d, 12), 0);
    EXPECT_EQ(check_int_bounds(d, 13), kErrorTextReady);
    // A text setting cannot bound an int, and a value entry that does not exist gives no bound;
    // both give kMsgBadBound.
    d.upper_handle = static_cast<std::uint16_t>(kHandleSetting | 25);  // a text setting
    EXPECT_EQ(check_int_bounds(d, 1), kMsgBadBound);
    d.upper_handle = static_cast<std::uint16_t>(kHandleValue | 40);  // no such value entry
    EXPECT_EQ(check_int_bounds(d, 1), kMsgBadBound);
}

// --- answers and lists --------------------------------------------------------------------

TEST_F(Dispatch, RequiredListRefusesAnUnknownWordNamingIt) {
    // kShape's first parameter has value kind 2 and refuses words outside its list, keeping the
    // refused word as the pending name for the message.
    const int n = param_descriptor_index(kShape, 0);
    EXPECT_EQ(param_value_kind(n), 2);
    ASSERT_EQ(select_param_list(n), 0);
    const ParamDescriptor& d = *param_descriptor(n);
    char text[kArgTextSize] = "rhombus";
    ArgCell cell{};
    EXPECT_EQ(evaluate_answer(d, text, sizeof text, &cell), kMsgNotInList);
    EXPECT_STREQ(pending_name(), "rhombus");
    EXPECT_NE(format_message(kMsgNotInList, std::span<const FormatArg>(
                                                std::vector<FormatArg>{FormatArg("rhombus")}))
                  .find("rhombus"),
              std::string::npos);

    // A known word gives the value it stands for on a command line, or its entry number when
    // it carries none.
    std::snprintf(text, sizeof text, "surf");
    ASSERT_EQ(evaluate_answer(d, text, sizeof text, &cell), 0);
    EXPECT_EQ(cell.type, kArgInt);
    EXPECT_EQ(cell.value.i, 7);
    std::snprintf(text, sizeof text, "Flat_Mirror");
    ASSERT_EQ(evaluate_answer(d, text, sizeof text, &cell), 0);
    EXPECT_EQ(cell.value.i, 4);
}

TEST_F(Dispatch, OptionalListTakesAnUnknownWordAsTyped) {
    // With value kind 1 an unknown word is evaluated as typed ("42" gives 42), and the value list
    // is cleared afterwards.
    const int n = param_descriptor_index(kCount, 1);
    EXPECT_EQ(param_value_kind(n), 1);
    ASSERT_EQ(select_param_list(n), 0);
    char text[kArgTextSize] = "42";
    ArgCell cell{};
    ASSERT_EQ(evaluate_answer(*param_descriptor(n), text, sizeof text, &cell), 0);
    EXPECT_EQ(cell.value.i, 42);
    EXPECT_EQ(value_list_count(), 0);  // the list was dropped
}

TEST_F(Dispatch, StringPreferenceGivesTheSettingText) {
    const ParamDescriptor& d = descriptor(kPath, 0);
    // Spaces between str_pref and the parenthesis are allowed; the cell gets the setting's text,
    // with a text length that counts the terminating null.
    for (const char* answer : {"str_pref(lfil)", "str_pref  (lfil)"}) {
        char text[kArgTextSize];
        std::snprintf(text, sizeof text, "%s", answer);
        ArgCell cell{};
        ASSERT_EQ(evaluate_answer(d, text, sizeof text, &cell), 0) << answer;
        EXPECT_EQ(cell.type, kArgChar);
        EXPECT_STREQ(cell.value.text, lens_file_text);
        EXPECT_EQ(cell.text_length, static_cast<int>(std::strlen(lens_file_text) + 1));
    }
    // An unknown setting key is refused, and the key is named in the error text.
    char text[kArgTextSize] = "str_pref(nope)";
    ArgCell cell{};
    EXPECT_EQ(evaluate_answer(d, text, sizeof text, &cell), kErrorTextReady);
    EXPECT_NE(std::string(error_text_buffer()).find("nope"), std::string::npos);
    // Not of the form: taken as the text itself.
    std::snprintf(text, sizeof text, "str_pref(lfil) x");
    ASSERT_EQ(evaluate_answer(d, text, sizeof text, &cell), 0);
    EXPECT_STREQ(cell.value.text, "str_pref(lfil) x");
}

TEST_F(Dispatch, StringPreferenceThroughTheInstalledListAndSettings) {
    // The program's own list and settings store in place of the fixture ones.
    free_definitions();
    reset_lists();
    const fs::path amo = tree_.root() / "bin" / "amo";
    fs::copy_file(tavo_test::built_root() / "bin/amo/tvalists.amo", amo / "tvalists.amo",
                  fs::copy_options::overwrite_existing);
    ASSERT_EQ(load_definitions(0), 0);
    ASSERT_EQ(bridge_settings_layout(), 0);
    handler_table().settings_item_address = bridge_settings_item_address;
    ASSERT_EQ(bridge_set_lens_file("/data/len/triplet.len"), 0);

    ParamDescriptor d{};
    d.type_flags = 0x13;  // a text
    char text[kArgTextSize] = "str_pref(lfil)";
    ArgCell cell{};
    ASSERT_EQ(evaluate_answer(d, text, sizeof text, &cell), 0);
    EXPECT_STREQ(cell.value.text, "/data/len/triplet.len");
    std::snprintf(text, sizeof text, "str_pref(zzzz)");
    EXPECT_EQ(evaluate_answer(d, text, sizeof text, &cell), kErrorTextReady);
    EXPECT_NE(std::string(error_text_buffer()).find("zzzz"), std::string::npos);
    bridge_settings_release();
}

TEST_F(Dispatch, PromptedAnswerEqualToTheDefaultKeepsIt) {
    // The counting evaluator shows whether the typed answer went through expression evaluation.
    param_hooks().evaluate_expression = counting_evaluator;
    const int n = param_descriptor_index(kWidth, 0);
    ArgCell cell{};
    // An empty line takes the default 2.5 as it stands without evaluating it, shows the prompt in
    // the status line, and leaves the prompting mode at none.
    ui_->enter_command_line("");  // Enter on the shown default
    ASSERT_EQ(prompt_param(n, &cell), 0);
    EXPECT_EQ(cell.type, kArgDouble);
    EXPECT_EQ(cell.value.d, 2.5);
    EXPECT_EQ(evaluations, 0);
    EXPECT_EQ(ui_->status_text(), "Enter width:");
    EXPECT_EQ(prompting_mode(), kPromptingNone);

    ui_->enter_command_line("0.75");
    ASSERT_EQ(prompt_param(n, &cell), 0);
    EXPECT_EQ(cell.value.d, 0.75);
    EXPECT_EQ(evaluations, 1);
}

// The escape key is posted as a release event; it ends the prompt with kStopped, and so does a
// prompt for index -1.
TEST_F(Dispatch, EscapeAtAPromptStops) {
    const int n = param_descriptor_index(kWidth, 0);
    ArgCell cell{};
    platform::KeyEvent escape;
    escape.key = platform::key_escape;
    escape.pressed = false;
    ui_->post_key(0, escape);
    EXPECT_EQ(prompt_param(n, &cell), kStopped);
    EXPECT_EQ(prompt_param(-1, &cell), kStopped);
}

TEST_F(Dispatch, RefusedAnswerIsReportedAndAskedAgainWhileRunning) {
    // While the running flag is set, the refused 1.5 is reported and the next queued line, 0.5, is
    // asked for and taken.
    set_running_flag(1);
    const int n = param_descriptor_index(kFraction, 0);
    ArgCell cell{};
    ui_->enter_command_line("1.5");
    ui_->enter_command_line("0.5");
    EXPECT_EQ(prompt_param(n, &cell), 0);
    EXPECT_EQ(cell.value.d, 0.5);
    set_running_flag(0);
    // Before the main loop runs, the failure ends the question.
    ui_->enter_command_line("1.5");
    EXPECT_EQ(prompt_param(n, &cell), kErrorTextReady);
}

TEST_F(Dispatch, DefaultsFollowThePromptingMode) {
    // The count parameter's default is value entry 0 (4); each copy takes another mode. The
    // enable condition of the copies is condition 0 of the fixture (a lens file is named).
    const ParamDescriptor& count = descriptor(kCount, 0);
    const ParamDescriptor& fraction = descriptor(kFraction, 0);  // kPromptAsk, no default
    // Each copy gets the mode under test and enable condition 0, so the lens-file flag decides
    // whether the parameter counts as enabled.
    auto with_mode = [&count](int mode) {
        ParamDescriptor d = count;
        d.prompt_mode = static_cast<std::uint8_t>(mode);
        d.enable_condition = 0;
        return d;
    };
    const ParamDescriptor ask = with_mode(kPromptAsk), take = with_mode(kPromptTakeDefault),
                          if_enabled = with_mode(kPromptTakeDefaultIfEnabled),
                          show = with_mode(kPromptShowDefault),
                          unless_asked = with_mode(kPromptDefaultUnlessAsked);
    // A default handle of 0 means no default: in the direct state this copy is asked for rather
    // than offered.
    ParamDescriptor take_nothing = take;
    take_nothing.default_handle = 0;
    char buffer[kArgTextSize], shown[kArgTextSize];
    struct Case {
        const char* what;
        const ParamDescriptor* d;
        int state;
        bool condition_holds;
        int result;
        int value;  // the cell's value when the result is to take it
    };
    const Case cases[] = {
        {"asks without a default", &ask, kPromptingNone, true, kPromptAsk, 0},
        {"takes its default", &take, kPromptingNone, true, kPromptTakeDefault, 4},
        {"enabled: takes it", &if_enabled, kPromptingNone, true, kPromptTakeDefault, 4},
        {"not enabled: offers it", &if_enabled, kPromptingNone, false, kPromptShowDefault, 0},
        {"offers its default", &show, kPromptingNone, true, kPromptShowDefault, 0},
        {"takes it while not asked", &unless_asked, kPromptingNone, false, kPromptTakeDefault, 4},

        // '?' asks for every argument, but a parameter meant to take its default still takes it.
        {"marked: still asks without", &ask, kPromptingMarked, true, kPromptAsk, 0},
        {"marked: still takes it", &take, kPromptingMarked, true, kPromptTakeDefault, 4},
        {"marked: offers it", &if_enabled, kPromptingMarked, true, kPromptShowDefault, 0},
        {"marked: offers it", &show, kPromptingMarked, true, kPromptShowDefault, 0},
        {"marked: offers it", &unless_asked, kPromptingMarked, true, kPromptShowDefault, 0},

        // A handler asking for the parameter itself offers every default.
        {"direct: still asks without", &ask, kPromptingDirect, true, kPromptAsk, 0},
        {"direct: offers it", &take, kPromptingDirect, true, kPromptShowDefault, 0},
        {"direct, no default: asks", &take_nothing, kPromptingDirect, true, kPromptAsk, 0},
        {"direct: offers it", &if_enabled, kPromptingDirect, true, kPromptShowDefault, 0},
        {"direct: offers it", &unless_asked, kPromptingDirect, true, kPromptShowDefault, 0},

        // Omitted arguments are never asked for: a gap in a call takes the default as the end of
        // a call does; without a default, zero.
        {"gap: the default", &take, kPromptingOmitted, true, kPromptTakeDefault, 4},
        {"gap: the default", &show, kPromptingOmitted, false, kPromptTakeDefault, 4},
        {"gap, no default: zero", &ask, kPromptingOmitted, true, kPromptTakeDefault, 0},
        {"completing: the default", &show, kPromptingCompleting, false, kPromptTakeDefault, 4},
        {"completing: the default", &unless_asked, kPromptingCompleting, true, kPromptTakeDefault,
         4},
        {"completing, no default: zero", &ask, kPromptingCompleting, true, kPromptTakeDefault, 0},
    };
    // Setting the flag makes condition 0 hold; clearing it is followed by update_flag_expressions
    // before the case runs.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(c.d->prompt_mode) +
                     ", state " + std::to_string(c.state));
        if (c.condition_holds) {
            set_state_flag(kFlagLensFileNamed);
        } else {
            clear_state_flag(kFlagLensFileNamed);
            update_flag_expressions();
        }
        set_prompting_mode(c.state);
        ArgCell cell{};
        // Starts at -1 so that a case which takes the default must visibly write 4, or 0 when
        // there is no default.
        cell.value.i = -1;
        ASSERT_EQ(evaluate_default(*c.d, buffer, sizeof buffer, &cell, shown, sizeof shown),
                  c.result);
        if (c.result == kPromptTakeDefault) {
            EXPECT_EQ(cell.value.i, c.value);
        }
    }
    // An interactive call takes the default: its handler asks for what it needs.
    set_interactive_call(1);
    set_prompting_mode(kPromptingNone);
    ArgCell cell{};
    EXPECT_EQ(evaluate_default(show, buffer, sizeof buffer, &cell, shown, sizeof shown),
              kPromptTakeDefault);
    EXPECT_EQ(cell.value.i, 4);
    set_interactive_call(0);

    // In the direct state the table's own count parameter offers its default, and still fills the
    // cell with 4 and the shown text with "4".
    set_prompting_mode(kPromptingDirect);
    ASSERT_EQ(evaluate_default(count, buffer, sizeof buffer, &cell, shown, sizeof shown),
              kPromptShowDefault);
    EXPECT_EQ(cell.value.i, 4);
    EXPECT_STREQ(shown, "4");
    // The fraction parameter has no default: in the omitted state prompt_loop gives 0.0 marked as
    // forced and sets the prompting mode back to none.
    set_prompting_mode(kPromptingOmitted);
    ArgCell forced{};
    ASSERT_EQ(prompt_loop(fraction, buffer, sizeof buffer, &forced), 0);
    EXPECT_EQ(forced.status, kArgDefaultForced);
    EXPECT_EQ(forced.value.d, 0.0);
    EXPECT_EQ(prompting_mode(), kPromptingNone);
}

// A run that ended while an argument was being asked for, or while a call was completed, leaves
// nothing behind: the first call of a new session takes its default as at start-up.
TEST_F(Dispatch, ANewSessionTakesDefaultsAsAtStartUp) {
    ParamDescriptor unless_asked = descriptor(kCount, 0);  // its default is value entry 0 (4)
    unless_asked.prompt_mode = kPromptDefaultUnlessAsked;
    unless_asked.enable_condition = 0;
    char buffer[kArgTextSize], shown[kArgTextSize];
    // Each mode that a run could be left in is set and then wiped by reset_all_state; the default
    // must be taken as in mode none.
    for (const int left : {kPromptingMarked, kPromptingDirect, kPromptingOmitted}) {
        SCOPED_TRACE("left in prompting mode " + std::to_string(left));
        set_prompting_mode(left);
        platform::reset_all_state();
        ArgCell cell{};
        cell.value.i = -1;
        ASSERT_EQ(evaluate_default(unless_asked, buffer, sizeof buffer, &cell, shown, sizeof shown),
                  kPromptTakeDefault);
        EXPECT_EQ(cell.value.i, 4);
    }
}

TEST_F(Dispatch, RememberedDefaultIsAListEntry) {
    const int n = param_descriptor_index(kCount, 1);
    // Remembering 7 for the count's second parameter turns its default into list entry 0 and its
    // prompt mode into show-default; the change is to the loaded table, which SetUp builds again
    // for the next test.
    const ArgCell value = int_cell(7);  // the value text of entry 0
    set_param_default(n, &value);
    const ParamDescriptor& d = *param_descriptor(n);
    EXPECT_EQ(d.default_handle, kHandleListEntry | 0);
    EXPECT_EQ(d.prompt_mode, kPromptShowDefault);
    char buffer[kArgTextSize], shown[kArgTextSize];
    ArgCell cell{};
    ASSERT_EQ(select_param_list(n), 0);
    set_prompting_mode(kPromptingNone);
    // The offered default fills the cell with the entry's value 7 and shows the entry's word
    // "surface".
    ASSERT_EQ(evaluate_default(d, buffer, sizeof buffer, &cell, shown, sizeof shown),
              kPromptShowDefault);
    EXPECT_EQ(cell.value.i, 7);
    EXPECT_STREQ(shown, "surface");
}

// --- list words ---------------------------------------------------------------------------

TEST_F(Dispatch, ListWordsMatchByAliasWordAndNumberedForm) {
    // Matching is case-blind by alias or word; "rayN" fills three digits ("ray7" gives "r007") and
    // fails with four; a prefix such as "sur" or an unknown word gives index -1 and null.
    select_table_value_list(find_list("shapes", false));
    ASSERT_EQ(value_list_count(), 5);
    struct Case {
        const char* word;
        int index;
        const char* value;
    };
    const Case cases[] = {
        {"surf", 0, "7"},         {"surface", 0, "7"},     {"SURF", 0, "7"},
        {"ray12", 1, "r012"},     {"ray7", 1, "r007"},     {"ray123", 1, "r123"},
        {"abc_", -1, nullptr},    {"abc", -1, nullptr},    {"hidden", -1, nullptr},
        {"ray1234", -1, nullptr}, {"flat_mirror", 4, "4"}, {"sur", -1, nullptr},
    };
    for (const Case& c : cases) {
        int index = 99;
        const char* value = match_list_word(c.word, &index);
        EXPECT_EQ(index, c.index) << c.word;
        if (c.value == nullptr) {
            EXPECT_EQ(value, nullptr) << c.word;
        } else {
            ASSERT_NE(value, nullptr) << c.word;
            EXPECT_STREQ(value, c.value) << c.word;
        }
    }
}

TEST_F(Dispatch, HandlerBuiltListIsCurrentAndNotFromTheTable) {
    static int builds = 0;
    // Handler slot 40 builds the list while building_value_list is true; kHandleConstant|40 in the
    // list handle names that slot.
    set_handler(40, [] {
        ++builds;
        EXPECT_TRUE(building_value_list());
        add_built_list_entry("alpha", "1");
        add_built_list_entry("beta", "2");
        return 0;
    });
    ParamDescriptor d{};
    d.list_handle = static_cast<std::uint16_t>(kHandleConstant | 40);
    d.flags = kParamRequiresList;
    ASSERT_EQ(select_value_list(d), 0);
    EXPECT_FALSE(value_list_from_table());
    EXPECT_FALSE(building_value_list());
    int index = -1;
    EXPECT_STREQ(match_list_word("beta", &index), "2");
    EXPECT_EQ(index, 1);
    // With the slot empty, no entries are built and a list-requiring parameter gets kMsgEmptyList.
    set_handler(40, nullptr);
    EXPECT_EQ(select_value_list(d), kMsgEmptyList);
}

// A list whose texts carry a mark and several words (as the special-data choices do) is matched
// by what the user reads: the text without the mark in any case, or a word of it that no other
// choice shows; a word several show, or a number, names none. An entry that stands for a text (a
// file) is named by its own text alone, never by a word inside it.
TEST_F(Dispatch, AChoiceIsNamedByTheTextItShowsOrByAWordNoOtherShows) {
    // The entries are added directly to a built list; it is cleared at the end so no later lookup
    // matches against them.
    start_built_list();
    add_built_list_entry("     ~ Hologram", "27");
    add_built_list_entry("     * Radial gradient (WOD)", "37");
    add_built_list_entry("     ~ Radial gradient (SEL)", "38");
    add_built_list_entry("       Gradient index", "$2");
    add_built_list_entry("my lens.len", "my lens.len");
    struct Case {
        const char* typed;
        int index;
    };
    const Case cases[] = {
        {"Hologram", 0},  {"HOLOGRAM", 0}, {"  ~ hologram ", 0},
        {"sel", 2},       {"(WOD)", 1},    {"radial gradient (sel)", 2},
        {"gradient", -1}, {"radial", -1},  {"index", -1},
        {"27", -1},       {"my", -1},      {"my lens.len", 4},
    };
    for (const Case& c : cases) {
        int index = 99;
        // "gradient" is shown by several entries and "27" is only a value, so both give -1, while
        // "sel" names a single entry.
        match_list_word(c.typed, &index);
        EXPECT_EQ(index, c.index) << c.typed;
    }
    EXPECT_EQ(list_entries_showing("gradient"), (std::vector<int>{1, 2}));
    EXPECT_TRUE(list_entries_showing("27").empty());
    clear_value_list();
}

// While code runs, built lists are left empty, except one whose entry is the default: an
// omitted argument reads that default from it.
TEST_F(Dispatch, ABuiltListWithAPresetDefaultIsBuiltWhileCodeRuns) {
    set_handler(40, [] {
        add_built_list_entry("alpha", "1");
        add_built_list_entry("beta", "2");
        return 0;
    });
    // kpl_idle returning false makes the dispatcher treat code as running.
    line_runner_hooks().kpl_idle = [] { return false; };
    ParamDescriptor d{};
    d.list_handle = static_cast<std::uint16_t>(kHandleConstant | 40);
    // Without a default the handler's list is left empty; with list entry 1 as the default it is
    // built, so the second text of entry 1, "2", can be read.
    ASSERT_EQ(select_value_list(d), 0);
    EXPECT_EQ(value_list_count(), 0);
    d.default_handle = static_cast<std::uint16_t>(kHandleListEntry | 1);
    ASSERT_EQ(select_value_list(d), 0);
    ASSERT_EQ(value_list_count(), 2);
    EXPECT_STREQ(value_list_second(1), "2");
    set_handler(40, nullptr);
}

TEST_F(Dispatch, SymbolNamesAndEscapes) {
    // An unknown command number gives the name "?" rather than null.
    EXPECT_STREQ(pick_symbol_name(kShape, false, false), "shape_cmd");
    EXPECT_STREQ(pick_symbol_name(1234, false, false), "?");
    // \t and \n become control characters, while \q and a trailing backslash are left as written.
    char text[] = "a\\tb\\nc\\q\\";
    unescape_text(text);
    EXPECT_STREQ(text, "a\tb\nc\\q\\");
    // 'v' maps to 11, the vertical tab; a letter with no escape maps to 0.
    EXPECT_EQ(escape_char('v'), 11);
    EXPECT_EQ(escape_char('x'), 0);
    EXPECT_STREQ(cached_msg_text(-1), "?");
}

// --- command text -------------------------------------------------------------------------

TEST_F(Dispatch, CommandTextWritesGivenArgumentsBack) {
    // The given 1 of the second argument is written back as the word ray_, and text with a space
    // is quoted.
    ArgCell cells[3] = {int_cell(5), int_cell(1), text_cell(const_cast<char*>("my lens"))};
    ArgCell* v[3] = {&cells[0], &cells[1], &cells[2]};
    set_arg_vector(v, 3);
    set_current_command(kCount);
    std::string text;
    EXPECT_EQ(format_command_text(text, 0), 3);
    EXPECT_EQ(text, "count_cmd 5 ray_ \"my lens\"");

    // Not given before a given one: its default in its place, so the text reads back the same.
    cells[1].status = kArgDefaultTaken;
    text.clear();
    EXPECT_EQ(format_command_text(text, 0), 3);
    EXPECT_EQ(text, "count_cmd 5 * \"my lens\"");
    // Not given after the last given one: left out.
    cells[2].status = kArgDefaultForced;
    text.clear();
    EXPECT_EQ(format_command_text(text, 0), 1);
    EXPECT_EQ(text, "count_cmd 5");

    // Text that does not fit the 12-byte field is refused with error text and the field keeps its
    // old contents.
    char field[12];
    std::memcpy(field, "unchanged", 10);
    EXPECT_EQ(copy_command_text(field, sizeof field, "count_cmd 5 ray_"), kErrorTextReady);
    EXPECT_STREQ(field, "unchanged");
    EXPECT_NE(std::string(error_text_buffer()).find("11"), std::string::npos);
    EXPECT_EQ(copy_command_text(field, sizeof field, "count_cmd 5"), 0);
    EXPECT_STREQ(field, "count_cmd 5");
}

// --- child processes ----------------------------------------------------------------------

TEST_F(Dispatch, ChildProcessResults) {
    // A wait of 0 gives 0 even though false exits with 1; with a wait the exit status comes back,
    // and a missing program or a blank line gives -1.
    EXPECT_EQ(run_child_process("false", 0), 0);
    EXPECT_EQ(run_child_process("sh -c \"exit 8\"", 10), 8);
    EXPECT_EQ(run_child_process("no-such-program-here", 10), -1);
    EXPECT_EQ(run_child_process("   ", 10), -1);

    const fs::path pid_file = tree_.base() / "pid";
    // The shell writes its pid and then execs sleep, so the pid in the file is that of the
    // sleeping process.
    const std::string line = "sh -c \"echo $$ > '" + pid_file.string() + "'; exec sleep 30\"";
    // The 1 allows less time than the 30-second sleep, so the call returns -1; the process must be
    // gone afterwards, checked through /proc.
    EXPECT_EQ(run_child_process(line.c_str(), 1), -1);
    const std::string pid = tavo_test::read_file(pid_file);
    ASSERT_FALSE(pid.empty());
    EXPECT_FALSE(fs::exists("/proc/" + pid.substr(0, pid.find('\n'))));
}

TEST_F(Dispatch, StopwatchRestartsAndOnlyMovesOn) {
    // elapsed_ms(1) restarts the stopwatch and elapsed_ms(0) reads it; readings never go
    // backwards.
    const std::int64_t start = elapsed_ms(1);
    const std::int64_t later = elapsed_ms(0);
    EXPECT_GE(start, 0);
    EXPECT_GE(later, start);
    EXPECT_LE(elapsed_ms(1), elapsed_ms(0));
}

TEST_F(Dispatch, CommandLinesSplitWithoutAShell) {
    // Quotes group words and join the text around them ("d\"e f\"g" gives "de fg"); $HOME and ';'
    // stay as plain text, and a null line gives no words.
    EXPECT_EQ(split_command_line("  a  \"b c\" d\"e f\"g $HOME; "),
              (std::vector<std::string>{"a", "b c", "de fg", "$HOME;"}));
    EXPECT_TRUE(split_command_line(nullptr).empty());
}

}  // namespace
