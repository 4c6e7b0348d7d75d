// The menus of the installation as the user reaches them by keys: every item of the frame's and
// the editor's menus has its underlined letter, and no two items of one menu share one.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "runtime/table_messages.h"
#include "tests/app/main_loop/loop_fixture.h"
#include "ui/menus.h"

namespace {

using loop_test::Loop;

class MenuKeys : public Loop {
protected:
    // Each popup of the menu, with the path of labels that leads to it.
    void check(int menu, const std::string& path) {
        const std::vector<platform::MenuEntry>* entries = ui().menu_entries(menu);
        ASSERT_NE(entries, nullptr) << path;
        std::map<char, std::string> taken;
        for (const platform::MenuEntry& e : *entries) {
            if (e.kind == platform::MenuEntry::Kind::separator) continue;
            const std::string label = e.label.substr(0, e.label.find('\t'));
            const std::size_t amp = label.find('&');
            // The recent files and the open windows are numbered "&1" ...; the rest by letter.
            if (amp == std::string::npos || amp + 1 == label.size()) {
                ADD_FAILURE() << path << " > " << label << " has no underlined letter";
                continue;
            }
            const char key =
                static_cast<char>(std::tolower(static_cast<unsigned char>(label[amp + 1])));
            EXPECT_TRUE(taken.emplace(key, label).second)
                << path << ": " << label << " and " << taken[key] << " share '" << key << "'";
            if (e.kind == platform::MenuEntry::Kind::popup) check(e.popup, path + " > " + label);
        }
    }
};

TEST_F(MenuKeys, EveryItemHasALetterOfItsOwnInItsMenu) {
    ui().create_window(platform::kWindowEdit, "Edit", nullptr);
    ASSERT_NE(build_menu(msg_text(kMsgMainMenuList), platform::kWindowFrame, true), 0);
    ASSERT_NE(build_menu(msg_text(kMsgEditMenuList), platform::kWindowEdit, false), 0);
    check(ui().menu_bar(platform::kWindowFrame), "frame");
    check(ui().menu_bar(platform::kWindowEdit), "editor");
}

}  // namespace
