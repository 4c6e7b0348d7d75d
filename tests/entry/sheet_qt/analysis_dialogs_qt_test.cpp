// The nine Analysis dialogs and the program's other forms on Qt (offscreen), driven as a user
// drives them: opened from the menus, a word of a list field pressed or a value typed into a
// pressed field, the buttons of the sheet's strip and of the frame's toolbar. Each runs, and
// records, the analysis its fields choose, and opens again with the fields it ran with; Cancel
// leaves them as they were. A form opened over another form or a sheet is titled by its own
// command and runs its own; a text field keeps its whole text.
#include <QAbstractButton>
#include <QAction>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/graphics_window.h"
#include "runtime/command_history.h"
#include "runtime/dispatch.h"
#include "runtime/table_messages.h"
#include "tables/table_names.h"
#include "tests/app/main_loop_qt/painted_text.h"
#include "tests/entry/sheet_qt/sheet_qt_fixture.h"
#include "ui/menus.h"

namespace {

using tavo_test::menu_item;
using tavo_test::QtSheet;

constexpr int kDialogChoiceCell = 0x2000;
constexpr int kDialogValueColumn = 999;
constexpr int kDialogChosenWord = 0x1000;

int dialog_form_index(int field, int column) {
    return (field + 16) * 1024 + column;
}

class QtAnalysisDialogs : public QtSheet {
protected:
    void SetUp() override {
        tavo_test::copy_toolbar_bitmaps(run_.tree.root());
        QtSheet::SetUp();
        for (const char* line : {"LEN NEW \"Dialogs\"", "EBR 5", "NXT", "SRF 50 5 N-BK7 10", "AST",
                                 "SRF -50 45 AIR 10", "END"}) {
            type(line);
        }
    }
    void press_cell(int code, int index) {
        QWidget* surface = tavo_test::find_widget<QWidget>("tavo_surface_3");
        ASSERT_NE(surface, nullptr);
        // A word of a list field is drawn chosen (0x1000 more) or not.
        GridCell probe;
        probe.field_code = code;
        probe.field_index = index;
        if ((code & kDialogChoiceCell) != 0 && grid_find_cell(probe) != 1) {
            code |= kDialogChosenWord;
        }
        const QRect r = cell_rect(code, index);
        const QPointF at(r.left() + 6, r.top() + 7);
        QMouseEvent down(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(surface, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(surface, &up);
        settle();
    }
    // The button of a strip whose tooltip is tip: 0 the frame's toolbar, 3 the sheet's strip.
    static QToolButton* strip_button(int window, const QString& tip) {
        const QString prefix =
            window == 0 ? QString("tavo_tool_") : QString("tavo_tool_%1_").arg(window);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (QToolButton* b : top->findChildren<QToolButton*>()) {
                const QString name = b->objectName();
                if (name.startsWith(prefix) && !name.mid(prefix.size()).contains('_') &&
                    b->toolTip() == tip) {
                    return b;
                }
            }
        }
        return nullptr;
    }
    // The window in front in the frame's MDI area, by its object name.
    static std::string front_window() {
        auto* frame = tavo_test::find_widget<QMainWindow>("tavo_window_0");
        auto* mdi = frame != nullptr ? frame->findChild<QMdiArea*>() : nullptr;
        QMdiSubWindow* sub = mdi != nullptr ? mdi->activeSubWindow() : nullptr;
        return sub != nullptr ? sub->objectName().toStdString() : "none";
    }
    // Presses OK and returns the line the history records for what ran.
    std::string ok() {
        auto* button = tavo_test::find_widget<QAbstractButton>("tavo_tool_3_101");
        EXPECT_NE(button, nullptr);
        if (button == nullptr) return {};
        const std::string before = last_line();
        graphwin_new_page(1);
        button->click();
        for (int k = 0; k < 3; ++k) settle();
        EXPECT_EQ(level_count(), 0);
        const std::string after = last_line();
        return after != before ? after : std::string();
    }
    static std::string last_line() {
        return history_count() > 0 ? history_line(history_count() - 1) : std::string();
    }
    void cancel() {
        auto* button = tavo_test::find_widget<QAbstractButton>("tavo_tool_3_102");
        ASSERT_NE(button, nullptr);
        button->click();
        for (int k = 0; k < 3; ++k) settle();
    }
    void open(const char* menu, const char* item) {
        QAction* action = menu_item(menu, item);
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
        settle();
    }
    static std::string sheet_window_title() {
        auto* window = tavo_test::find_widget<QWidget>("tavo_window_3");
        return window != nullptr ? window->windowTitle().toStdString() : std::string();
    }
    // The word of a form's list field drawn chosen.
    static bool word_chosen(int command, int field, int word) {
        GridCell chosen;
        chosen.field_code = command | kDialogChoiceCell | kDialogChosenWord;
        chosen.field_index = dialog_form_index(field, word);
        return grid_find_cell(chosen) == 1;
    }
    // Every field of the form on top as it stands.
    static std::vector<std::string> form_fields() {
        std::vector<std::string> fields;
        for (int i = 0; i < saved_level_arg_count(); ++i) {
            const ArgCell& c = *saved_level_cell(i);
            if (c.type == kArgDouble) {
                fields.push_back(std::to_string(c.value.d));
            } else if (c.type == kArgInt) {
                fields.push_back(std::to_string(c.value.i));
            } else if (c.text_length > 0) {
                fields.push_back(c.value.text != nullptr ? c.value.text : "");
            } else {
                fields.push_back(std::to_string(static_cast<unsigned char>(c.value.c)));
            }
        }
        return fields;
    }
};

TEST_F(QtAnalysisDialogs, EachDialogRunsItsDefaultsThenAChangedFieldThatItKeepsWhenOpenedAgain) {
    struct Case {
        const char* dialog;
        int command;
        int field;  // the field changed
        int word;   // the word of its list pressed, or -1: value typed
        const char* value;
        const char* changed;  // the analysis then
    };
    const std::vector<Case> cases = {
        {"select_ray_aberration", kCmdSelectRayAberration, 0, 2, "", "plot_ray_intercepts"},
        {"select_spot", kCmdSelectSpot, 0, 0, "", "spot_rays"},
        {"select_diffraction", kCmdSelectDiffraction, 0, 2, "", "plot_intensity_sections"},
        {"select_mtf", kCmdSelectMtf, 3, -1, "0", "mtf"},
        {"select_wavefront", kCmdSelectWavefront, 0, 1, "", "plot_wavefront"},
        {"select_geo_sections", kCmdSelectGeoSections, 0, -1, "1", "plot_line_spread"},
        {"select_psf_sections", kCmdSelectPsfSections, 0, -1, "1", "plot_psf_line_spread"},
        {"select_energy", kCmdSelectEnergy, 0, 2, "", "plot_rad_energy_dist"},
        {"select_psf", kCmdSelectPsf, 0, 3, "", "plot_psf_ensquared"},
    };
    enum Pass { kDefaults, kChanged, kAgain };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        std::string changed_line;
        for (const Pass pass : {kDefaults, kChanged, kAgain}) {
            // Another line between, so that the history records the same command again.
            if (pass == kAgain) type("history");
            type(c.dialog);
            ASSERT_EQ(level_count(), 1);
            if (pass == kChanged && c.word >= 0) {
                press_cell(c.command | kDialogChoiceCell, dialog_form_index(c.field, c.word));
            } else if (pass == kChanged) {
                press_cell(c.command, dialog_form_index(c.field, kDialogValueColumn));
                type_keys(c.value);
                press(Qt::Key_Return);
            } else if (pass == kAgain && c.word >= 0) {
                // The form opens again with the word it last ran with chosen.
                GridCell chosen;
                chosen.field_code = c.command | kDialogChoiceCell | kDialogChosenWord;
                chosen.field_index = dialog_form_index(c.field, c.word);
                EXPECT_EQ(grid_find_cell(chosen), 1);
            }
            ASSERT_EQ(level_count(), 1);
            const std::string ran = ok();
            // The defaults run the dialog's first or second analysis, as its list presets it.
            const std::string name = ran.substr(0, ran.find(' '));
            if (pass == kChanged) {
                EXPECT_EQ(name, c.changed) << ran;
                changed_line = ran;
            } else if (pass == kAgain) {
                // OK alone runs what ran last, every field as it was.
                EXPECT_EQ(ran, changed_line);
            } else {
                EXPECT_FALSE(name.empty() || name == c.dialog) << ran;
            }
        }
    }
}

// The case of the report: encircled energy run, the dialog reopened by the Analysis menu offers
// encircled energy again (not the entry its list presets), and its OK runs it.
TEST_F(QtAnalysisDialogs, TheEnergyDialogReopensWithTheChoiceItRan) {
    GridCell encircled;
    encircled.field_code = kCmdSelectEnergy | kDialogChoiceCell | kDialogChosenWord;
    encircled.field_index = dialog_form_index(0, 0);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        if (k == 1) type("history");
        QAction* item = menu_item("Analysis", "Energy distributions");
        ASSERT_NE(item, nullptr);
        item->trigger();
        settle();
        ASSERT_EQ(level_count(), 1);
        if (k == 0) press_cell(kCmdSelectEnergy | kDialogChoiceCell, dialog_form_index(0, 0));
        EXPECT_EQ(grid_find_cell(encircled), 1);
        const std::string ran = ok();
        EXPECT_EQ(ran.substr(0, ran.find(' ')), "encircled_energy") << ran;
    }
}

