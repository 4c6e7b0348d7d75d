// The table of the questions that lines ask inside containers of lines: every command whose
// definitions ask for an argument a line leaves out (read from the tables' sources), asked with
// the argument left out or written as '*', answered, given a line that is no answer, or left
// unanswered, inside each kind of container (typed lines, a script entry, a procedure, a block
// over several lines of an entry or a procedure, an entry run by another, a text run from the
// edit window). The console's and the command box's tests run the same cases.
#pragma once

#include <string>
#include <vector>

namespace tavo_test {

// What a user answers for one command that asks. In its texts '@' stands for the tree's folder,
// '#' for the number of the case and '%' for a surface that differs from one case to the next.
struct AskingCommand {
    std::string name;
    std::vector<std::string> questions;  // the questions asked of a line that leaves it out
    std::vector<std::string> answers;    // typed at them, in order
    std::string star;                    // the line that writes '*' for what it asks
    std::vector<std::string> star_questions;
    std::vector<std::string> star_answers;
    std::string probe;  // a line after it that shows what it did, or ""
    std::string took;   // what shows between the case's marks when it was answered, or ""
    std::string file;   // the file in the tree's folder that its answers name, or ""
    // What shows goes to the text window (a window system shows a message on the status line).
    bool took_in_text_window = true;
    // The line typed that asks, where it is more than the name ("plot 1": to a file).
    std::string line = "";
    std::string typed_line() const { return line.empty() ? name : line; }
};

// The names of the commands of the tables' sources with a parameter asked for when a line
// leaves it out, in the order the sources hold them: one of a lens block alone by the name a line
// anywhere calls it ("cvf_l"); one with a plain twin of its name is left to the twin's cases.
std::vector<std::string> commands_that_ask();
// The answers for the command of that name; null for a command the table does not know yet.
const AskingCommand* asking_command(const std::string& name);
// The names of the commands of the tables' sources that ask for what a line leaves out by
// themselves, outside the questions of their parameters: a file's name by the Save dialog (a
// text parameter `file` not asked for by its question), a sheet's surface or choice (the
// handlers of the special-data and element sheets), in the order the sources hold them.
std::vector<std::string> commands_that_ask_themselves();

enum class Answered { typed_answer, no_answer, star, left_unanswered };
enum class Container {
    typed,
    entry,
    procedure,
    entry_block,
    procedure_block,
    nested_entry,
    edit_run
};
inline constexpr Container kContainers[] = {Container::typed,           Container::entry,
                                            Container::procedure,       Container::entry_block,
                                            Container::procedure_block, Container::nested_entry,
                                            Container::edit_run};
const char* container_name(Container c);
// How often a container runs its lines: a block is a loop of two passes.
int passes_of(Container c);

struct QuestionCase {
    int number = 0;
    const AskingCommand* command = nullptr;
    Answered answered = Answered::typed_answer;
    // The marks printed before and after its lines, and the line typed that is no answer.
    std::string before() const { return "A" + std::to_string(number); }
    std::string after() const { return "B" + std::to_string(number); }
    std::string held(int pass) const {
        return "H" + std::to_string(number) + "p" + std::to_string(pass);
    }
    // What a marked run shows when this case's command took its answer (with '#' filled in).
    std::string took() const;
    // The file its answers name, or "".
    std::string file() const;
};

// Every command that asks, each way of answering it but leaving it unanswered, numbered from
// first; or one case of each command left unanswered.
std::vector<QuestionCase> answered_cases(int first = 1);
std::vector<QuestionCase> unanswered_cases(int first = 1);

// The cases parted, in order, into groups that a script entry holds whole (an entry's text has a
// limit), each to run in a container of its own.
std::vector<std::vector<QuestionCase>> case_groups(const std::vector<QuestionCase>& cases);

// A case's class, for the sanitizer build's sample of a table of cases (rows_of in
// tests/support/sweep_parts.h): how its command asks (how many questions, whether the answers
// name a file, where what it did shows, whether a line after it shows that, whether its line is
// more than its name) and how it is answered.
std::string asking_class(const QuestionCase& c);

// The lines of a case inside its container: its marks, the line that asks and its probe.
std::vector<std::string> case_lines(const QuestionCase& c, const std::string& folder);
// The questions it asks in one pass, and the lines typed at them (a no answer's held line).
std::vector<std::string> case_questions(const QuestionCase& c);
std::vector<std::string> case_typed(const QuestionCase& c, int pass, const std::string& folder);

// The texts of the containers holding the cases' lines: the script file qs.scp (the entry "q"
// holding them, "o" running "q", "e" a small entry that script's answers run) and the
// procedure source mine.kpl (the procedure "pq" holding them); the line that runs them.
std::string script_file(Container c, const std::vector<QuestionCase>& cases,
                        const std::string& folder);
std::string procedure_file(Container c, const std::vector<QuestionCase>& cases,
                           const std::string& folder);
std::string container_call(Container c);

// A line of text with '@', '#' and '%' filled in.
std::string filled(const std::string& text, const std::string& folder, int number);

}  // namespace tavo_test
