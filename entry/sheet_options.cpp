#include "entry/sheet_options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "entry/entry_frame.h"
#include "entry/general_data.h"
#include "entry/glass_entry.h"
#include "entry/glass_sheets.h"
#include "entry/special_aperture_sheet.h"
#include "entry/surface_data.h"
#include "lens/glass_catalog.h"
#include "lens/lens_data.h"
#include "lens/optimise_links.h"
#include "lens/surface_groups.h"
#include "lens/surface_setters.h"
#include "numeric/constants.h"
#include "platform/state_reset.h"
#include "runtime/arg_cells.h"
#include "runtime/command_context.h"
#include "runtime/command_history.h"
#include "runtime/dispatch.h"
#include "runtime/dispatch_slots.h"
#include "runtime/list_words.h"
#include "runtime/messages.h"
#include "runtime/number_checks.h"
#include "runtime/parameters.h"
#include "runtime/plain_error_reports.h"
#include "runtime/text_case.h"
#include "runtime/text_output.h"
#include "tables/table_names.h"
#include "trace/lens_setup.h"
#include "trace/paraxial_trace.h"

namespace {

// The lists the handlers pick between: for one configuration, for several.
constexpr int kListAperture = 202;
constexpr int kListApertureGroupFixed = 203;
constexpr int kListApertureGroup = 204;
constexpr int kListCurvature[2] = {288, 287};
constexpr int kListCurvatureGroup[2] = {291, 290};
constexpr int kListObjectCurvature[2] = {828, 827};
constexpr int kListImageCurvature[2] = {555, 554};
constexpr int kListThickness[2] = {1192, 1191};
constexpr int kListImageThickness[2] = {562, 561};
constexpr int kListOtherThickness[2] = {834, 833};
constexpr int kListObjectDistance = 1005;
constexpr int kListMedium[2] = {489, 488};
constexpr int kListObjectMedium[2] = {831, 830};
constexpr int kListDecentrePickup = 1330;

// How many entries a list keeps: the choices before the variable ones, the nearest-glass ones
// before them.
constexpr int kCurvatureKept = 10;
constexpr int kGroupCurvatureKept = 3;
constexpr int kImageCurvatureKept = 3;
constexpr int kThicknessKept = 9;
constexpr int kOneKept = 1;
constexpr int kFarObjectKept = 5;
constexpr int kStopPathEntry = 3;  // the object distance's choice that needs a plain stop path
constexpr int kMediumModelKept = 27;
constexpr int kMediumBaseNearKept = 25;
constexpr int kMediumBaseKept = 15;
constexpr int kObjectMediumModelKept = 24;
constexpr int kObjectMediumNearKept = 22;
constexpr int kObjectMediumBaseKept = 12;
constexpr int kGroupRemovedMediumEntry = 2;

constexpr int kAllEntries = 1 << 20;

// The option command's arguments: the choice and the answers that may follow it.
constexpr int kOptionArguments = 5;

int several() {
    return lens_data().configuration_count >= 2 ? 1 : 0;
}

SurfaceRecord& sheet_options_current() {
    return surface(lens_data().current_surface);
}

bool middle_of_kind1(const SurfaceRecord& s) {
    return s.group_kind == 1 && s.group_role != 0 && s.group_role != kRoleLast;
}

bool model_glass(int kind) {
    return kind == kMediumModelIndexAbbe || kind == kMediumModelIndexAbbeComputed;
}

// Makes list `list` sheet_options_current, keeping its first `keep` entries less the one at
// `removed`, with the entry whose value is `state` as the default of parameter `param` (none for
// param 0).
int provide(int list, int param, int state, int keep = kAllEntries, int removed = -1) {
    if (select_param_list(list) != 0) return 0;
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < value_list_count() && i < keep; ++i) {
        if (i == removed) continue;
        const char* a = value_list_first(i);
        const char* b = value_list_second(i);
        entries.emplace_back(a != nullptr ? a : "", b != nullptr ? b : "");
    }
    start_built_list();
    for (const auto& e : entries) add_built_list_entry(e.first, e.second);
    if (param != 0) {
        const ArgCell cell = int_cell(state);
        set_param_default(param, &cell);
    }
    return 0;
}