// A listing chosen in a dialog shows itself: its text window comes forward over the graphics
// window in front, as a listing typed on the command line does.
TEST_F(QtAnalysisDialogs, AListingChosenInADialogComesForward) {
    struct Case {
        const char* item;
        int command;
        int word;  // the listing's word of the first field; -1: the dialog offers a listing first
    };
    const Case cases[] = {
        {"Ray aberrations", kCmdSelectRayAberration, -1},
        {"Spot analysis", kCmdSelectSpot, 0},
        {"Diffraction image", kCmdSelectDiffraction, 0},
        {"Geometric sections", kCmdSelectGeoSections, -1},
        {"PSF sections", kCmdSelectPsfSections, -1},
        {"Energy distributions", kCmdSelectEnergy, 0},
        {"Point-spread analysis", kCmdSelectPsf, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        type("graphwin_open 1");
        ASSERT_EQ(qt_->active_window(), platform::kWindowGraphicsFirst);
        QAction* item = menu_item("Analysis", c.item);
        ASSERT_NE(item, nullptr);
        item->trigger();
        settle();
        ASSERT_EQ(level_count(), 1);
        if (c.word >= 0) press_cell(c.command | kDialogChoiceCell, dialog_form_index(0, c.word));
        const std::string before = tavo_test::area_text(platform::kWindowText1);
        ok();
        EXPECT_EQ(qt_->active_window(), platform::kWindowText1);
        EXPECT_EQ(front_window(), "tavo_window_1");
        EXPECT_NE(tavo_test::area_text(platform::kWindowText1), before);
    }
}

// The lens drawing's form offers the drawing conditions on its strip: the button opens their
// sheet over the form, the form comes back with it when the sheet is left, and OK then draws.
// No other form shows the button.
TEST_F(QtAnalysisDialogs, TheLensDrawingFormOpensItsDrawingConditions) {
    const QString label = msg_text(kMsgDrawingConditions);
    QAction* spot = menu_item("Analysis", "Spot analysis");
    ASSERT_NE(spot, nullptr);
    spot->trigger();
    settle();
    ASSERT_EQ(level_count(), 1);
    EXPECT_EQ(strip_button(3, label), nullptr);
    press(Qt::Key_Escape);
    ASSERT_EQ(level_count(), 0);

    // The menus are made anew as the form comes and goes: the item is the one shown now.
    QAction* drawing = menu_item("Drawing", "Lens drawing");
    ASSERT_NE(drawing, nullptr);
    drawing->trigger();
    settle();
    ASSERT_EQ(level_count(), 1);
    QToolButton* button = strip_button(3, label);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), label);
    EXPECT_TRUE(button->isVisible());
    button->click();
    settle();
    ASSERT_EQ(level_count(), 2);
    const std::string sheet = tavo_test::area_text(kSheetArea);
    EXPECT_NE(sheet.find(msg_text(kMsgDrawingSheetRaySets)), std::string::npos) << sheet;
    EXPECT_EQ(strip_button(3, label), nullptr);

    auto* cancel = tavo_test::find_widget<QAbstractButton>("tavo_tool_3_102");
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    settle();
    ASSERT_EQ(level_count(), 1);
    button = strip_button(3, label);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    const std::string ran = ok();
    EXPECT_EQ(ran.substr(0, ran.find(' ')), "draw_picture") << ran;
    EXPECT_EQ(strip_button(3, label), nullptr);
}

