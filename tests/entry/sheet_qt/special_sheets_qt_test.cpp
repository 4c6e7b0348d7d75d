// The special-data, wavelength, system-data and optimisation-parameters sheets on Qt, opened by
// their commands typed at a row of surface 2 of the lens's sheet: a value typed into a cell (click,
// keys, Enter) is the lens, and the cell is drawn as the same sheet draws the lens entered by
// commands.
#include <QAbstractButton>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"

#include "entry/small_surface_sheets.h"
#include "entry/wavelength_sheet.h"
#include "graphics/graphics_window.h"
#include "lens/lens_file_commands.h"
#include "runtime/command_history.h"
#include "runtime/command_levels.h"
#include "runtime/table_messages.h"
#include "tests/app/main_loop_qt/painted_text.h"
#include "tests/entry/sheet_qt/sheet_qt_fixture.h"
#include "tests/support/display_list_text.h"
#include "ui/grid_cells.h"
#include "ui/menus.h"
#include "ui/window_table.h"

namespace {

using QtSpecialSheet = tavo_test::QtNestedSheet;
using tavo_test::menu_item;
using tavo_test::ModalAnswers;
using tavo_test::NestedCase;
using Wait = platform::ModalWaitKind;

// The popup menu that shows while the program waits for its choice, or null.
QMenu* shown_popup() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu != nullptr && menu->isVisible() ? menu : nullptr;
}

TEST_F(QtSpecialSheet, AValueTypedIntoASheetIsTheLensAndIsDrawnAsEntered) {
    const NestedCase cases[] = {
        {"decentre", "specialspr 7", "DCY 2.5", kCmdDcyL, 2, "2.5", kCmdDcxL, 2,
         [] { return surface(2).decentre->dcy; }},
        {"standard asphere", "specialspr 11", "AD 1e-5", kCmdAdL, 2, "1e-5", kCmdAeL, 2,
         [] { return surface(2).asphere->entered[2]; }},
        {"gradient index", "specialspr 36", "GDT ARG;NZ1 WV2 1.6", kCmdNz1L, 1, "1.6", kCmdNz2L, 1,
         [] { return surface(2).grin->coefficients[4][1]; }},
        // The wavelength cell offers the standard lines when Enter activates it; its row's
        // weight takes the typed value.
        {"wavelength weight", "wavelength_sheet", "WW2 0.5", kCmdWw, 1, "0.5", kCmdWw, 0,
         [] { return lens_data().wavelengths[1].weight; }},
        {"temperature", "open_aux_sheet 6", "TEM 25 1", kCmdTem, 0, "25", kCmdPre, 0,
         [] { return lens_data().temperature; }},
        {"damping", "open_aux_sheet 3", "OPDF 0.05", kCmdOpdfL, 0, "0.05", kCmdOpdsL, 0,
         [] { return lens_data().optimise_params->damping; }},
    };
    for (const NestedCase& c : cases) check_typed_is_entered(c);
}