// The choice code that shows a curvature kind (a fixed curvature is its own entry).
int curvature_state(const SurfaceRecord& s) {
    return s.curvature_kind;
}

int medium_state(const SurfaceRecord& s) {
    if (s.medium_kind == kMediumModelGlassComputed) return kMediumModelGlass;
    if (s.medium_kind == kMediumModelIndexAbbeComputed) return kMediumModelIndexAbbe;
    return s.medium_kind;
}

int aperture_state(int n, const SurfaceRecord& s) {
    const LensData& l = lens_data();
    if (s.aperture_check == 1) return 3;
    if (n == l.aperture_stop) return 4;
    if (n == l.reference_surface) return 5;
    // The fixed aperture's choice code is 10, not its kind.
    if (s.aperture_kind == kApertureFixedValue) return 10;
    return s.aperture_kind;
}

// The lens-entry line a curvature or thickness choice runs, asking for its values: null for a
// choice that runs none of them.
const char* curvature_line(int c) {
    static constexpr struct {
        int choice;
        const char* line;
    } kLines[] = {{1, "PK CV ?"}, {2, "PK CVM ?"}, {3, "PU ?"}, {4, "PUC ?"},
                  {8, "PI ?"},    {9, "PIC ?"},    {10, "AL"},  {11, "ALC"}};
    for (const auto& k : kLines) {
        if (k.choice == c) return k.line;
    }
    return nullptr;
}

const char* thickness_line(int c) {
    static constexpr const char* kLines[] = {nullptr,      "PK TH ?", "PK THM ?", "PK LN ? ?",
                                             "PK LNM ? ?", "PY ?",    "PYC ?"};
    return c >= 1 && c <= 6 ? kLines[c] : c == 9 ? "ET ? ?" : nullptr;
}

int marks_in(const char* line) {
    int n = 0;
    for (const char* p = line; p != nullptr && *p != '\0'; ++p) n += *p == '?' ? 1 : 0;
    return n;
}

// How many answers choice c of an option command may take, on the current surface: answers
// given beyond them are refused before anything changes. A line that asks for values takes as
// many as its command does.
int answers_asked(int command, int c) {
    switch (command) {
        case kCmdAperopt:
            return c == kApertureChoicePickup ? 1 : 0;
        case kCmdCurvopt:
        case kCmdObjcurvopt:
        case kCmdImgcurvopt:
            return marks_in(curvature_line(c)) > 0 ? kOptionArguments : 0;
        case kCmdThkopt:
        case kCmdObjthkopt:
        case kCmdImsthkopt:
            return marks_in(thickness_line(c)) > 0 ? kOptionArguments : 0;
        case kCmdGlassopt:
        case kCmdObjglassopt:
            if (c == kMediumChoiceModel) return lens_data().wavelength_count >= 2 ? 3 : 2;
            return c == 2 || c == kMediumChoicePkGla ? 1 : 0;
        case kCmdTdcpkpopt:
            return c >= 1 ? 1 : 0;
        default:
            return 0;
    }
}

// A variable's line: "Add_variable_in_spreadsheet <entry> set <surface> <flag> <kind>..."
int add_variable(int s, int c, const char* kind_and_bounds) {
    char line[160];
    std::snprintf(line, sizeof line, "Add_variable_in_spreadsheet %d set %d %d %s",
                  optimise_current_variable_entry(), s, c == kChoiceVariableConfiguration ? 1 : 0,
                  kind_and_bounds);
    int rc = run_choice_line(line);
    if (rc == 0 && c == kChoiceVariableSheet) rc = run_choice_line("VSE UPD");
    return rc;
}

int delete_variable(int index) {
    char line[64];
    std::snprintf(line, sizeof line, "Add_variable_in_spreadsheet %d del", index + 1);
    return run_choice_line(line);
}

// The answers written after the choice on the option command's line, handed to its questions
// in the order they are asked, and the answers its questions took from the user meanwhile: those
// join the command's own line, so that the line typed again asks nothing.
struct GivenAnswer {
    ArgCell cell{};
    std::string text;  // a text's characters, which the cell points to when handed on
};
struct OptionAnswers {
    std::vector<GivenAnswer> given;
    std::size_t used = 0;
    std::vector<std::pair<std::string, bool>> taken;
};
// Set only while an option command carries out its choice, to its own answers.
OptionAnswers* g_answers = nullptr;
const platform::StateReset sheet_options_state_reset{
    "entry/sheet_options", [] { g_answers = nullptr; }, platform::ResetLayer::feature};

