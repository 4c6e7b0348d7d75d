// A command that takes a surface and fails leaves the lens and the surface the user is at as they
// were: every such command of the definitions (a command added there is swept too), typed at the
// top level on the shipped Cooke triplet at surface 5, with the object surface and the rest left
// out, with a surface inside the lens and every other argument one no lens holds, and with a
// surface beyond the lens. A pickup typed with nothing ("pk", at the object surface, refused)
// left the user at the object surface, where the next "rd -37.05" changed the object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lens/lens_file_commands.h"
#include "runtime/command_levels.h"
#include "tests/entry/entry_fixture.h"
#include "tests/support/definition_sources.h"

namespace failed_surface_commands {
namespace {

// The lens as its file holds it.
std::string lens_text() {
    int failure = 0;
    return lens_file_text(nullptr, nullptr, &failure);
}

class FailedSurfaceCommands : public entry_test::Entry {
protected:
    void SetUp() override {
        Entry::SetUp();
        open_at(5);
    }
    // The triplet afresh, the user at surface s.
    void open_at(int s) {
        ASSERT_EQ(run("open \"" TAVO_INSTALL_DIR "/public/len\" \"cooke_triplet\" no"), 0)
            << error_text();
        ASSERT_EQ(run("gto " + std::to_string(s)), 0) << error_text();
        ASSERT_EQ(lens_data().current_surface, s);
    }
};

// The command's line with its surface given as `surface` and the arguments before it left out
// ("*"); after it, with `others` set, every other argument as no lens holds it.
std::string surface_line(const tavo_test::SourceCommand& c, std::size_t at,
                         const std::string& surface, bool others) {
    std::string line = c.names.front();
    for (std::size_t i = 0; i < c.params.size(); ++i) {
        if (i == at) {
            line += " " + surface;
        } else if (!others) {
            if (i > at) break;
            line += " *";
        } else {
            // A number no lens holds, a text that names nothing; a choice or a count left out.
            const std::string& kind = c.params[i].kind;
            line += kind == "double"                         ? " 1e-50"
                    : kind == "text" || kind == "plain_text" ? " \"no such\""
                                                             : " *";
        }
    }
    return line;
}

TEST_F(FailedSurfaceCommands, LeaveTheLensAndTheCurrentSurface) {
    int failures = 0;
    for (const tavo_test::SourceCommand& c : tavo_test::read_definition_sources()) {
        if (!c.suffix.empty()) continue;
        std::size_t at = c.params.size();
        for (std::size_t i = 0; i < c.params.size(); ++i) {
            if (c.params[i].name == "surface") at = i;
        }
        if (at == c.params.size()) continue;
        for (const auto& [surface, others] :
             {std::pair{std::string("0"), false}, std::pair{std::string("3"), true},
              std::pair{std::string("9"), false}}) {
            const std::string line = surface_line(c, at, surface, others);
            SCOPED_TRACE(line);
            const std::string before = lens_text();
            const int rc = run(line);
            while (level_count() > 0) pop_command_level(true);
            if (rc == 0) {
                open_at(5);
                continue;
            }
            ++failures;
            EXPECT_EQ(lens_data().current_surface, 5) << error_text();
            EXPECT_EQ(lens_text(), before) << error_text();
            if (lens_data().current_surface != 5 || lens_text() != before) open_at(5);
        }
    }
    // The sweep meets refusals: the surfaces beyond the lens at least.
    EXPECT_GT(failures, 20);
}

}  // namespace
}  // namespace failed_surface_commands