// The section radios of the conic and toric sheet and the switches of the system-data sheet
// show their labels whole: the circle stands in the two blanks before each label. A click on a
// section radio chooses its section.
TEST_F(QtSpecialSheet, RadiosShowTheirLabelsWholeAndTakeAClick) {
    // The cell of a radio, on or off.
    const auto find = [](int field, int index, GridCell* cell) {
        for (const int kind : {kGridKindRadioOn, kGridKindRadioOff}) {
            cell->field_code = field | kind;
            cell->field_index = index;
            if (grid_find_cell(*cell) == 1) return true;
        }
        return false;
    };
    struct Radio {
        int field;
        int index;
        int message;
    };
    struct Sheet {
        const char* open;  // typed at surface 2's row
        std::vector<Radio> radios;
    };
    const Sheet sheets[] = {
        {"specialspr 10",
         {{kFieldSectionRotational, 2, kMsgSectionRotational},
          {kFieldSectionCylinder, 2, kMsgSectionCylinder},
          {kFieldSectionToric, 2, kMsgSectionToric}}},
        {"open_aux_sheet 6",
         {{kCmdOpdw, 0, kMsgZoeOff},
          {kCmdOpdw, 1, kMsgZoeOn},
          {kCmdEpxy, 0, kMsgExitPupilOff},
          {kCmdEpxy, 1, kMsgExitPupilOn}}},
    };
    for (const Sheet& sheet : sheets) {
        SCOPED_TRACE(sheet.open);
        open_sheet_on_lens("45");
        click(kThicknessCell, 2);
        type(sheet.open);
        ASSERT_EQ(level_count(), 2);
        for (const Radio& r : sheet.radios) {
            GridCell cell;
            ASSERT_TRUE(find(r.field, r.index, &cell)) << r.field;
            std::string label = msg_text(r.message);
            label = label.substr(0, label.find('\n'));
            EXPECT_EQ(std::string(cell.text, 2 + label.size()), "  " + label);
        }
        if (sheet.radios.front().field != kFieldSectionRotational) {
            leave_sheet();
            continue;
        }
        // Toric, then back to rotationally symmetric, by clicks on the circles.
        for (const auto& [field, toric] :
             {std::pair{kFieldSectionToric, true}, std::pair{kFieldSectionRotational, false}}) {
            GridCell cell;
            ASSERT_TRUE(find(field, 2, &cell));
            press_on_cell(cell.field_code, 2);
            ASSERT_TRUE(find(field, 2, &cell));
            EXPECT_EQ(grid_entry_kind(cell.field_code), kGridKindRadioOn) << field;
            EXPECT_EQ(surface(2).toric != 0, toric) << field;
        }
        leave_sheet();
    }
}