void capture_answer(const char* answer, bool quoted, const ParamDescriptor&) {
    if (g_answers != nullptr && answer != nullptr) g_answers->taken.emplace_back(answer, quoted);
}

// A given answer as a command line writes it: a number by every digit it needs, a text quoted.
std::string answer_text(const GivenAnswer& a) {
    switch (a.cell.type) {
        case kArgInt:
            return std::to_string(a.cell.value.i);
        case kArgDouble:
            return shortest_number_text(a.cell.value.d);
        default: {
            std::string out = "\"";
            for (const char c : a.text) {
                if (c == '"' || c == '\\') out += '\\';
                out += c;
            }
            return out + '"';
        }
    }
}

// A question of the running option command: the next answer given on its line, checked as the
// question checks it, or else asked.
int option_prompt(int param, ArgCell* cell) {
    if (g_answers == nullptr || g_answers->used >= g_answers->given.size()) {
        return prompt_param(param, cell);
    }
    GivenAnswer& a = g_answers->given[g_answers->used++];
    const ParamDescriptor* d = param_descriptor(param);
    if (d == nullptr) return kStopped;
    if ((d->type_flags & (kParamText | kParamPlainText)) != 0) {
        // A text question takes a number given as the text it is written as.
        const bool text = a.cell.type == kArgChar && a.cell.text_length > 0;
        if (!text) a.text = answer_text(a);
        if (const int rc = check_text_bounds(*d, a.text.c_str()); rc != 0) return rc;
        *cell = ArgCell{};
        cell->type = kArgChar;
        cell->text_length = static_cast<decltype(cell->text_length)>(a.text.size() + 1);
        cell->value.text = a.text.data();
    } else {
        ArgCell value = a.cell;
        if (value.type == kArgChar && value.text_length > 0) value.value.text = a.text.data();
        if (const int rc = store_entered_value(d, value, cell); rc != 0) return rc;
    }
    cell->status = kArgGiven;
    return 0;
}

// A line of a choice that asks for values, with the answers given on the option command's line
// in the place of its '?'s, and those beyond them after it: the line's command takes them as it
// takes them typed (a pickup's offset), or refuses them before it changes anything.
std::string with_given_answers(const char* line) {
    std::string out;
    bool asks = false;
    for (const char* c = line; *c != '\0'; ++c) {
        asks = asks || *c == '?';
        if (*c == '?' && g_answers != nullptr && g_answers->used < g_answers->given.size()) {
            out += answer_text(g_answers->given[g_answers->used++]);
        } else {
            out += *c;
        }
    }
    while (asks && g_answers != nullptr && g_answers->used < g_answers->given.size()) {
        out += ' ' + answer_text(g_answers->given[g_answers->used++]);
    }
    return out;
}

// Asks for a source surface before s: 0 with it, -512 (s) for one that is not, or the prompt's
// failure.
int ask_source(int s, int* source) {
    ArgCell cell{};
    if (const int rc = option_prompt(kParamSourceSurface, &cell); rc != 0) return rc;
    const int n = int_in_cell(cell);
    if (n < 0 || n >= s) return set_error_msg(kMsgPickupSource, s);
    *source = n;
    return 0;
}

double ask_number(int param, double present, int* rc) {
    ArgCell cell{};
    *rc = option_prompt(param, &cell);
    if (*rc != 0) return 0.0;
    const double v = cell.type == kArgDouble ? cell.value.d : cell.value.i;
    return v == 0.0 ? present : v;
}

// An odd number of mirrors on surfaces 1 to s turns the space round.
bool reversed_space(int s) {
    int mirrors = 0;
    for (int j = 1; j <= s; ++j) mirrors += surface(j).medium_kind == kMediumMirror ? 1 : 0;
    return mirrors % 2 == 1;
}

// The space behind surface s is air: the medium of s, or for a mirror the one the light comes
// back through.
bool air_space(int s) {
    int j = s;
    while (j > 0 && surface(j).medium_kind == kMediumMirror) --j;
    const int kind = surface(j).medium_kind;
    return kind == kMediumAir || kind == kMediumAirFixed;
}

