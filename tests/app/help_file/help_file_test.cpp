// The help file the build writes (ROOT/hlp/tavolt.html): every help topic the built tables let
// the program show has its section, each command's topic names its parameters as the
// definitions give them, and the build refuses a help source that lacks a topic the tables
// name.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "runtime/arg_cells.h"
#include "runtime/definitions.h"
#include "runtime/help_file.h"
#include "runtime/parameters.h"
#include "runtime/table_format.h"
#include "runtime/table_help.h"
#include "tests/app/startup/started_runtime.h"
#include "tests/support/session_options.h"
#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

// The folder above the install folder; the tests find the generated table header and the
// help_builder tool under it.
const fs::path kBuildFolder = fs::path(TAVO_INSTALL_DIR).parent_path();

// Reads the installed help page again on each call. The tests compare its sections with what the
// tables name and with what the program prints.
std::string built_page() {
    return tavo_test::read_file(fs::path(TAVO_INSTALL_DIR) / "hlp/tavolt.html");
}

bool has_section(const std::string& page, const std::string& id) {
    // The match is on the exact opening tag, closing quote included. So id "510" does not match a
    // section "5100", and a tag written with other spacing or extra attributes does not match.
    return page.find("<section id=\"" + id + "\">") != std::string::npos;
}

// The kind a parameter has in the definitions source.
std::string kind_word(std::uint8_t type_flags) {
    // The plain-text flag is tested before the text flag, so a parameter with both reads as
    // "plain_text". Only when neither flag is set do the masked type bits decide.
    if ((type_flags & kParamPlainText) != 0) return "plain_text";
    if ((type_flags & kParamText) != 0) return "text";
    // Type bits other than int, double or char give "any". The help's "(kind)" words are expected
    // to follow these same spellings.
    switch (type_flags & kParamTypeMask) {
        case kArgInt:
            return "int";
        case kArgDouble:
            return "double";
        case kArgChar:
            return "char";
        default:
            return "any";
    }
}

TEST(HelpFile, EveryTopicOfTheBuiltTablesHasItsSection) {
    const std::string page = built_page();
    ASSERT_FALSE(page.empty());
    // The contents topic and the using-help topic must have sections whatever the tables name.
    for (const char* id : {kContentsTopic, kUsingHelpTopic}) EXPECT_TRUE(has_section(page, id));

    // The topics the code shows by name, as the tables' header gives them.
    const std::string header =
        tavo_test::read_file(kBuildFolder / "generated/tables/table_names.h");
    // Group 1 is the constant's name, used only in the failure message. Group 2 is the topic
    // number, which is the section id: a line "inline constexpr int kHelpTopicX = 1043;" requires
    // section id "1043".
    const std::regex named("inline constexpr int (kHelpTopic\\w+) = (\\d+);");
    int named_topics = 0;
    for (std::sregex_iterator it(header.begin(), header.end(), named), end; it != end; ++it) {
        ++named_topics;
        EXPECT_TRUE(has_section(page, (*it)[2].str())) << (*it)[1].str();
    }
    // This keeps the loop above from passing with nothing checked if the header's form stops
    // matching the pattern.
    EXPECT_GT(named_topics, 0);

    // Every command, and every topic a command's help block names.
    tavo_test::StartedRuntime run;
    // The runtime must be started before definitions(), symbol_name() and the help-block lookups
    // can be used.
    ASSERT_EQ(run.start(), 0);
    const Definitions& d = definitions();
    int commands = 0;
    for (int symbol = 0; symbol < d.command_count; ++symbol) {
        // Numbers no command has read as "?".
        const std::string name = symbol_name(symbol);
        // Numbers without a command are skipped and do not count toward the total checked at the
        // end.
        if (name.empty() || name == "?") continue;
        ++commands;
        // The topic id is the base plus the command number. The other tests show command 737
        // (spot_diagram) as topic "10737".
        const std::string id = std::to_string(kCommandHelpTopicBase + symbol);
        std::string text;
        // An ASSERT here stops the whole test at the first command without a section, since the
        // text checks that follow would be meaningless.
        ASSERT_TRUE(help_topic_text_of(page, id, text)) << name;
        EXPECT_NE(text.find(symbol_short_name(symbol)), std::string::npos) << text;
        for (int arg = 0; arg < d.commands[symbol].parameter_count; ++arg) {
            const ParamDescriptor* p = param_descriptor(param_descriptor_index(symbol, arg));
            ASSERT_NE(p, nullptr) << name;
            // The parameter's name is read from the shared name pool at its offset. The test
            // expects the help to list it as "- name (kind)", for example "- divisions (double)".
            const std::string param =
                std::string(d.param_names + p->name_offset) + " (" + kind_word(p->type_flags) + ")";
            EXPECT_NE(text.find("- " + param), std::string::npos) << name << ": " << param;
        }
        // Only commands with a help block are checked here. The entry under the pair ('[', '['),
        // which the build test writes as "text 91 91", names a topic that must have its own
        // section.
        if (load_command_help(symbol) >= 0) {
            if (const char* topic = ctable_find_text('[', '[')) {
                EXPECT_TRUE(has_section(page, topic)) << name << " names topic " << topic;
            }
        }
    }
    EXPECT_GT(commands, 0);
    forget_command_help();
}