// Each form cancelled once after a field was changed: nothing runs, and the form opens again
// titled by its menu item with the fields it had (a first list's preset word chosen from the
// first opening on); its OK then runs what those fields choose.
TEST_F(QtAnalysisDialogs, CancelLeavesAFormsFieldsAsTheyWere) {
    struct Case {
        const char* menu;
        const char* item;  // the form's title too
        int command;
        int shown;  // the word of the first field chosen at every opening, or -1 when no words
        int field;  // the field changed before Cancel
        int word;   // the word pressed, or -1: value typed
        const char* value;
        const char* runs;  // what OK runs after the Cancel
    };
    const Case cases[] = {
        {"Analysis", "Ray aberrations", kCmdSelectRayAberration, 1, 0, 2, "", "ray_fan"},
        {"Analysis", "Spot analysis", kCmdSelectSpot, 1, 0, 0, "", "plot_spot_diagram"},
        {"Analysis", "Diffraction image", kCmdSelectDiffraction, 1, 0, 2, "", "plot_psf"},
        {"Analysis", "MTF", kCmdSelectMtf, 0, 3, -1, "0", "plot_mtf"},
        {"Analysis", "Wavefront", kCmdSelectWavefront, 0, 0, 1, "", "plot_wavefront"},
        {"Analysis", "Geometric sections", kCmdSelectGeoSections, -1, 0, -1, "1", "spot_sections"},
        {"Analysis", "PSF sections", kCmdSelectPsfSections, -1, 0, -1, "1", "psf_sections"},
        {"Analysis", "Energy distributions", kCmdSelectEnergy, 1, 0, 2, "", "ensquared_energy"},
        {"Analysis", "Point-spread analysis", kCmdSelectPsf, 1, 0, 3, "", "psf_ensquared"},
        {"Reports", "MTF page", kCmdReportMtf, -1, 0, -1, "20", "report_mtf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Another line between, so that the history records the same command again.
        type("history");
        std::vector<std::string> fields;
        for (const bool again : {false, true}) {
            open(c.menu, c.item);
            ASSERT_EQ(level_count(), 1);
            EXPECT_EQ(sheet_window_title(), c.item);
            if (c.shown >= 0) {
                EXPECT_TRUE(word_chosen(c.command, 0, c.shown));
            }
            if (again) {
                EXPECT_EQ(form_fields(), fields);
                break;
            }
            fields = form_fields();
            if (c.word >= 0) {
                press_cell(c.command | kDialogChoiceCell, dialog_form_index(c.field, c.word));
            } else {
                press_cell(c.command, dialog_form_index(c.field, kDialogValueColumn));
                type_keys(c.value);
                press(Qt::Key_Return);
            }
            ASSERT_NE(form_fields(), fields);
            const std::string before = last_line();
            cancel();
            ASSERT_EQ(level_count(), 0);
            EXPECT_EQ(last_line(), before);
        }
        const std::string ran = ok();
        EXPECT_EQ(ran.substr(0, ran.find(' ')), c.runs) << ran;
    }
}

// A form or sheet opened while a form (or a sheet) is open comes over it titled by its own
// command, with its own fields; when it closes, the one below is back with its title and fields.
// A form's OK runs its own command, recorded whole.
TEST_F(QtAnalysisDialogs, AFormOpenedOverAnotherIsTitledByItsCommandAndRunsIt) {
    struct Case {
        const char* below_menu;
        const char* below;  // its title too
        const char* over_menu;
        const char* over;
        const char* over_title;
        bool over_ok;      // the one over is closed by OK (else by Cancel)
        const char* runs;  // what runs when it closes: its command, or "" nothing
    };
    const Case cases[] = {
        {"Analysis", "Diffraction image", "Analysis", "Gaussian beam", "Gaussian beam", false, ""},
        {"Reports", "MTF page", "Reports", "Through-focus MTF page", "Through-focus MTF page",
         false, ""},
        {"Analysis", "Gaussian beam", "Analysis", "MTF", "MTF", true, "plot_mtf"},
        {"Analysis", "Spot analysis", "Analysis", "Energy distributions", "Energy distributions",
         true, "ensquared_energy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.over) + " over " + c.below);
        type("history");
        open(c.below_menu, c.below);
        ASSERT_EQ(level_count(), 1);
        ASSERT_EQ(sheet_window_title(), c.below);
        const int below_command = saved_level_command();
        const std::vector<std::string> below_fields = form_fields();
        open(c.over_menu, c.over);
        ASSERT_EQ(level_count(), 2);
        EXPECT_EQ(sheet_window_title(), c.over_title);
        // Nothing ran yet but the opening of a sheet: a form waits for its OK.
        const std::string before = last_line();
        EXPECT_TRUE(before == "history" || before == "gaussian_beam") << before;
        if (c.over_ok) {
            const std::string ran = [&] {
                auto* button = tavo_test::find_widget<QAbstractButton>("tavo_tool_3_101");
                EXPECT_NE(button, nullptr);
                if (button != nullptr) button->click();
                for (int k = 0; k < 3; ++k) settle();
                return last_line();
            }();
            EXPECT_EQ(ran.substr(0, ran.find(' ')), c.runs) << ran;
            EXPECT_NE(ran.find(' '), std::string::npos) << "recorded with its fields: " << ran;
        } else {
            cancel();
            EXPECT_EQ(last_line(), before);
        }
        ASSERT_EQ(level_count(), 1);
        EXPECT_EQ(sheet_window_title(), c.below);
        EXPECT_EQ(saved_level_command(), below_command);
        EXPECT_EQ(form_fields(), below_fields);
        press(Qt::Key_Escape);
        for (int k = 0; k < 3 && level_count() > 0; ++k) press(Qt::Key_Escape);
        ASSERT_EQ(level_count(), 0);
    }
}

// The menu item of the form in front leaves it as it is, with the word pressed in it.
TEST_F(QtAnalysisDialogs, TheFormInFrontOpenedAgainStaysAsItIs) {
    open("Analysis", "Spot analysis");
    ASSERT_EQ(level_count(), 1);
    press_cell(kCmdSelectSpot | kDialogChoiceCell, dialog_form_index(0, 2));
    ASSERT_TRUE(word_chosen(kCmdSelectSpot, 0, 2));
    open("Analysis", "Spot analysis");
    EXPECT_EQ(level_count(), 1);
    EXPECT_TRUE(word_chosen(kCmdSelectSpot, 0, 2));
    cancel();
    EXPECT_EQ(level_count(), 0);
}

// A form's text field takes a text longer than it shows, whole, and the form runs it whole: a
// new lens's file name, a lens file inserted by its name or by its full path.
TEST_F(QtAnalysisDialogs, AFormsTextFieldKeepsTheWholeText) {
    namespace fs = std::filesystem;
    const fs::path folder = run_.tree.data() / "a folder with a long name" / "and another";
    fs::create_directories(folder);
    const std::string path = (folder / "lens_of_many_letters.len").string();
    // The lens itself, saved there by the program, is the file inserted by its full path; saved,
    // it lets a new lens come without a question.
    type("save_as \"" + folder.string() + "\" \"lens_of_many_letters\"");
    ASSERT_TRUE(fs::exists(path));
    auto* frame = tavo_test::find_widget<QMainWindow>("tavo_window_0");
    ASSERT_NE(frame, nullptr);
    struct Case {
        const char* item;
        int command;
        int field;
        const char* typed;
        const char* after;   // what the line runs holds after the quoted text
        int surfaces_added;  // -1: a new lens, whose surface sheet follows
    };
    const Case cases[] = {
        {"New lens", kCmdNewLens, 0, "mylongname14", " 0", -1},
        {"Insert lens file", kCmdInsertFile, 1, "abcdefghijkl.len", " 1 1", 0},  // no such file
        {"Insert lens file", kCmdInsertFile, 1, path.c_str(), " 1 1", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const int image = lens_data().image_surface;
        open("File", c.item);
        ASSERT_EQ(level_count(), 1);
        press_cell(c.command, dialog_form_index(c.field, kDialogValueColumn));
        type_keys(c.typed);
        press(Qt::Key_Return);
        ASSERT_EQ(level_count(), 1);
        ASSERT_NE(saved_level_cell(c.field), nullptr);
        EXPECT_STREQ(saved_level_cell(c.field)->value.text, c.typed);
        // The form shows it whole, or a long one by its end.
        const std::string typed = c.typed;
        const std::string shown = typed.substr(typed.size() > 50 ? typed.size() - 50 : 0);
        EXPECT_NE(tavo_test::area_text(kSheetArea).find(shown), std::string::npos)
            << tavo_test::area_text(kSheetArea);
        auto* button = tavo_test::find_widget<QAbstractButton>("tavo_tool_3_101");
        ASSERT_NE(button, nullptr);
        button->click();
        for (int k = 0; k < 3; ++k) settle();
        const std::string ran = last_line();
        EXPECT_NE(ran.find(" \"" + std::string(c.typed) + "\"" + c.after), std::string::npos)
            << ran;
        if (c.surfaces_added < 0) {
            EXPECT_TRUE(frame->windowTitle().contains(QString(c.typed) + ".len"))
                << frame->windowTitle().toStdString();
            type("exit_levels");
        } else {
            EXPECT_EQ(lens_data().image_surface, image + c.surfaces_added);
        }
        EXPECT_EQ(level_count(), 0);
    }
}

// Leaving the command levels, from the frame's toolbar or the sheet's strip, closes a form and a
// sheet opened over it, as their OK buttons do, a word of the form pressed or not; no message is
// left behind, and the keys and menus open the lens's sheet afterwards.
TEST_F(QtAnalysisDialogs, LeavingTheLevelsClosesAForm) {
    const QString leave = "Leave the command levels";
    struct Case {
        const char* menu;
        const char* item;
        int strip;        // 0 the frame's toolbar, 3 the sheet's strip
        bool conditions;  // the drawing conditions opened over the form first
        int word;         // the word of the first field pressed first, or -1
        const char* runs;
    };
    const Case cases[] = {
        {"Drawing", "Lens drawing", 0, false, -1, "draw_picture"},
        {"File", "Insert lens file", 3, false, -1, "insert_file"},
        {"Drawing", "Lens drawing", 3, true, -1, "draw_picture"},
        {"Analysis", "Ray aberrations", 3, false, 2, "plot_ray_intercepts"},
        {"Analysis", "Energy distributions", 0, false, 0, "encircled_energy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + std::to_string(c.strip));
        QAction* item = menu_item(c.menu, c.item);
        ASSERT_NE(item, nullptr);
        item->trigger();
        settle();
        ASSERT_EQ(level_count(), 1);
        const int command = saved_level_command();
        if (c.word >= 0) press_cell(command | kDialogChoiceCell, dialog_form_index(0, c.word));
        if (c.conditions) {
            QToolButton* button = strip_button(3, msg_text(kMsgDrawingConditions));
            ASSERT_NE(button, nullptr);
            button->click();
            settle();
            ASSERT_EQ(level_count(), 2);
        }
        QToolButton* button = strip_button(c.strip, leave);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isEnabled());
        button->click();
        for (int k = 0; k < 3; ++k) settle();
        EXPECT_EQ(level_count(), 0);
        EXPECT_FALSE(qt_->window_visible(platform::kWindowSpreadsheet));
        EXPECT_EQ(qt_->status_text().find(msg_text(kMsgNoSuchField)), std::string::npos)
            << qt_->status_text();
        // The form ran what it holds, as its OK runs it.
        EXPECT_EQ(last_line().rfind(c.runs, 0), 0u) << last_line();
        for (const bool by_key : {true, false}) {
            if (by_key) {
                press(Qt::Key_E, Qt::ControlModifier);
            } else {
                open("Lens", "Surface sheet");
            }
            EXPECT_EQ(level_count(), 1) << by_key;
            EXPECT_EQ(sheet_window_title(), msg_text(kMsgSurfaceSheetTitle)) << by_key;
            type("exit_levels");
            ASSERT_EQ(level_count(), 0);
        }
    }
}

}  // namespace