int model_glass_choice(int s) {
    const SurfaceRecord& r = surface(s);
    const LensData& l = lens_data();
    ArgCell name_cell{};
    std::string name;
    if (const int rc = option_prompt(kParamModelGlassName, &name_cell); rc != 0) return rc;
    if (name_cell.type == kArgChar && name_cell.text_length > 0 && name_cell.value.text) {
        name = name_cell.value.text;
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    if (name.empty()) name = "GLASS" + std::to_string(s);
    if (const int rc = refuse_long_glass_name(name); rc != 0) return rc;
    const double* index = r.index;
    const int count = l.wavelength_count;
    int rc = 0;
    const double first = ask_number(kParamModelIndex, index != nullptr ? index[0] : 1.0, &rc);
    if (rc != 0) return rc;
    double second = 0.0;
    if (count == 2) {
        second = ask_number(kParamSecondIndex, index != nullptr ? index[1] : 1.0, &rc);
    } else if (count >= 3) {
        double present = 0.0;
        if (index != nullptr) {
            const double d = index[1] - index[2];
            present = std::fabs(d) < kTiny ? 0.0 : (index[0] - 1.0) / d;
        }
        second = ask_number(kParamAbbeNumber, present, &rc);
    }
    if (rc != 0) return rc;
    char line[160];
    if (count >= 2) {
        std::snprintf(line, sizeof line, "GLA MOD \"%s\" %.17g %.17g", name.c_str(), first, second);
    } else {
        std::snprintf(line, sizeof line, "GLA MOD \"%s\" %.17g", name.c_str(), first);
    }
    return run_choice_line(line);
}

int medium_from(int s, int c) {
    switch (c) {
        case kMediumChoiceAir:
            return set_surface_medium(s, kMediumAir, "AIR", 0);
        case kMediumChoiceModel:
            return model_glass_choice(s);
        case kMediumChoiceMirror:
        case kMediumChoiceHatchedMirror:
            if (s == 0) return set_error_msg(kMsgNoObjectSurfaceEntry);
            return set_surface_medium(s, kMediumMirror,
                                      c == kMediumChoiceMirror ? "REFLECT" : "REFL_HATCH", 0);
        case kMediumChoicePkGla: {
            int source = 0;
            if (const int rc = ask_source(s, &source); rc != 0) return rc;
            if (surface(source).medium_kind == kMediumMirror) {
                return set_error_msg(kMsgGlassFromMirror, s);
            }
            char name[kMediumNameLength + 1];
            std::snprintf(name, sizeof name, "%s", surface(source).medium_name);
            return set_surface_medium(s, kMediumPickup, name, static_cast<std::int16_t>(source));
        }
        default:
            return fix_model_glass(s, c == kMediumChoiceNearest ? -1 : c - kMediumChoiceNearest0);
    }
}

int decentre_pickup_choice(int s, int c) {
    SurfaceRecord& r = surface(s);
    if (c < 1) {
        if (r.decentre != nullptr) {
            r.decentre->pickup_source = 0;
            r.decentre->pickup_negated = 0;
        }
        return 0;
    }
    ArgCell cell{};
    if (const int rc = option_prompt(kParamSourceSurface, &cell); rc != 0) return rc;
    const int source = int_in_cell(cell);
    char line[48];
    std::snprintf(line, sizeof line, "PK %s %d", c == 2 ? "TDM" : "TD", source);
    return run_choice_line(line);
}

// The choice of the running option command: a code of the command's list, which its handler
// builds again for the sheet_options_current surface, or a word of it. A code or word the list does
// not hold is refused with the message that names the choices: 0 or that message.
int choice_code(int* code) {
    const ArgCell* cell = arg_cell(0);
    const std::string text =
        cell != nullptr && cell->type == kArgInt ? std::to_string(cell->value.i) : arg_string(0);
    const int param = param_descriptor_index(current_command(), 0);
    if (cell == nullptr || param < 0 || offer_param_list(param) != 0) {
        return set_error_msg(kMsgSettingRefused);
    }
    // The entries' codes, as the question shows them beside the words.
    std::vector<std::pair<int, std::string>> choices;
    for (int i = 0; i < value_list_count(); ++i) {
        const char* first = value_list_first(i);
        const char* second = value_list_second(i);
        if (first == nullptr || first[0] == '@' || second == nullptr || second[0] == '$') continue;
        const char* value = strip_value_mask(second);
        char* end = nullptr;
        const long number = std::strtol(value, &end, 10);
        if (end == value || *end != '\0') continue;
        choices.emplace_back(static_cast<int>(number), list_entry_word(first));
    }
    // A code written as a real (5.0, 1e1) is that code.
    long number = 0;
    const bool numeric = whole_number_text(text.c_str(), &number);
    for (const auto& [value, word] : choices) {
        if ((numeric && value == number) || (!numeric && lower_text(word) == lower_text(text))) {
            *code = value;
            return 0;
        }
    }
    if (!numeric) {
        // A word the list matches otherwise (a shortened one, a word of any case).
        int index = -1;
        const char* value = match_list_word(text.c_str(), &index);
        const char* digits = value != nullptr ? strip_value_mask(value) : "";
        char* end = nullptr;
        const long matched = std::strtol(digits, &end, 10);
        for (const auto& choice : choices) {
            if (end != digits && *end == '\0' && choice.first == matched) {
                *code = choice.first;
                return 0;
            }
        }
    }
    std::string named;
    for (const auto& [value, word] : choices) {
        if (!named.empty()) named += ", ";
        named += std::to_string(value) + " " + word;
    }
    // An empty choice is named as typed, so that the message does not start with a blank.
    return set_error_msg(kMsgNotAChoiceOf, text.empty() ? "\"\"" : text.c_str(), named.c_str());
}

}  // namespace

