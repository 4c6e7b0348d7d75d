#include "tests/support/tool_exits.h"

#include "tests/support/definition_sources.h"

namespace tavo_test {

namespace {

constexpr int kSpecialDataChoices = 1092;
constexpr const char* kFormHandler = "76";

}  // namespace

std::vector<ExitTool> exit_tools() {
    std::vector<ExitTool> tools = {
        {"spot_settings"},
        {"slider_design", false, true, true},
        {"gaussian_beam"},
        {"surface_sheet"},
        {"wavelength_sheet"},
        {"ose"},
        {"vse"},
        {"tolerance_sheet"},
        {"element_tolerance_sheet"},
        {"element_sheet 1"},
        {"element_defaults_sheet"},
        {"paraxial_window"},
        // The surface sheet's header buttons: drawing conditions, optimisation parameters, the
        // spot-diagram and diffraction settings, system data, lens notes.
        {"open_aux_sheet 0"},
        {"open_aux_sheet 3"},
        {"open_aux_sheet 4"},
        {"open_aux_sheet 6"},
        {"open_aux_sheet 7"},
        {"oprd_quantities", false, false},
    };
    for (const SourceCommand& c : read_definition_sources()) {
        const auto form = c.keys.find("interactive");
        if (form == c.keys.end() || form->second != kFormHandler) continue;
        if (c.file != "reports.def" && c.file != "drawing.def") continue;
        tools.push_back({c.names.front(), true, true});
    }
    const auto lists = read_source_lists();
    if (const auto choices = lists.find(kSpecialDataChoices); choices != lists.end()) {
        for (const SourceListItem& item : choices->second) {
            // "~" marks a choice the surface does not have yet; the others head groups or are
            // reserved.
            if (!item.numbered || item.word.find('~') == std::string::npos) continue;
            tools.push_back({"specialspr " + std::to_string(item.code)});
        }
    }
    return tools;
}

bool opening_traces_otherwise(const ExitTool& tool) {
    return tool.open == "specialspr 8" || tool.open == "specialspr 20" ||
           tool.open == "specialspr 39";
}

}  // namespace tavo_test