TEST(HelpFile, AParameterShowsItsDefaultBoundsAndValueList) {
    std::string text;
    ASSERT_TRUE(
        help_topic_text_of(built_page(), std::to_string(kCommandHelpTopicBase + 737), text));
    for (const char* part :
         {"spot_diagram\n", "Also typed as spd.",
          // Left out, the choice follows the spot-diagram settings, which typing 0 would not.
          "- wavelengths (int): one of mon (0), chr (1); left out: the spot-diagram settings "
          "(SDPC)",
          "- divisions (double): at least 0; default 0",
          "    spot_diagram wavelengths apodisation divisions wavelength width_y width_x"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    }
}

// A surface number that a command takes as the current surface when it is left out says so in
// its help, and the command does it: gone to a surface, the line without a number acts there.
TEST(HelpFile, ASurfaceLeftOutIsTheCurrentOneAsTheHelpSays) {
    struct Case {
        int topic;
        const char* parameter;
        const char* lines;  // after the example triplet is opened
        const char* done;
    };
    // Each case gives a help topic, the parameter line that topic must print, the lines typed
    // after the triplet is opened, and a piece of the output that proves the command acted on the
    // surface reached with gto or on the current surface inside LEN.
    const Case cases[] = {
        {10417, "- surface (int): left out: the current surface", "gto 3\ninsert_surface\n",
         "INSERTED SURFACE 3"},
        {10418, "- first (int): left out: the current surface", "gto 3\ndelete_surfaces\n",
         "DELETED SURFACES           3\n"},
        {10548, "- surface (int): left out: the current surface", "LEN\ngto 2\nins\nEND\n",
         "INSERTED SURFACE 2"},
        {10547, "- first (int): left out: the current surface", "LEN\ngto 2\ndel\nEND\n",
         "DELETED SURFACES           2\n"},
        {10416, "- surface (int): left out: the current surface", "gto 3\nast\n",
         "AST            3"},
        {10539, "- surface (int): left out: the current surface", "LEN\ngto 2\nast\nEND\n",
         "AST            2"},
        {10426, "- surface (int): left out: the current surface", "gto 4\nrfs\n",
         "RFS            4"},
        {10427, "- surface (int): left out: the current surface", "gto 7\nims\n",
         "IMS            7"},
        {10428, "- surface (int): left out: the current surface", "gto 4\ngcs\n",
         "GCS            4"},
        // The value first, the surface after it: the -1 a line leaves is no surface to type.
        {10374, "- surface (int): left out: the current surface", "gto 2\nrd 50\n",
         "Surface 2\nRD     50.000000"},
        {10375, "- surface (int): left out: the current surface", "gto 2\ncv 0.01\n",
         "Surface 2\nCV      0.010000"},
        {10376, "- surface (int): left out: the current surface", "gto 2\nth 4\n",
         "Surface 2\nTH      4.000000"},
        {10377, "- surface (int): left out: the current surface", "gto 2\ncc -1\n",
         "Surface 2\nCC     -1.000000"},
        {10407, "- surface (int): left out: the current surface", "gto 2\ngla * N-SF6\n",
         "Surface 2\nN-SF6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // Each case gets a fresh tree and a profile whose TVDATA points at that tree's data
        // folder, so no case sees files left by another.
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        // A single run prints the help topic first, then opens the triplet and types the lines. So
        // run.shown holds both the help text and the command's output.
        const tavo_test::TavoltRun run = tavo_test::run_tavolt(
            tree, "help 1 " + std::to_string(c.topic) +
                      "\nopen \"" TAVO_INSTALL_DIR "/public/len/cooke_triplet.len\"\n" + c.lines);
        EXPECT_NE(run.shown.find(c.parameter), std::string::npos) << run.shown;
        // These wordings claim a number stands for the left-out surface; the help must use neither
        // of them.
        for (const char* untrue : {"(int): 0 when left out", "(int): default -1"}) {
            EXPECT_EQ(run.shown.find(untrue), std::string::npos) << run.shown;
        }
        EXPECT_NE(run.shown.find(c.done), std::string::npos) << run.shown;
    }
    // The last surface of a range left out is the first: one surface goes.
    std::string text;
    // Topic 10418 is the delete_surfaces topic from the cases above. Its second parameter is also
    // checked to say a left-out last surface deletes only one surface.
    ASSERT_TRUE(help_topic_text_of(built_page(), "10418", text));
    EXPECT_NE(text.find("- last (int): left out: the first, which deletes one surface"),
              std::string::npos)
        << text;
}

TEST(HelpFile, TheConsoleProgramWritesTopicsAndTheContents) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const fs::path output = tree.base() / "out.txt";
    // printf feeds three lines to the console program: the spot_diagram topic, "help 0" and "help
    // 2". Both output streams go to one file.
    const std::string command =
        "printf 'help 1 " + std::to_string(kCommandHelpTopicBase + 737) +
        "\\nhelp 0\\nhelp 2\\n' | " + tavo_test::session_sanitizer_options() +
        "TAVO_UI=console '" TAVO_INSTALL_DIR "/tavolt' > '" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    // system() returns a wait status. A program killed by a signal fails here rather than giving a
    // misleading exit code.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string shown = tavo_test::read_file(output);
    const std::string page = built_page();
    for (const std::string& id : {std::to_string(kCommandHelpTopicBase + 737),
                                  std::string(kContentsTopic), std::string(kUsingHelpTopic)}) {
        std::string text;
        ASSERT_TRUE(help_topic_text_of(page, id, text)) << id;
        // The console must print each topic's text exactly as help_topic_text_of extracts it from
        // the built page.
        EXPECT_NE(shown.find(text), std::string::npos) << id << "\n" << shown;
    }
    for (const char* part :
         {"spot_diagram\n\nHelp topic 10737. Also typed as spd.", "- spot_diagram (topic 10737)",
          "- The surface spreadsheet (topic 1043)"}) {
        EXPECT_NE(shown.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(shown.find("Cannot open the help file"), std::string::npos) << shown;
}

// A copy of the sources with one change; the builder's status and its message.
struct BuildRun {
    // This keeps -1 when the builder did not exit normally (see the status check in build_with).
    int status = -1;
    std::string message;
};

BuildRun build_with(const tavo_test::TempTree& tree, const std::string& help_source,
                    const std::string& extra_help_table,
                    const std::string& extra_definitions = "") {
    const fs::path tables = tree.base() / "tables";
    // Copying into a fresh tree matters: without an overwrite option, fs::copy throws on files
    // that already exist.
    fs::copy(fs::path(TAVO_SOURCE_DIR) / "tables", tables, fs::copy_options::recursive);
    if (!extra_definitions.empty()) {
        tree.write_file("tables/definitions/zz_extra.def", extra_definitions);
    }
    const fs::path help_table = tables / "help/ctable.hlp";
    // The shipped help table is read before it is overwritten, so the extra entries are appended
    // after all the shipped ones.
    tree.write_file("tables/help/ctable.hlp", tavo_test::read_file(help_table) + extra_help_table);
    const fs::path source = tree.write_file("topics.help", help_source);
    const fs::path out = tree.base() / "out.html";
    const fs::path log = tree.base() / "log.txt";
    const std::string command = "'" + (kBuildFolder / "tools/help_builder").string() +
                                "' --help '" + source.string() + "' --tables '" + tables.string() +
                                "' --out '" + out.string() + "' > '" + log.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    BuildRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.message = tavo_test::read_file(log);
    // A builder that fails must not leave a partly written out.html behind.
    if (run.status != 0) {
        EXPECT_FALSE(fs::exists(out)) << "a failed build left a file";
    }
    return run;
}

TEST(HelpFile, TheBuildFailsOnATopicThatIsMissing) {
    const std::string shipped =
        tavo_test::read_file(fs::path(TAVO_SOURCE_DIR) / "data/hlp/topics.help");
    ASSERT_FALSE(shipped.empty());
    struct Case {
        const char* name;
        std::string help_source;
        std::string help_table;
        // The definitions field defaults to empty, so only the left-out cases add a zz_extra.def
        // file.
        const char* message;  // empty: the build succeeds
        std::string definitions = "";
    };
    // Each case changes one thing from the shipped sources. "10737" in a help block passes because
    // command topics exist without a hand-written section, while "4243" fails. The two left-out
    // cases differ only in the message number, -3799 against -3766.
    const Case cases[] = {
        {"the shipped sources", shipped, "", ""},
        {"a named topic", shipped, "topic 4242 lost_dialog\n", "help topic 4242 (lost_dialog)"},
        {"a help block's topic", shipped, "help 737 flags=0\n  text 91 91 \"4243\"\nend\n",
         "help topic \"4243\""},
        {"a help block naming a command's topic", shipped,
         "help 737 flags=0\n  text 91 91 \"10737\"\nend\n", ""},
        {"a link", shipped + "@topic extra Extra\nSee <<4244>>.\n", "", "topic 4244"},
        {"a topic given twice", shipped + "@topic 510 Again\nText.\n", "", "510 is given twice"},
        {"a hand topic on a command's number", shipped + "@topic 10737 Mine\nText.\n", "",
         "topic 10737 is the topic of command spot_diagram"},
        // What a left-out argument takes is a text of the message table.
        {"a left-out rule without its text", shipped, "",
         "extra_command p: left_out=msg:-3799 names no message",
         "command 9990 extra_command plain=0\n  param p int default=0 mode=2 left_out=msg:-3799\n"},
        {"a left-out rule with its text", shipped, "", "",
         "command 9990 extra_command plain=0\n  param p int default=0 mode=2 left_out=msg:-3766\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tavo_test::TempTree tree;
        const BuildRun run = build_with(tree, c.help_source, c.help_table, c.definitions);
        // An empty message means the build must succeed; any other message must appear in the log
        // of a build that exits with 1.
        if (*c.message == '\0') {
            EXPECT_EQ(run.status, 0) << run.message;
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.message.find(c.message), std::string::npos) << run.message;
        }
    }
}

}  // namespace