int run_choice_line(const char* line) {
    const bool push = command_context_letter() != kLensEntryContext;
    if (push) push_command_context(kLensEntryContext);
    int rc = 0;
    {
        UpdateOutputSwitch output;
        // The line runs on the user's behalf: a refusal reads as the line typed in the sheet.
        const bool plain = set_plain_error_reports(true);
        rc = run_command_string(with_given_answers(line).c_str(), 0);
        set_plain_error_reports(plain);
    }
    if (push) pop_command_context();
    return rc;
}

int delete_glass_variables(int s) {
    for (int k = 0; k < 2; ++k) {
        int index = 0;
        if (!find_glass_variable(s, &index)) return 0;
        if (const int rc = delete_variable(index); rc != 0) return rc;
    }
    return 0;
}

int cmd_aperture_choices() {
    const int n = lens_data().current_surface;
    const SurfaceRecord& s = sheet_options_current();
    const int list = s.aperture_kind == kApertureFixedByGroup ? kListApertureGroupFixed
                     : middle_of_kind1(s)                     ? kListApertureGroup
                                                              : kListAperture;
    return provide(list, kParamApertureChoice, aperture_state(n, s));
}

int cmd_curvature_choices() {
    const SurfaceRecord& s = sheet_options_current();
    const bool group = middle_of_kind1(s);
    const int list = (group ? kListCurvatureGroup : kListCurvature)[several()];
    const int keep = !s.curvature_variable ? kAllEntries
                     : group               ? kGroupCurvatureKept
                                           : kCurvatureKept;
    return provide(list, kParamCurvatureChoice, curvature_state(s), keep);
}

int cmd_object_curvature_choices() {
    const SurfaceRecord& s = sheet_options_current();
    return provide(kListObjectCurvature[several()], kParamObjectCurvatureChoice, curvature_state(s),
                   s.curvature_variable ? kOneKept : kAllEntries);
}

int cmd_image_curvature_choices() {
    const SurfaceRecord& s = sheet_options_current();
    return provide(kListImageCurvature[several()], kParamImageCurvatureChoice, curvature_state(s),
                   s.curvature_variable ? kImageCurvatureKept : kAllEntries);
}

int cmd_thickness_choices() {
    // thkopt on the object surface is refused before its choices are offered (while its
    // arguments are read, before it is the current command), as a choice given on its line is:
    // none of them applies there.
    const int command =
        current_command() >= 0 ? current_command() : message_location().builtin_command;
    if (lens_data().current_surface == 0 && command == kCmdThkopt) {
        return set_error_msg(kMsgThicknessChoiceOnObject);
    }
    const SurfaceRecord& s = sheet_options_current();
    return provide(kListThickness[several()], kParamThicknessChoice, s.thickness_kind,
                   s.thickness_variable ? kThicknessKept : kAllEntries);
}