// The wavelength cell of the wavelength sheet offers the standard lines: a double click shows
// them, a click on one is its wavelength (the i line is 0.36501, not its place in the list) and
// nothing is left asking; a line's name typed at the question answers it too.
TEST_F(QtSpecialSheet, TheStandardLinesShowAndAPickOrANameIsTheWavelength) {
    open_sheet_on_lens("45");
    click(kThicknessCell, 2);
    type("wavelength_sheet");
    ASSERT_EQ(level_count(), 2);
    const QRect cell = cell_rect(kGridKindSelectable | kFieldWavelengthCell, 1);
    QWidget* surface = tavo_test::find_widget<QWidget>("tavo_surface_3");
    ASSERT_NE(surface, nullptr);

    std::vector<std::string> offered;
    bool popup_shown = false;
    std::string question;
    ModalAnswers answers;
    answers.then(Wait::popup_menu, [&](const platform::ModalWait&) {
        QMenu* menu = shown_popup();
        popup_shown = menu != nullptr;
        question = platform::current_ui()->status_text();
        // Without the list or its line the user gives the question up.
        if (menu == nullptr) return false;
        QAction* line_i = nullptr;
        for (QAction* a : menu->actions()) {
            offered.push_back(a->text().toStdString());
            if (a->text().startsWith("i ")) line_i = a;
        }
        if (line_i == nullptr) return false;
        const QPoint at = menu->actionGeometry(line_i).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, menu->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(menu, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, menu->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(menu, &release);
        return true;
    });
    // A double click, as the user makes it.
    const QPointF at(cell.left() + 6, cell.top() + 7);
    for (const QEvent::Type kind : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held =
            kind == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(kind, at, surface->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(surface, &e);
    }
    settle();
    answers.expect_all_taken();
    ASSERT_TRUE(popup_shown);
    EXPECT_EQ(offered.size(), 13u);
    EXPECT_EQ(offered.front(), "i   0.36501");
    EXPECT_DOUBLE_EQ(lens_data().wavelengths[1].wavelength, 0.36501);
    // Nothing is left waiting for an answer, nor its question shown.
    EXPECT_EQ(prompt_state(), 0);
    EXPECT_FALSE(question.empty());
    EXPECT_NE(platform::current_ui()->status_text(), question);

    // The list put away (Escape), the line's name typed at the question.
    bool shown_again = false;
    answers
        .then(Wait::popup_menu,
              [&](const platform::ModalWait&) {
                  QMenu* menu = shown_popup();
                  shown_again = menu != nullptr;
                  if (menu == nullptr) return false;
                  menu->close();
                  return true;
              })
        .then(Wait::prompt, [&](const platform::ModalWait&) {
            // The line the cell holds is offered: the name typed over it.
            send_key(Qt::Key_A, Qt::ControlModifier);
            send_keys("e");
            send_key(Qt::Key_Return);
            return true;
        });
    // A click on the current cell activates it.
    click(kGridKindSelectable | kFieldWavelengthCell, 1);
    answers.expect_all_taken();
    EXPECT_TRUE(shown_again);
    EXPECT_DOUBLE_EQ(lens_data().wavelengths[1].wavelength, 0.54607);
    EXPECT_EQ(prompt_state(), 0);
    EXPECT_NE(platform::current_ui()->status_text(), question);
    leave_sheet();
}

// Lens > Special data sheet... asks which surface, offering the one the user is at, then which
// sheet, in a list window wide enough for every entry; the sheet is that surface's. Cancelled
// after an edit (the question answered OK), the lens is as it was and the user still at the
// surface.
class QtSpecialSheetStrip : public QtSpecialSheet {
protected:
    void SetUp() override {
        tavo_test::copy_toolbar_bitmaps(run_.tree.root());
        QtSpecialSheet::SetUp();
    }
};

TEST_F(QtSpecialSheetStrip, TheLensMenusSheetAsksTheSurfaceAndCancelKeepsIt) {
    for (const char* line : {"LEN NEW \"Menu\"", "TH 100", "NXT", "SRF 50 5 N-BK7 10", "AST",
                             "SRF -50 45 AIR 10", "END", "gto 2"}) {
        type(line);
    }
    QAction* item = menu_item("Lens", "Special data sheet");
    ASSERT_NE(item, nullptr);
    std::string offered;
    bool listed = false;
    bool whole = false;
    ModalAnswers answers;
    answers
        .then(Wait::prompt,
              [&](const platform::ModalWait&) {
                  if (line_edit() == nullptr) return false;
                  offered = line_edit()->text().toStdString();
                  send_key(Qt::Key_Return);
                  return true;
              })
        .then(Wait::prompt, [&](const platform::ModalWait&) {
            auto* choices = tavo_test::find_widget<QListWidget>("tavo_choice_list");
            listed = choices != nullptr && choices->isVisible() && choices->count() > 0;
            if (!listed) return false;
            QApplication::processEvents();
            // Every entry shows whole: no scrolling sideways.
            whole = choices->sizeHintForColumn(0) <= choices->viewport()->width() &&
                    !choices->horizontalScrollBar()->isVisible();
            const QList<QListWidgetItem*> conic =
                choices->findItems("Conic and toric", Qt::MatchEndsWith);
            if (conic.isEmpty()) return false;
            // A double click on it.
            const QPointF at = choices->visualItemRect(conic.front()).center();
            for (const QEvent::Type kind :
                 {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                  QEvent::MouseButtonRelease}) {
                const Qt::MouseButtons held =
                    kind == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
                QMouseEvent e(kind, at, choices->viewport()->mapToGlobal(at), Qt::LeftButton, held,
                              Qt::NoModifier);
                QApplication::sendEvent(choices->viewport(), &e);
            }
            return true;
        });
    item->trigger();
    settle();
    answers.expect_all_taken();
    EXPECT_EQ(offered, "2");
    EXPECT_TRUE(listed);
    EXPECT_TRUE(whole);
    ASSERT_EQ(level_count(), 1);
    EXPECT_EQ(lens_data().current_surface, 2);

    click(kCmdCcL, 2);
    enter_value("-0.2");
    EXPECT_DOUBLE_EQ(surface(2).conic, -0.2);
    std::string asked;
    answers.then(Wait::message_box, tavo_test::press_box_button(QMessageBox::Ok, &asked));
    auto* cancel = tavo_test::find_widget<QAbstractButton>(
        ("tavo_tool_3_" + std::to_string(kSheetCancelCommand)).c_str());
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    settle();
    answers.expect_all_taken();
    EXPECT_FALSE(asked.empty());
    EXPECT_EQ(level_count(), 0);
    EXPECT_DOUBLE_EQ(surface(2).conic, 0.0);
    EXPECT_EQ(lens_data().current_surface, 2);
}

// The boxes that show while the watch lives: one the test says will come (ok_next) is answered
// OK and what it said is kept; any other fails the test and is given up.
class BoxWatch {
public:
    void ok_next() {
        answers_.then(Wait::message_box, [this](const platform::ModalWait&) {
            std::string text;
            if (!tavo_test::press_box_button(QMessageBox::Ok, &text)({})) return false;
            said.push_back(text);
            return true;
        });
    }
    void expect_all_taken() { answers_.expect_all_taken(); }
    // Every wait that began, answered or not.
    int shown() const { return answers_.waits_seen(); }
    std::vector<std::string> said;

private:
    ModalAnswers answers_;
};

// The frame's title: a '*' marks a lens with changes not saved.
std::string frame_title() {
    auto* frame = tavo_test::find_widget<QMainWindow>("tavo_window_0");
    return frame != nullptr ? frame->windowTitle().toStdString() : std::string();
}

// Each special-data sheet the list offers on surface 6 of the triplet (the first of an element,
// without special data), opened and cancelled at once by the sheet's Cancel button: the title
// marks no change while it is open, nothing is asked or reported, and the lens is as it was,
// its file's lens, unmarked.
TEST_F(QtSpecialSheetStrip, EverySheetCancelledUntouchedAsksNothingAndLeavesTheLens) {
    type("open \"" TAVO_INSTALL_DIR "/public/len\" \"cooke_triplet\"");
    type("gto 6");
    ASSERT_EQ(lens_data().current_surface, 6);
    int failure = 0;
    const std::string before = lens_file_text(nullptr, nullptr, &failure);
    ASSERT_EQ(failure, 0);
    ASSERT_EQ(frame_title().find('*'), std::string::npos) << frame_title();
    auto* cancel = tavo_test::find_widget<QAbstractButton>(
        ("tavo_tool_3_" + std::to_string(kSheetCancelCommand)).c_str());
    ASSERT_NE(cancel, nullptr);
    BoxWatch boxes;
    // The list's numbers: note, options, element drawing, coordinates, perfect lens, conic,
    // the aspheres, spline, grating, hologram, the diffractive surfaces, the gradients.
    for (const int choice :
         {1, 3, 6, 7, 8, 10, 11, 12, 14, 16, 20, 22, 24, 26, 27, 28, 30, 32, 36, 37, 38, 39}) {
        SCOPED_TRACE(choice);
        type("specialspr " + std::to_string(choice));
        ASSERT_EQ(level_count(), 1);
        // Opening changed nothing: the title marks no change.
        EXPECT_EQ(frame_title().find('*'), std::string::npos) << frame_title();
        const int shown = boxes.shown();
        cancel->click();
        settle();
        EXPECT_EQ(level_count(), 0);
        EXPECT_EQ(boxes.shown(), shown);
        EXPECT_EQ(boxes.said, std::vector<std::string>{});
        EXPECT_EQ(lens_file_text(nullptr, nullptr, &failure), before);
        EXPECT_EQ(frame_title().find('*'), std::string::npos) << frame_title();
        EXPECT_EQ(lens_data().current_surface, 6);
    }
    // A value typed into a sheet is a change: the title marks it, and Cancel asks before it
    // gives the lens back.
    type("specialspr 7");
    ASSERT_EQ(level_count(), 1);
    type("DCY 1");
    EXPECT_NE(lens_file_text(nullptr, nullptr, &failure), before);
    EXPECT_NE(frame_title().find('*'), std::string::npos) << frame_title();
    boxes.ok_next();
    cancel->click();
    settle();
    boxes.expect_all_taken();
    EXPECT_EQ(level_count(), 0);
    EXPECT_EQ(boxes.said.size(), 1u);
    EXPECT_EQ(lens_file_text(nullptr, nullptr, &failure), before);
    EXPECT_EQ(frame_title().find('*'), std::string::npos) << frame_title();
}

// Drawing > Element drawing... asks which element, offering the one the user is at (at the
// back surface of an element, that element); Return opens its sheet, and Cancel leaves it
// without a question and without the record the opening made.
TEST_F(QtSpecialSheetStrip, TheDrawingMenusElementDrawingAsksTheElementTheUserIsAt) {
    for (const char* line : {"LEN NEW \"Menu\"", "TH 100", "NXT", "SRF 50 5 N-BK7 10", "AST",
                             "SRF -50 45 AIR 10", "END", "gto 2"}) {
        type(line);
    }
    int failure = 0;
    const std::string before = lens_file_text(nullptr, nullptr, &failure);
    QAction* item = menu_item("Drawing", "Element drawing...");
    ASSERT_NE(item, nullptr);
    std::string offered;
    std::string question;
    // The key goes to the command line as the window system sends it; the program's own loop
    // takes it while the question waits.
    ModalAnswers answers;
    answers.then(Wait::prompt, [&](const platform::ModalWait&) {
        QLineEdit* edit = line_edit();
        if (edit == nullptr) return false;
        offered = edit->text().toStdString();
        question = platform::current_ui()->status_text();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &key);
        return true;
    });
    item->trigger();
    settle();
    answers.expect_all_taken();
    EXPECT_EQ(offered, "1");
    EXPECT_NE(question.find("surface"), std::string::npos) << question;
    ASSERT_EQ(level_count(), 1);
    EXPECT_NE(tavo_test::area_text(kSheetArea).find("Element Surfaces 1 - 2"), std::string::npos)
        << tavo_test::area_text(kSheetArea);
    EXPECT_NE(surface(1).element_drawing, nullptr);

    BoxWatch boxes;
    auto* cancel = tavo_test::find_widget<QAbstractButton>(
        ("tavo_tool_3_" + std::to_string(kSheetCancelCommand)).c_str());
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    settle();
    EXPECT_EQ(level_count(), 0);
    EXPECT_EQ(boxes.shown(), 0);
    EXPECT_EQ(boxes.said, std::vector<std::string>{});
    EXPECT_EQ(surface(1).element_drawing, nullptr);
    EXPECT_EQ(lens_file_text(nullptr, nullptr, &failure), before);
}

// A button of the sheet's strip ("tavo_tool_3_"), or of the frame's toolbar ("tavo_tool_"), by
// its tooltip; null when there is none.
QToolButton* strip_button(const char* strip, const char* tip) {
    const QString prefix(strip);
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

// The standard-asphere sheet of surface 2 of the triplet (the sheet the lens menu's users reach
// for first), left by the strip's OK, Cancel or Leave, untouched or with a term typed: the
// triplet typed afterwards echoes in the text window as it does at the start, and its lens file
// is the file of the lens typed at the start. Sheets edit quietly in update mode; leaving one
// must not leave that mode on.
TEST_F(QtSpecialSheetStrip, ALensTypedAfterASheetIsTheLensTypedAtTheStart) {
    const std::string triplet =
        "LEN NEW \"Cooke\"\nEBR 14.6\nANG 11.86\nWV 0.58756 0.48613 0.65627\nTH 1e20\nNXT\n"
        "GLA N-SK4\nRD 37.4\nTH 5.9\nNXT\nRD -341.48\nTH 12.93\nNXT\nGLA SF2\nRD -42.65\n"
        "TH 2.5\nNXT\nRD 36.4\nTH 2.0\nNXT\nTH 9.85\nAST\nprint ast\nNXT\nGLA N-SK4\n"
        "RD 204.52\nTH 5.9\nNXT\nRD -37.05\nTH 77.405\nNXT\nEND\nrd 22.5 4\n";
    // What the text window shows after the mark, and the lens's file, once the triplet is typed.
    const auto typed_triplet = [&](const std::string& mark) {
        type("print \"" + mark + "\"");
        std::istringstream lines(triplet);
        for (std::string line; std::getline(lines, line);) type(line);
        const std::string shown = tavo_test::area_text(platform::kWindowText1);
        const std::size_t at = shown.rfind(mark + "\n");
        int failure = 0;
        const std::string file = lens_file_text(nullptr, nullptr, &failure);
        EXPECT_EQ(failure, 0);
        const std::string echo =
            at == std::string::npos ? "(no mark " + mark + ")" : shown.substr(at + mark.size());
        return std::pair{echo, file};
    };
    const auto [fresh_echo, fresh_file] = typed_triplet("at the start");
    ASSERT_NE(fresh_echo.find("AST            5\n  5\n"), std::string::npos) << fresh_echo;
    ASSERT_NE(fresh_echo.find("RD     22.500000"), std::string::npos) << fresh_echo;

    auto* ok = tavo_test::find_widget<QAbstractButton>(
        ("tavo_tool_3_" + std::to_string(kSheetOkCommand)).c_str());
    auto* cancel = tavo_test::find_widget<QAbstractButton>(
        ("tavo_tool_3_" + std::to_string(kSheetCancelCommand)).c_str());
    QAbstractButton* leave = strip_button("tavo_tool_3_", "Leave the command levels");
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(leave, nullptr);
    const struct {
        const char* way;
        QAbstractButton* button;
    } ways[] = {{"OK", ok}, {"Cancel", cancel}, {"Leave", leave}};
    for (const auto& w : ways) {
        for (const bool changed : {false, true}) {
            const std::string row = std::string(w.way) + (changed ? " changed" : " untouched");
            SCOPED_TRACE(row);
            // The typed lens is not kept.
            type("open \"" TAVO_INSTALL_DIR "/public/len\" \"cooke_triplet\" no");
            type("gto 2");
            type("specialspr 11");
            ASSERT_EQ(level_count(), 1);
            if (changed) type("AD 1e-5");
            // Cancel after a change asks before it gives the lens back.
            BoxWatch boxes;
            if (changed && w.button == cancel) boxes.ok_next();
            w.button->click();
            settle();
            boxes.expect_all_taken();
            ASSERT_EQ(level_count(), 0);
            const auto [echo, file] = typed_triplet(row);
            EXPECT_EQ(echo, fresh_echo);
            EXPECT_EQ(file, fresh_file);
        }
    }
}

// A sheet whose opening replaced the surface's record (a cone or a series asphere over the even
// asphere and conic typed at surface 2), left unfilled by any button, gives the surface back: the
// lens is the lens of the same lines typed without the sheet, a thickness typed in the sheet kept
// but by Cancel.
TEST_F(QtSpecialSheetStrip, AnUnfilledSheetGivesBackTheRecordItsOpeningReplaced) {
    auto* ok = tavo_test::find_widget<QAbstractButton>(
        ("tavo_tool_3_" + std::to_string(kSheetOkCommand)).c_str());
    auto* cancel = tavo_test::find_widget<QAbstractButton>(
        ("tavo_tool_3_" + std::to_string(kSheetCancelCommand)).c_str());
    QAbstractButton* leave = strip_button("tavo_tool_3_", "Leave the command levels");
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(leave, nullptr);
    const auto held = [&] {
        type("open \"" TAVO_INSTALL_DIR "/public/len\" \"cooke_triplet\" no");
        type("gto 2");
        type("CC -1");
        type("AD 1e-5");
    };
    int failure = 0;
    held();
    const std::string plain = lens_file_text(nullptr, nullptr, &failure);
    type("TH 13");
    const std::string thick = lens_file_text(nullptr, nullptr, &failure);
    ASSERT_EQ(failure, 0);
    ASSERT_NE(plain.find("\nAD    0.00001\n"), std::string::npos) << plain;
    ASSERT_NE(thick, plain);
    const struct {
        const char* way;
        QAbstractButton* button;
    } ways[] = {{"OK", ok}, {"Cancel", cancel}, {"Leave", leave}};
    for (const char* const sheet : {"specialspr 20", "specialspr 12"}) {
        for (const auto& w : ways) {
            for (const bool changed : {false, true}) {
                SCOPED_TRACE(std::string(sheet) + ", " + w.way +
                             (changed ? ", TH 13" : ", untouched"));
                held();
                type(sheet);
                ASSERT_EQ(level_count(), 1);
                if (changed) type("TH 13");
                BoxWatch boxes;
                if (changed && w.button == cancel) boxes.ok_next();
                w.button->click();
                settle();
                boxes.expect_all_taken();
                ASSERT_EQ(level_count(), 0);
                EXPECT_EQ(lens_file_text(nullptr, nullptr, &failure),
                          changed && w.button != cancel ? thick : plain);
            }
        }
    }
}

// File > Save at a sheet whose opening replaced the surface's record (a cone over the even
// asphere typed at surface 2), left unfilled: the file is the lens the sheet gives back on leaving,
// with the even asphere, and the title marks no change. With a thickness typed in the sheet since,
// Save is refused with its reason and writes nothing; the sheet stays open, and left by OK the
// lens saves with the thickness and the asphere given back.
TEST_F(QtSpecialSheetStrip, SaveAtAnUnfilledSheetWritesTheLensLeavingItGivesBack) {
    namespace fs = std::filesystem;
    QAction* save = menu_item("File", "Save");
    auto* ok = tavo_test::find_widget<QAbstractButton>(
        ("tavo_tool_3_" + std::to_string(kSheetOkCommand)).c_str());
    ASSERT_NE(save, nullptr);
    ASSERT_NE(ok, nullptr);
    ASSERT_EQ(QString(save->text()).remove('&').toStdString().rfind("Save As", 0),
              std::string::npos);
    // The menus are made anew as sheets come and go: the item clicked is the one shown then.
    const auto click_save = [] {
        QAction* shown = menu_item("File", "Save");
        ASSERT_NE(shown, nullptr);
        shown->trigger();
    };
    const fs::path held = run_.tree.base() / "held.len";
    type("open \"" TAVO_INSTALL_DIR "/public/len\" \"cooke_triplet\" no");
    type("gto 2");
    type("CC -1");
    type("AD 1e-5");
    type("save_as . \"" + (run_.tree.base() / "held").string() + "\"");
    const std::string plain = tavo_test::read_file(held);
    ASSERT_NE(plain.find("\nAD    0.00001\n"), std::string::npos) << plain;
    type("specialspr 20");
    ASSERT_EQ(level_count(), 1);
    fs::remove(held);
    click_save();
    settle();
    EXPECT_EQ(tavo_test::read_file(held), plain);
    EXPECT_EQ(frame_title().find('*'), std::string::npos) << frame_title();

    type("TH 13");
    fs::remove(held);
    click_save();
    settle();
    EXPECT_FALSE(fs::exists(held));
    EXPECT_NE(qt_->status_text().find("shows special data not filled in"), std::string::npos)
        << qt_->status_text();
    ASSERT_EQ(level_count(), 1);
    ok->click();
    settle();
    ASSERT_EQ(level_count(), 0);
    click_save();
    settle();
    const std::string left = tavo_test::read_file(held);
    EXPECT_NE(left.find("\nAD    0.00001\n"), std::string::npos) << left;
    EXPECT_NE(left.find("\nTH   13.0\n"), std::string::npos) << left;
}

// Drawing > Element drawing..., the element the user is at, OK at once: the element is drawn,
// and the lens is the lens as it was, its title marking no change; the record the opening made
// to draw from goes with the sheet.
TEST_F(QtSpecialSheetStrip, TheElementDrawingLeftByOkAtOnceDrawsAndLeavesTheLens) {
    type("open \"" TAVO_INSTALL_DIR "/public/len\" \"cooke_triplet\"");
    type("gto 6");
    int failure = 0;
    const std::string before = lens_file_text(nullptr, nullptr, &failure);
    ASSERT_EQ(frame_title().find('*'), std::string::npos) << frame_title();
    QAction* item = menu_item("Drawing", "Element drawing...");
    ASSERT_NE(item, nullptr);
    ModalAnswers answers;
    answers.then(Wait::prompt, [&](const platform::ModalWait&) {
        QLineEdit* edit = line_edit();
        if (edit == nullptr || edit->text() != "6") return false;
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &key);
        return true;
    });
    item->trigger();
    settle();
    answers.expect_all_taken();
    ASSERT_EQ(level_count(), 1);
    ASSERT_NE(surface(6).element_drawing, nullptr);
    auto* ok = tavo_test::find_widget<QAbstractButton>(
        ("tavo_tool_3_" + std::to_string(kSheetOkCommand)).c_str());
    ASSERT_NE(ok, nullptr);
    BoxWatch boxes;
    ok->click();
    settle();
    EXPECT_EQ(level_count(), 0);
    EXPECT_EQ(boxes.shown(), 0);
    // The drawing's table stands in the graphics window the drawing went to.
    const std::vector<std::string> texts = tavo_test::display_list_texts(display_list_words());
    EXPECT_NE(std::find(texts.begin(), texts.end(), msg_text(kMsgElementLeftSurface)), texts.end());
    EXPECT_EQ(surface(6).element_drawing, nullptr);
    EXPECT_EQ(lens_file_text(nullptr, nullptr, &failure), before);
    EXPECT_EQ(frame_title().find('*'), std::string::npos) << frame_title();
}

// "Leave the command levels" pressed while a sheet's question waits (the standard lines of the
// wavelength cell offered) gives the question up and leaves every level; the next line typed
// runs as a line of its own, not as the question's answer. The button of the frame's toolbar
// and the one of the sheet's strip alike.
TEST_F(QtSpecialSheetStrip, LeavingTheLevelsWhileASheetAsksGivesTheQuestionUp) {
    for (const char* strip : {"tavo_tool_", "tavo_tool_3_"}) {
        SCOPED_TRACE(strip);
        open_sheet_on_lens("45");
        type("wavelength_sheet");
        ASSERT_EQ(level_count(), 2);
        const double before = lens_data().wavelengths[1].wavelength;
        QToolButton* leave = strip_button(strip, "Leave the command levels");
        ASSERT_NE(leave, nullptr);
        bool asked = false;
        bool still_asking = false;
        ModalAnswers answers;
        answers.then(Wait::popup_menu, [&](const platform::ModalWait&) {
            QMenu* menu = shown_popup();
            asked = menu != nullptr && prompt_state() != 0;
            if (menu == nullptr) return false;
            // The press on the button, outside the list, goes to the list first: it closes.
            const QPoint global = leave->mapToGlobal(leave->rect().center());
            const QPointF inside_menu = menu->mapFromGlobal(global);
            QMouseEvent down(QEvent::MouseButtonPress, inside_menu, QPointF(global), Qt::LeftButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(menu, &down);
            return true;
        });
        // What the program queues as the list closes runs first: a question still waiting after
        // it fails the test and is given up.
        answers.then(Wait::prompt, [&](const platform::ModalWait&) {
            QApplication::sendPostedEvents();
            QApplication::processEvents();
            still_asking = prompt_state() != 0;
            return !still_asking;
        });
        // A double click on the wavelength cell, as the user makes it.
        const QRect cell = cell_rect(kGridKindSelectable | kFieldWavelengthCell, 1);
        QWidget* surface = tavo_test::find_widget<QWidget>("tavo_surface_3");
        ASSERT_NE(surface, nullptr);
        const QPointF at(cell.left() + 6, cell.top() + 7);
        for (const QEvent::Type kind : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held =
                kind == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent e(kind, at, surface->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(surface, &e);
        }
        settle();
        settle();
        answers.expect_all_taken();
        EXPECT_TRUE(asked);
        EXPECT_FALSE(still_asking);
        EXPECT_EQ(level_count(), 0);
        // The next line is a line of its own.
        type_keys("3*3");
        press(Qt::Key_Return);
        EXPECT_EQ(lens_data().wavelengths[1].wavelength, before);
        EXPECT_EQ(level_count(), 0);
        ASSERT_GT(history_count(), 0);
        EXPECT_EQ(std::string(history_line(history_count() - 1)), "3*3");
    }
}

// A line typed into a special-data sheet that makes a new lens ends the special-data sheet; the
// lens's sheet shows the new lens, in the window titled as its own.
TEST_F(QtSpecialSheet, ANewLensTypedIntoASpecialDataSheetEndsIt) {
    for (const bool over_the_lens_sheet : {true, false}) {
        for (const char* open :
             {"specialspr 7", "specialspr 11", "specialspr 24", "specialspr 36"}) {
            SCOPED_TRACE(std::string(open) + (over_the_lens_sheet ? " over" : " alone"));
            open_sheet_on_lens("45");
            click(kThicknessCell, 2);
            if (!over_the_lens_sheet) leave_sheet();
            type(open);
            ASSERT_EQ(level_count(), over_the_lens_sheet ? 2 : 1);
            type_keys("new_lens t 0 4");
            press(Qt::Key_Return);
            settle();
            EXPECT_EQ(lens_data().image_surface, 5);
            ASSERT_EQ(level_count(), 1);
            EXPECT_EQ(top_level()->handler, surface_sheet_event);
            EXPECT_NE(tavo_test::area_text(kSheetArea).find(" IMS "), std::string::npos);
            auto* window = tavo_test::find_widget<QWidget>("tavo_window_3");
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->windowTitle().toStdString(), msg_text(kMsgSurfaceSheetTitle));
            leave_sheet();
        }
    }
}

}  // namespace
