#include "tests/support/container_questions.h"

#include "tests/support/definition_sources.h"

#include <algorithm>
#include <iterator>

namespace tavo_test {

namespace {

// The answers a user gives each command that asks. A command of the tables missing here fails
// the tests that use the table, so that a new one is added with its answers.
const std::vector<AskingCommand>& asking_commands() {
    static const std::vector<AskingCommand> commands = {
        {"set_setting",
         {"Enter setting:", "Enter text value:"},
         {"Designer", "Ann#"},
         "set_setting *",
         {"Enter setting:", "Enter text value:"},
         {"Designer", "Ann#"},
         "show_setting 18",
         "\nDesigner = Ann#\n",
         "",
         false},
        {"hpgl_file",
         {"Enter file:"},
         {"@/h#.hgl"},
         "hpgl_file *",
         {"Enter file:"},
         {"@/h#.hgl"},
         "",
         "",
         "h#.hgl"},
        // Blanks around a '*' in brackets leave the argument out as the '*' alone does. GCS
        // without a number takes the current surface, and shows it.
        {"go_to_surface",
         {"Enter surface:"},
         {"%"},
         "go_to_surface( * )",
         {"Enter surface:"},
         {"%"},
         "gcs",
         "\nGCS            %\n",
         ""},
        {"save_as",
         {"Enter folder:", "Enter name:"},
         {"@", "s#"},
         "save_as(*, \"s#\")",
         {"Enter folder:"},
         {"@"},
         "",
         "s#.len saved",
         "s#.len",
         false},
        {"script",
         {"Enter entry:"},
         {"\"e:qs\""},
         "script *",
         {"Enter entry:"},
         {"\"e:qs\""},
         "",
         "\nIN-E\n",
         ""},
        {"gla",
         {"Enter name:"},
         {"N-SF6"},
         "gla *",
         {"Enter name:"},
         {"N-SF6"},
         "",
         "\nN-SF6\n",
         ""},
        {"srf",
         {"Enter surface:"},
         {"5"},
         "srf *",
         {"Enter surface:"},
         {"5"},
         "",
         "\nCURRENT SURFACE 5\n",
         ""},
        // The beam radius, which left out would be 0, a radius no lens takes.
        {"ebr",
         {"Enter radius:"},
         {"1%"},
         "ebr *",
         {"Enter radius:"},
         {"1%"},
         "print ebr",
         "\n  1%.000000\n",
         ""},
        // A value of the current surface or of the lens that is the datum itself: left out it
        // would be 0, which the line never said. A sheet takes the surface's values silently:
        // the lens's own are shown by a probe.
        {"rd", {"Enter radius:"}, {"1%"}, "rd *", {"Enter radius:"}, {"1%"}, "", "", ""},
        {"cv", {"Enter curvature:"}, {"0.0%"}, "cv *", {"Enter curvature:"}, {"0.0%"}, "", "", ""},
        {"th", {"Enter thickness:"}, {"1%"}, "th *", {"Enter thickness:"}, {"1%"}, "", "", ""},
        {"cc", {"Enter conic:"}, {"-%"}, "cc *", {"Enter conic:"}, {"-%"}, "", "", ""},
        {"obh",
         {"Enter height:"},
         {"1%"},
         "obh *",
         {"Enter height:"},
         {"1%"},
         "print obh",
         "\n  1%.000000\n",
         ""},
        {"ang", {"Enter degrees:"}, {"%"}, "ang *", {"Enter degrees:"}, {"%"}, "", "", ""},
        // Ten atmospheres and more: the air's own 1 would show alike answered or not.
        {"pre",
         {"Enter atmospheres:"},
         {"1%"},
         "pre *",
         {"Enter atmospheres:"},
         {"1%"},
         "print pre",
         "\n  1%.000000\n",
         ""},
        {"nao",
         {"Enter aperture:"},
         {"0.0%"},
         "nao *",
         {"Enter aperture:"},
         {"0.0%"},
         "print nao",
         "\n   0.0%0000\n",
         ""},
        // The commands that ask by themselves: the Save dialog of a file left out, the surface
        // and the choice of a sheet. Each answer shows what it did or names the file written.
        {"plot",
         {"Print graphics to file: file name?"},
         {"@/p#.bmp"},
         "",
         {},
         {},
         "",
         "/p#.bmp written",
         "p#.bmp",
         false,
         "plot 1"},
        {"print_text",
         {"Print to file: file name?"},
         {"@/t#.txt"},
         "",
         {},
         {},
         "",
         "/t#.txt\n",
         "t#.txt",
         false,
         "print_text 1"},
        {"export_dxf",
         {"Export the lens drawing: file name?"},
         {"@/d#.dxf"},
         "",
         {},
         {},
         "",
         "/d#.dxf written",
         "d#.dxf",
         false},
        {"export_iges",
         {"Export the lens drawing: file name?"},
         {"@/i#.igs"},
         "",
         {},
         {},
         "",
         "/i#.igs written",
         "i#.igs",
         false},
        {"specialspr", {"Enter choice:"}, {"10"}, "", {}, {}, "", "\nConic constant:", ""},
        {"special_data_sheet",
         {"Enter surface:", "Enter choice:"},
         {"2", "10"},
         "",
         {},
         {},
         "",
         "\nSurface 2\nConic constant:",
         ""},
        {"element_sheet",
         {"Enter surface:"},
         {"1"},
         "",
         {},
         {},
         "",
         "\nElement Surfaces 1 - 2\n",
         ""},
    };
    return commands;
}

std::string replace_all(std::string text, char sign, const std::string& by) {
    for (std::size_t at = text.find(sign); at != std::string::npos;
         at = text.find(sign, at + by.size())) {
        text.replace(at, 1, by);
    }
    return text;
}

std::string block_start(Container c) {
    return c == Container::entry_block || c == Container::procedure_block
               ? "for (k = 1; k < 3; k++) {"
               : "";
}

std::vector<std::string> container_lines(Container c, const std::vector<QuestionCase>& cases,
                                         const std::string& folder) {
    std::vector<std::string> lines;
    if (!block_start(c).empty()) lines.push_back(block_start(c));
    for (const QuestionCase& q : cases) {
        for (const std::string& line : case_lines(q, folder)) lines.push_back(line);
    }
    if (!block_start(c).empty()) lines.push_back("}");
    return lines;
}

}  // namespace

std::vector<std::string> commands_that_ask() {
    std::vector<std::string> names;
    for (const SourceCommand& c : read_definition_sources()) {
        for (const SourceParam& p : c.params) {
            const auto asked = p.keys.find("asked");
            if (asked != p.keys.end() && asked->second == "1") {
                names.push_back(c.names.front());
                break;
            }
        }
    }
    return names;
}

std::vector<std::string> commands_that_ask_themselves() {
    // The handlers that open the element sheet and the special-data sheets.
    constexpr int kSheetHandlers[] = {118, 128};
    std::vector<std::string> names;
    for (const SourceCommand& c : read_definition_sources()) {
        bool asks = std::find(std::begin(kSheetHandlers), std::end(kSheetHandlers), c.handler) !=
                    std::end(kSheetHandlers);
        for (const SourceParam& p : c.params) {
            const auto asked = p.keys.find("asked");
            if (p.name == "file" && p.kind == "text" && asked == p.keys.end()) asks = true;
        }
        if (asks) names.push_back(c.names.front());
    }
    return names;
}

const AskingCommand* asking_command(const std::string& name) {
    for (const AskingCommand& c : asking_commands()) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

const char* container_name(Container c) {
    switch (c) {
        case Container::typed:
            return "typed lines";
        case Container::entry:
            return "a script entry";
        case Container::procedure:
            return "a procedure";
        case Container::entry_block:
            return "a block over lines in an entry";
        case Container::procedure_block:
            return "a block over lines in a procedure";
        case Container::nested_entry:
            return "an entry run by another";
        case Container::edit_run:
            return "a text run from the edit window";
    }
    return "";
}

int passes_of(Container c) {
    return c == Container::entry_block || c == Container::procedure_block ? 2 : 1;
}

std::string filled(const std::string& text, const std::string& folder, int number) {
    const std::string text_filled =
        replace_all(replace_all(text, '@', folder), '#', std::to_string(number));
    return replace_all(text_filled, '%', std::to_string(number % 6 + 1));
}

std::string QuestionCase::took() const {
    return filled(command->took, "", number);
}

std::string QuestionCase::file() const {
    const bool named = answered == Answered::typed_answer || answered == Answered::star;
    return named && !command->file.empty() ? filled(command->file, "", number) : "";
}

std::vector<QuestionCase> answered_cases(int first) {
    std::vector<QuestionCase> cases;
    for (const std::string& name : commands_that_ask()) {
        for (const Answered a : {Answered::typed_answer, Answered::no_answer, Answered::star}) {
            cases.push_back({first++, asking_command(name), a});
        }
    }
    return cases;
}

std::vector<QuestionCase> unanswered_cases(int first) {
    std::vector<QuestionCase> cases;
    for (const std::string& name : commands_that_ask()) {
        cases.push_back({first++, asking_command(name), Answered::left_unanswered});
    }
    return cases;
}

std::vector<std::string> case_lines(const QuestionCase& c, const std::string& folder) {
    const AskingCommand& a = *c.command;
    std::vector<std::string> lines = {"print \"" + c.before() + "\""};
    lines.push_back(
        filled(c.answered == Answered::star ? a.star : a.typed_line(), folder, c.number));
    if (!a.probe.empty()) lines.push_back(filled(a.probe, folder, c.number));
    lines.push_back("print \"" + c.after() + "\"");
    return lines;
}

std::vector<std::string> case_questions(const QuestionCase& c) {
    const AskingCommand& a = *c.command;
    switch (c.answered) {
        case Answered::typed_answer:
            return a.questions;
        case Answered::star:
            return a.star_questions;
        default:
            return {a.questions.front()};
    }
}

std::vector<std::string> case_typed(const QuestionCase& c, int pass, const std::string& folder) {
    const AskingCommand& a = *c.command;
    std::vector<std::string> typed;
    switch (c.answered) {
        case Answered::typed_answer:
            for (const std::string& t : a.answers) typed.push_back(filled(t, folder, c.number));
            break;
        case Answered::star:
            for (const std::string& t : a.star_answers)
                typed.push_back(filled(t, folder, c.number));
            break;
        case Answered::no_answer:
            typed.push_back("print \"" + c.held(pass) + "\"");
            break;
        case Answered::left_unanswered:
            break;
    }
    return typed;
}

std::string script_file(Container c, const std::vector<QuestionCase>& cases,
                        const std::string& folder) {
    std::string text = "*e\nprint \"IN-E\"\n*o\nprint \"O0\"\nscript \"q:qs\"\nprint \"O1\"\n*q\n";
    if (c == Container::entry || c == Container::entry_block || c == Container::nested_entry) {
        for (const std::string& line : container_lines(c, cases, folder)) text += line + "\n";
    }
    return text + "*end\n";
}

std::string procedure_file(Container c, const std::vector<QuestionCase>& cases,
                           const std::string& folder) {
    std::string text = "procedure pq\n";
    for (const std::string& line : container_lines(c, cases, folder)) {
        std::string body;
        for (const char ch : line) {
            if (ch == '"' || ch == '\\') body += '\\';
            body += ch;
        }
        // A procedure's statements end at a ';', not at the end of a line.
        const bool opens = !line.empty() && line.back() == '{';
        text += "  body \"" + body + (opens || line == "}" ? "" : ";") + "\"\n";
    }
    return text;
}

std::string container_call(Container c) {
    switch (c) {
        case Container::entry:
        case Container::entry_block:
            return "script \"q:qs\"";
        case Container::procedure:
        case Container::procedure_block:
            return "pq";
        case Container::nested_entry:
            return "script \"o:qs\"";
        default:
            return "";
    }
}

}  // namespace tavo_test