int cmd_image_thickness_choices() {
    const SurfaceRecord& s = sheet_options_current();
    return provide(kListImageThickness[several()], kParamImageThicknessChoice, s.thickness_kind,
                   s.thickness_variable ? kOneKept : kAllEntries);
}

int cmd_other_thickness_choices() {
    const SurfaceRecord& s = sheet_options_current();
    return provide(kListOtherThickness[several()], kParamOtherThicknessChoice, s.thickness_kind,
                   s.thickness_variable ? kOneKept : kAllEntries);
}

int cmd_object_distance_choices() {
    const int state = sheet_options_current().thickness_kind;
    if (std::fabs(surface(0).thickness) <= kFiniteObjectLimit) {
        return provide(kListObjectDistance, kParamObjectDistanceChoice, state);
    }
    const int removed = stop_path_is_plain() != 0 ? -1 : kStopPathEntry;
    return provide(kListObjectDistance, kParamObjectDistanceChoice, state, kFarObjectKept, removed);
}

int cmd_medium_choices() {
    const SurfaceRecord& s = sheet_options_current();
    int state = medium_state(s);
    const bool in_kind1 = s.group_kind == 1 && s.group_role != 0;
    if (s.medium_kind == kMediumMirror && !in_kind1 &&
        std::string(s.medium_name).rfind("REFL_HATCH", 0) == 0) {
        state = 30;
    }
    int keep = kMediumBaseKept;
    if (model_glass(s.medium_kind)) {
        keep = s.glass_variable ? kMediumBaseNearKept : kMediumModelKept;
    } else if (s.medium_kind == kMediumModelGlass || s.medium_kind == kMediumModelGlassComputed) {
        keep = kMediumBaseNearKept;
    }
    const int removed = in_kind1 ? kGroupRemovedMediumEntry : -1;
    return provide(kListMedium[several()], kParamMediumChoice, state, keep, removed);
}

int cmd_object_medium_choices() {
    const SurfaceRecord& s = sheet_options_current();
    const int state = medium_state(s);
    int keep = kObjectMediumBaseKept;
    if (model_glass(s.medium_kind)) {
        keep = s.glass_variable ? kObjectMediumNearKept : kObjectMediumModelKept;
    } else if (s.medium_kind == kMediumModelGlass || s.medium_kind == kMediumModelGlassComputed) {
        keep = kObjectMediumNearKept;
    }
    return provide(kListObjectMedium[several()], kParamObjectMediumChoice, state, keep);
}

int aperture_choice(int s, int c) {
    LensData& l = lens_data();
    SurfaceRecord& r = surface(s);
    switch (c) {
        case kApertureChoiceComputed:
            r.aperture_kind = kApertureComputed;
            return 0;
        case kApertureChoiceNoCheck:
            r.aperture_check = 0;
            return 0;
        case kApertureChoicePickup: {
            int source = 0;
            if (const int rc = ask_source(s, &source); rc != 0) return rc;
            return set_aperture_data(s, kAperturePickup, static_cast<std::int16_t>(source),
                                     r.aperture_radius);
        }
        case kApertureChoiceCheck:
            r.aperture_check = 1;
            return 0;
        case kApertureChoiceStop:
            if (const int rc = stop_surface_refusal(s); rc != 0) return rc;
            if (l.reference_surface == l.aperture_stop) l.reference_surface = s;
            l.aperture_stop = s;
            return 0;
        case kApertureChoiceReference:
            if (const int rc = reference_surface_refusal(s); rc != 0) return rc;
            l.reference_surface = s;
            return 0;
        case kApertureChoiceSpecial:
            return s >= 1 ? open_special_aperture_sheet() : set_error_msg(kMsgNoObjectSurfaceEntry);
        case kApertureChoiceFixed:
            r.aperture_kind = kApertureFixedValue;
            return 0;
        default:
            return 0;
    }
}

