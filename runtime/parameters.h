// Parameter values: how a parameter's value list becomes current, how its default is found
// through its 16-bit value handles, when the user is asked for a value and how the typed answer
// becomes an argument cell, and the bound checks with their messages. The interpreter calls
// these for each argument of a built-in call; command levels for values edited in a
// spreadsheet; handlers call prompt_param, set_param_default and select_param_list directly.
#pragma once

#include <string>

#include <cstddef>
#include <cstdint>

#include "runtime/arg_cells.h"
#include "runtime/table_format.h"
#include "tables/table_names.h"

// Value-handle kinds beyond those of the table format.
inline constexpr unsigned kHandleVariable = 0xA000;   // built-in variable n
inline constexpr unsigned kHandleListEntry = 0xC000;  // entry n of the current list
inline constexpr unsigned kHandleSetting = 0xE000;    // setting n (settings_item_address)
inline constexpr unsigned kVariableTextBase = 4096;   // variables from here on are lens texts

// Prompt modes: what an omitted argument does with its parameter's default (the descriptor's
// prompt_mode, written as mode=<n> in the definitions source; the numbers are stored in the
// definitions table). evaluate_default reduces the mode, together with the prompting state
// below, to kPromptAsk, kPromptTakeDefault or kPromptShowDefault and returns it.
enum PromptMode : int {
    kPromptAsk = 0,  // ask without offering a default
    // Take the default without asking; a handler asking for the parameter itself offers it.
    kPromptTakeDefault = 2,
    // Take the default while the parameter's enable condition holds; otherwise ask, offering it.
    kPromptTakeDefaultIfEnabled = 4,
    kPromptShowDefault = 6,  // ask, offering the default as the answer
    // Take the default, but offer it whenever the argument is asked for: marked with '?' or
    // asked by a handler.
    kPromptDefaultUnlessAsked = 8,
    // As kPromptDefaultUnlessAsked, but a '?' that asks for the arguments before it leaves this
    // one to its default: it is asked only when it is itself marked ("del 2 ?", not "del ?").
    kPromptDefaultUnlessMarked = 10,
};

// Prompting states: why an argument is being looked at (the prompting mode word). The
// interpreter sets the negative states and kPromptingMarked for each argument it passes on;
// prompt_param sets kPromptingDirect; every question ends back in kPromptingNone.
enum PromptingState : int {
    // The argument and every one after it were omitted: each takes its default unasked.
    kPromptingCompleting = -2,
    // This argument was omitted ('*' or nothing) and a later one given: it takes its default
    // unasked, as the ones at the end do.
    kPromptingOmitted = -1,
    kPromptingNone = 0,    // no argument is being prompted for
    kPromptingMarked = 1,  // the argument was marked to be asked ('?')
    kPromptingDirect = 2,  // a handler asks for the parameter itself (prompt_param)
};

// The text space of one argument (and of the shared answer buffer).
inline constexpr std::size_t kArgTextSize = 256;

// What parameter handling needs of the command-language interpreter and of the command line.
// The owners install their functions; a null entry means the service is not there yet: then
// numbers are read as plain decimal literals, built-in variables cannot be read, answers are
// not collected into the history and questions go to the user-interface backend directly.
struct ParamHooks {
    // Evaluates an answer as a command-language expression into value (type 1 or 2, or a char).
    int (*evaluate_expression)(const char* text, ArgCell* value);
    // The data address of built-in variable n in its table (null: a lens item, asked of the
    // handler table's lens_item_address).
    void* (*variable_address)(int n);
    // Asks for one line: 0 with the answer in answer (at most size - 1 characters), or -9999
    // on Escape. default_text is offered as the answer.
    int (*ask_line)(const char* prompt, char* answer, std::size_t size, const char* default_text,
                    int flags);
    // An accepted answer to the question that d describes goes into the history line (quoted
    // when asked).
    void (*collect_answer)(const char* answer, bool quoted, const ParamDescriptor& d);
    void (*close_prompt)();
};
ParamHooks& param_hooks();
// The hooks, the prompting mode and the prompt's texts as the program starts.
void reset_parameters();

// The prompting mode word: one of the PromptingState values.
int prompting_mode();
void set_prompting_mode(int mode);