int curvature_choice(int s, int c) {
    int rc = 0;
    if (c >= kChoiceVariable && c <= kChoiceVariableConfiguration) {
        if (s >= 1) rc = run_choice_line("CSD");
        return rc != 0 ? rc : add_variable(s, c, "CV");
    }
    const char* line = curvature_line(c);
    if (line == nullptr && c != 5) return 0;
    // A curvature that is a variable takes no solve or pickup: the variable goes first.
    int index = 0;
    if (find_curvature_variable(s, &index)) {
        if (const int del = delete_variable(index); del != 0) return del;
    }
    if (line != nullptr) return run_choice_line(line);
    if (surface(s).curvature_kind == kCurvatureFixedRtf)
        surface(s).curvature_kind = kCurvaturePlain;
    return s >= 1 ? run_choice_line("CSD") : 0;
}

int thickness_choice(int s, int c) {
    int rc = 0;
    if (c >= kChoiceVariable && c <= kChoiceVariableConfiguration) {
        if (s >= 1) rc = run_choice_line("TSD");
        if (rc != 0) return rc;
        double lower = 0.0;
        double upper = 0.0;
        const OptimiseParams* p = lens_data().optimise_params;
        if (s != lens_data().image_surface && p != nullptr) {
            const bool air = air_space(s);
            lower = air ? p->min_air_thickness : p->min_glass_thickness;
            upper = air ? p->max_air_thickness : p->max_glass_thickness;
            if (reversed_space(s)) {
                const double l = lower;
                lower = -upper;
                upper = -l;
            }
        }
        char bounds[96];
        std::snprintf(bounds, sizeof bounds, "TH %.8e %.8e", lower, upper);
        return add_variable(s, c, bounds);
    }
    const char* line = thickness_line(c);
    if (line == nullptr && c != 7 && c != kChoiceFixedThickness) return 0;
    // A thickness that is a variable takes no solve or pickup: the variable goes first.
    int index = 0;
    if (find_thickness_variable(s, &index)) {
        if (const int del = delete_variable(index); del != 0) return del;
    }
    if (line != nullptr) return run_choice_line(line);
    if (c == kChoiceFixedThickness) {
        // Fixed at the thickness it has, in place of a pickup or solve, as THF fixes it.
        char fixed[64];
        std::snprintf(fixed, sizeof fixed, "THF %.17g", surface(s).thickness);
        return run_choice_line(fixed);
    }
    if (surface(s).thickness_kind == kThicknessFixed) {
        // Free again at the thickness it has: no solve holds it for TSD to delete, and TH is
        // refused on a thickness fixed so, as a group's is.
        return set_thickness_data(s, kThicknessPlain, 0, 0, 0.0, 0.0, surface(s).thickness);
    }
    return s >= 1 ? run_choice_line("TSD") : 0;
}

int glass_choice(int s, int c) {
    lens_flags().materials_changed = 1;
    const SurfaceRecord& r = surface(s);
    if (c >= kChoiceVariable && c <= kChoiceVariableConfiguration) {
        if (!model_glass(r.medium_kind)) {
            return c == kChoiceVariableSheet ? run_choice_line("VSE UPD") : 0;
        }
        return add_variable(s, c, "RN");
    }
    if (c == 0) return open_table_glass();
    if (c >= 100 && c <= 107) return open_glass_list(c - 100);
    if (c == 2) {
        ArgCell cell{};
        if (const int rc = option_prompt(kParamOneGlassCatalog, &cell); rc != 0) return rc;
        const int catalogue = int_in_cell(cell);
        if (catalogue < 0 || catalogue >= kAllCatalogs) return set_error_msg(kMsgOneCatalogueOnly);
        return open_glass_list(catalogue);
    }
    const bool sets_medium =
        c == 1 || (c >= 3 && c <= 5) || c == 30 || c == 8 || (c >= 200 && c <= 208);
    if (!sets_medium) return 0;
    int before = 0;
    const bool was_variable = find_glass_variable(s, &before);
    if (const int rc = medium_from(s, c); rc != 0) return rc;
    if (const int rc = lens_setup_or_error(); rc != 0) return rc;
    if (was_variable && !model_glass(surface(s).medium_kind)) return delete_glass_variables(s);
    return 0;
}

namespace {
int option_choice(int command, int s, int c);
}  // namespace

int cmd_sheet_cell_action() {
    int c = 0;
    if (arg_count() < 1) return set_error_msg(kMsgSettingRefused);
    const int s = lens_data().current_surface;
    // The object's distance has choices of its own (objthkopt): a solve or pickup of a thickness
    // has nothing before surface 0 to act on, and is refused before it asks for anything.
    if (s == 0 && current_command() == kCmdThkopt) {
        return set_error_msg(kMsgThicknessChoiceOnObject);
    }
    if (const int refused = choice_code(&c); refused != 0) return refused;
    const int command = current_command();
    OptionAnswers answers;
    for (int k = 1; k < kOptionArguments; ++k) {
        const ArgCell* cell = arg_cell(k);
        if (cell == nullptr || cell->status != kArgGiven) break;
        GivenAnswer a;
        a.cell = *cell;
        if (cell->type == kArgChar && cell->text_length > 0 && cell->value.text != nullptr) {
            a.text = cell->value.text;
        }
        answers.given.push_back(std::move(a));
    }
    if (static_cast<int>(answers.given.size()) > answers_asked(command, c)) {
        return set_error_msg(kMsgTooManyArgs);
    }
    // The questions the choice asks, its own and those of the lines it runs, are the command's:
    // their answers are held and join its line once the choice has been carried out.
    const int collecting = answer_collection_index();
    ParamHooks& hooks = param_hooks();
    const auto collect = hooks.collect_answer;
    hooks.collect_answer = capture_answer;
    g_answers = &answers;
    const int rc = option_choice(command, s, c);
    g_answers = nullptr;
    hooks.collect_answer = collect;
    if (rc != 0) return rc;
    if (collecting >= 0 && collect != nullptr && !answers.taken.empty()) {
        resume_answer_collection(collecting);
        int arg = 1 + static_cast<int>(answers.given.size());
        for (const auto& [text, quoted] : answers.taken) {
            const ParamDescriptor* d = param_descriptor(param_descriptor_index(command, arg++));
            if (d == nullptr) break;
            collect(text.c_str(), quoted, *d);
        }
    }
    return 0;
}

namespace {

int option_choice(int command, int s, int c) {
    switch (command) {
        case kCmdAperopt:
            return aperture_choice(s, c);
        case kCmdCurvopt:
        case kCmdObjcurvopt:
        case kCmdImgcurvopt:
            return curvature_choice(s, c);
        case kCmdThkopt:
        case kCmdObjthkopt:
        case kCmdImsthkopt:
            return thickness_choice(s, c);
        case kCmdGlassopt:
        case kCmdObjglassopt:
            return glass_choice(s, c);
        case kCmdTdcpkpopt:
            return decentre_pickup_choice(s, c);
        default:
            return 0;
    }
}

}  // namespace

// The decentre pickup the surface has is the starred choice: "*" keeps it.
int cmd_decentre_pickup_choices() {
    const SurfaceRecord& s = sheet_options_current();
    int state = 0;
    if (s.decentre != nullptr && s.decentre->pickup_source != 0) {
        state = s.decentre->pickup_negated < 0 ? 2 : 1;
    }
    return provide(kListDecentrePickup, kParamDecentrePickupChoice, state);
}

void install_sheet_options() {
    set_handler(kSlotApertureChoices, cmd_aperture_choices);
    set_handler(kSlotCurvatureChoicesA, cmd_curvature_choices);
    set_handler(kSlotCurvatureChoicesB, cmd_object_curvature_choices);
    set_handler(kSlotCurvatureChoicesC, cmd_image_curvature_choices);
    set_handler(kSlotThicknessChoicesA, cmd_thickness_choices);
    set_handler(kSlotThicknessChoicesB, cmd_image_thickness_choices);
    set_handler(kSlotThicknessChoicesC, cmd_other_thickness_choices);
    set_handler(kSlotObjectDistanceChoices, cmd_object_distance_choices);
    set_handler(kSlotGlassChoicesA, cmd_medium_choices);
    set_handler(kSlotGlassChoicesB, cmd_object_medium_choices);
    set_handler(kSlotSheetCellAction, cmd_sheet_cell_action);
    set_handler(kSlotDecentrePickupChoices, cmd_decentre_pickup_choices);
}