// The descriptor of number n, or null outside the table.
ParamDescriptor* param_descriptor(int n);
// The descriptor number of argument arg of command; -1 when either is outside the table.
int param_descriptor_index(int command, int arg);
// The parameter's name with every '_' shown as a blank.
const char* param_display_name(const ParamDescriptor& d);

int select_value_list(const ParamDescriptor& d);
// 0 or -43 (or a list handler's failure); on failure the current list is emptied.
int select_param_list(int n);
// As select_param_list, the list made as for a question: a list that its handler builds is built
// even while code runs (the handler may preset a default as it does).
int offer_param_list(int n);
// The handlers that offer a parameter's choices. Parameter `choices`'s list made current and the
// default of parameter `argument` preset to its entry of value 1; 0 (a list that cannot be
// selected leaves no list and no default).
int param_choices_default_one(int choices, int argument);
// Parameter `choices`'s list made current, cut to its first entry when first_only (the other
// entries do not apply, as a focus does not to an afocal lens); 0.
int param_choices_first_only(int choices, bool first_only);
// 0 none, 1 a list-table list, 2 the same with a required list value, 3 a handler-built list,
// 4 the same with a required list value.
int param_value_kind(int n);
// The upper bound as an int; 0 when there is none or it cannot be read.
int param_upper_bound(int n);
// The whole numbers argument arg of command takes by its bounds: false unless it has both.
bool argument_int_bounds(int command, int arg, int* low, int* high);

// An argument of a call that was omitted (mode kPromptingOmitted, or kPromptingCompleting for
// the rest of the call) or marked to be asked (kPromptingMarked): its value list made current
// (offered as the choices of a question), then its default taken or the user asked. 0, -9999
// or a message number; a list that cannot be selected (-43) fails the argument.
int prompt_argument(const ParamDescriptor& d, int mode, char* buffer, std::size_t size,
                    ArgCell* cell);
// Whether the cell holds the answer to the question of an argument that the line left out and
// that is asked for when left out (the command said nothing of it), for the handler of the call
// whose arguments are being run. The call forgets it when it ends (forget_left_out_answer).
bool answered_when_left_out(const ArgCell* cell);
void forget_left_out_answer();
// Asks for parameter n into cell: 0, -9999 or a message number. A word of the parameter's list
// answers with the value it stands for, as on a command line; a number typed is taken as it
// stands, except at a question of whole numbers whose list numbers every choice, which takes
// only those numbers and asks again after any other.
int prompt_param(int n, ArgCell* cell);
// The same for a value the line left out that the handler asks for itself: lens data, which
// nobody answers, refuses the line as one that leaves a value out, as it refuses a line whose
// left-out argument the interpreter would ask.
int prompt_param_left_out(int n, ArgCell* cell);
// As prompt_param, offering a number the caller knows (the surface the user is at) in place of
// the parameter's default: the answer taken as offered is that number.
int prompt_param_offering(int n, const ArgCell& offered, ArgCell* cell);
// As prompt_param (offering the value when one is given), for a value a command asks after the
// arguments a line left out: the answer goes on to the line the history keeps, as an
// argument's answer does, so that the line taken from the history runs whole.
int prompt_param_completing(int n, const ArgCell* offered, ArgCell* cell);
// A command's own refusal of a value its parameter takes by type and bounds (a surface past the
// ones the command may name): the refusal's code, or 0 to take it.
using AnswerCheck = int (*)(const ArgCell& answer, const void* context);
// As prompt_param_completing, where the command refuses answers the parameter takes (a row
// past the setting's rows): check gives the refusal's code, shown beside the question, which
// is asked again as after a number out of the parameter's range; 0 takes the answer.
int prompt_param_checked(int n, const ArgCell* offered, ArgCell* cell, AnswerCheck check,
                         const void* context);
// As prompt_param with such a check, for a value a handler asks of its own (a sheet's cell that
// asks for its value), which joins no line.
int prompt_param_refusing(int n, ArgCell* cell, AnswerCheck check, const void* context);
// The check that argument arg of command applies at its question, where the interpreter asks for
// it ('?', or an argument asked when left out): a refused answer is said beside the question,
// which is asked again, where the command would end with the same message. A typed value is the
// command's to refuse, with the message the check gives. The handlers install theirs at start.
void set_argument_check(int command, int arg, AnswerCheck check, const void* context);
// As prompt_param_completing without an offer, for a file's name the command asks itself:
// '?' and '*' are refused there, as at a question of a name asked when left out.
int prompt_name_completing(int n, ArgCell* cell);
// While a question waits whose parameter offers the current value list: the number that, typed
// as the answer, stands for entry `entry` of the list (the number its word stands for), or ""
// when none does or the entry shows it already (a heading, a question of text or of the list's
// words only, a standard line with its wavelength).
std::string prompt_choice_number(int entry);
// The entry of d's list, made current, that a whole number typed where d's optional word may
// stand names, as the question of d numbers its choices ("mtf 0 0 0 1 60" as "mtf tfr mon 0 y
// 60"), or -1. Only a list that holds d's default among its choices offers alternatives named by
// number; a list without it holds words that mark something by standing there (DEF, CHK, HLD),
// and a number in their place is the next argument's, as is any number that names no choice
// ("spd chr 10": ten divisions).
int optional_word_numbered(const ParamDescriptor& d, long number);
// The entry of d's list, made current, that a whole number typed where d's word stands names,
// when that entry's word leaves later arguments out (its value carries a mask): the number then
// leaves them out as the word does ("set_setting 9 12" as "set_setting Max_wavelengths 12"), or
// -1. A parameter of an optional word is optional_word_numbered's.
int masked_choice_numbered(const ParamDescriptor& d, long number);
// Remembers the cell's value as parameter n's default (an entry of its value list).
void set_param_default(int n, const ArgCell* cell);

// kPromptAsk (ask without a default), kPromptTakeDefault, kPromptShowDefault (ask showing the
// default, its text in shown), or a message number. A text value lives in buffer, which the
// cell then points to.
int evaluate_default(const ParamDescriptor& d, char* buffer, std::size_t size, ArgCell* cell,
                     char* shown, std::size_t shown_size);
int prompt_loop(const ParamDescriptor& d, char* buffer, std::size_t size, ArgCell* cell);
// A question that got no line back (Escape, the end of the input) takes no answer, and its
// command is cancelled (question_unanswered). At the end of the input it says so, since no
// typed line shows why. kStopped.
int question_given_up(const char* prompt);
// The answer in text (a buffer of size bytes, which a text cell then points to) becomes the
// cell's value. On failure not_an_answer (when given) tells a text that is no answer at all
// (not among the values of a list it must be one of; for a number, no expression that gives a
// value) from a value that is refused (out of its bounds, of the wrong kind).
int evaluate_answer(const ParamDescriptor& d, char* text, std::size_t size, ArgCell* cell,
                    bool* not_an_answer = nullptr);
// Stores a number into the cell by d's type with the bound checks (d may be null).
int store_param_value(const ParamDescriptor* d, const ArgCell& value, ArgCell* cell);
// The same for a number the user wrote (a typed, block or file line's argument, an answer, a
// sheet cell): at a whole-number parameter a real that is a whole number inside the integers
// (1e1, 4.0) is that whole number, as a lens item takes it; a fraction stays refused.
int store_entered_value(const ParamDescriptor* d, const ArgCell& value, ArgCell* cell);
// A value edited in a command level's spreadsheet for argument arg of command.
int evaluate_level_field(int command, int arg, const ArgCell& edited, ArgCell* cell, char* buffer,
                         std::size_t size);

// 0 for a finite value; otherwise the message that refuses it ("inf", "-inf" or "nan" in its
// text). Lens data, answers to questions and the cells of forms and sheets take no value that is
// not finite: nothing could be computed from it, and a lens file could not hold it.
int refuse_non_finite(double value);

// 0, -40 (a bound that cannot be read) or -9998 with the bound in the error text.
int check_double_bounds(const ParamDescriptor& d, double value);
int check_int_bounds(const ParamDescriptor& d, std::int64_t value);
int check_text_bounds(const ParamDescriptor& d, const char* text);
// The same for a text of length characters, which need not end within the array holding it.
int check_text_length_bounds(const ParamDescriptor& d, std::size_t length);
