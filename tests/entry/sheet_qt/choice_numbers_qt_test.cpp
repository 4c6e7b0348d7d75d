// The Choices window on Qt (offscreen) at a question that offers a list: each entry shows the
// number that, typed in the command box, answers for it; a number, a name and a double click each
// give the choice they stand beside; a number that names no choice is refused and the window
// comes again with the question. The user acts each time the window shows, as the program waits.
#include <QAbstractItemView>
#include <QListWidget>
#include <QStatusBar>
#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "tests/entry/sheet_qt/sheet_qt_fixture.h"

namespace {

// Steps run one at a time, each at the moment the program waits at a question: the step gets
// the Choices window's list when the question offers one, else null. A step given a prompt runs
// only at that question; at another the test fails and the question is given up.
class WhenAsked {
public:
    using Step = std::function<void(QListWidget*)>;
    void then(Step step, const std::string& prompt = {}) {
        answers_.then(platform::ModalWaitKind::prompt,
                      [step = std::move(step), prompt](const platform::ModalWait&) {
                          if (!prompt.empty() && prompt != prompt_text()) return false;
                          // The window drawn, as the user sees it.
                          QApplication::processEvents();
                          auto* list = tavo_test::find_widget<QListWidget>("tavo_choice_list");
                          step(list != nullptr && list->isVisible() ? list : nullptr);
                          return true;
                      });
    }
    bool done() const { return answers_.untaken() == 0; }

private:
    tavo_test::ModalAnswers answers_;
};

class QtChoiceNumbers : public tavo_test::QtSheet {
protected:
    // Keys typed into the command box while a question waits ('\r' Return, '\x1b' Escape), as
    // the window system sends them: to the command line, which has the keyboard in the active
    // frame. They are sent without running the program's loop, which is waiting for them.
    static void keys(const QString& text) {
        for (const QChar c : text) {
            const int key = c == '\r' ? Qt::Key_Return : c == '\x1b' ? Qt::Key_Escape : 0;
            send_key(key, Qt::NoModifier, key == 0 ? QString(c) : QString());
        }
    }
    // A double click on a row of the list, as the mouse makes it.
    static void double_click(QListWidget* list, int row) {
        ASSERT_NE(list, nullptr);
        ASSERT_LT(row, list->count());
        list->scrollToItem(list->item(row));
        const QPointF at = list->visualItemRect(list->item(row)).center();
        for (const QEvent::Type kind : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held =
                kind == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent e(kind, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, held,
                          Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &e);
        }
    }
    static std::vector<std::string> rows(const QListWidget* list) {
        std::vector<std::string> texts;
        for (int k = 0; list != nullptr && k < list->count(); ++k) {
            texts.push_back(list->item(k)->text().toStdString());
        }
        return texts;
    }
    void lens_with_three_surfaces() {
        for (const char* line :
             {"LEN NEW \"Choices\"", "TH 100", "NXT", "SRF 50 5 N-BK7 10", "AST",
              "SRF -50 5 AIR 10", "SRF 80 5 N-SF6 10", "SRF -80 40 AIR 10", "END"}) {
            type(line);
        }
    }
    // Surface 3 without a gradient-index medium, so that a step (which every kind takes) asks for
    // its kind.
    void no_medium_at_3() {
        if (surface(3).grin == nullptr) return;
        for (const char* line : {"LEN", "gto 3", "gdd", "END"}) type(line);
        ASSERT_EQ(surface(3).grin, nullptr);
    }
};

const char* const kKinds[] = {"ARG", "WOD", "AEG", "SPH", "MXF", "LBG",
                              "USR", "SNS", "TAP", "SEL", "GRD", "UGR"};

// The list of kinds shows 1 ARG to 12 UGR; each number typed, each name typed and each row
// double-clicked makes that kind (the user grid then asks its count, answered with the one
// offered).
TEST_F(QtChoiceNumbers, EachKindOfTheGradientIndexListIsMadeByItsNumberItsNameAndItsRow) {
    lens_with_three_surfaces();
    enum class Way { number, name, click };
    for (int kind = 1; kind <= 12; ++kind) {
        for (const Way way : {Way::number, Way::name, Way::click}) {
            const std::string what =
                std::string(kKinds[kind - 1]) + (way == Way::number ? " by number"
                                                 : way == Way::name ? " by name"
                                                                    : " by click");
            SCOPED_TRACE(what);
            no_medium_at_3();
            WhenAsked asked;
            std::vector<std::string> shown;
            asked.then([&](QListWidget* list) {
                shown = rows(list);
                if (way == Way::number) keys(QString::number(kind) + "\r");
                if (way == Way::name) keys(QString(kKinds[kind - 1]) + "\r");
                if (way == Way::click) double_click(list, kind - 1);
            });
            if (kind == 12) asked.then([](QListWidget*) { keys("\r"); }, "Enter count:");
            type("gto 3");
            type("dth 0.1");
            EXPECT_TRUE(asked.done());
            ASSERT_EQ(shown.size(), 12u);
            for (int k = 1; k <= 12; ++k) {
                EXPECT_EQ(shown[k - 1],
                          (k < 10 ? " " : "") + std::to_string(k) + "  " + kKinds[k - 1]);
            }
            ASSERT_NE(surface(3).grin, nullptr);
            EXPECT_EQ(surface(3).grin->kind, kind);
            if (kind == 12) {
                EXPECT_EQ(surface(3).grin->count, 10);
            }
        }
    }
}

// A number beside no kind is refused with the numbers that are: the window shows again, with its
// numbers, while the question is asked again, and the next answer is taken, which leaves the line
// a line that ran. Each refusal in a row shows its own reason, not the first one's.
TEST_F(QtChoiceNumbers, ARefusedNumberAsksAgainWithTheWindowShown) {
    lens_with_three_surfaces();
    const std::vector<std::vector<const char*>> refusals = {{"13"}, {"0"}, {"0", "99", "13"}};
    for (const std::vector<const char*>& refused : refusals) {
        SCOPED_TRACE(refused.back());
        no_medium_at_3();
        WhenAsked asked;
        std::vector<std::string> first;
        std::vector<std::vector<std::string>> again;
        std::vector<std::string> status;
        std::vector<bool> waiting;
        asked.then([&](QListWidget* list) {
            first = rows(list);
            keys(QString(refused[0]) + "\r");
        });
        for (std::size_t k = 0; k < refused.size(); ++k) {
            asked.then([&, k](QListWidget* list) {
                again.push_back(rows(list));
                status.push_back(platform::current_ui()->status_text());
                waiting.push_back(prompt_state() != 0 && list != nullptr && list->isVisible());
                keys(k + 1 < refused.size() ? QString(refused[k + 1]) + "\r" : "AEG\r");
            });
        }
        type("gto 3");
        type("dth 0.1");
        EXPECT_TRUE(asked.done());
        EXPECT_EQ(first.size(), 12u);
        ASSERT_EQ(status.size(), refused.size());
        for (std::size_t k = 0; k < refused.size(); ++k) {
            EXPECT_TRUE(waiting[k]);
            EXPECT_EQ(again[k], first);
            EXPECT_EQ(status[k], std::string(refused[k]) +
                                     " is not one of the choices: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, "
                                     "11, 12  Enter kind:");
        }
        ASSERT_NE(surface(3).grin, nullptr);
        EXPECT_EQ(surface(3).grin->kind, 3);
        // The line did what it was asked once the kind was taken: nothing is given back.
        EXPECT_EQ(line_edit()->text().toStdString(), "") << platform::current_ui()->status_text();
    }
}

// Escape after refused numbers gives the question up as it does before any: no kind is made, the
// window goes, the asking line comes back selected and the next line typed runs in its place.
// The Escape is typed where the window system has put the keyboard: the Choices window, shown
// again with the question, may hold it.
TEST_F(QtChoiceNumbers, EscapeAfterARefusedNumberGivesTheQuestionUp) {
    lens_with_three_surfaces();
    // A key sent where the window system sends it: to the widget that has the keyboard.
    const auto typed_where_the_keyboard_is = [](int key) {
        QWidget* target = QApplication::focusWidget();
        if (target == nullptr) {
            ADD_FAILURE() << "nothing has the keyboard";
            return false;
        }
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(target, &up);
        return true;
    };
    for (const std::vector<const char*>& refused :
         std::vector<std::vector<const char*>>{{"13"}, {"0", "99"}}) {
        SCOPED_TRACE(refused.back());
        no_medium_at_3();
        tavo_test::ModalAnswers answers;
        for (const char* number : refused) {
            answers.then(platform::ModalWaitKind::prompt, [&, number](const platform::ModalWait&) {
                keys(QString(number) + "\r");
                return true;
            });
        }
        std::string status;
        answers.then(platform::ModalWaitKind::prompt, [&](const platform::ModalWait&) {
            QApplication::processEvents();
            status = platform::current_ui()->status_text();
            return typed_where_the_keyboard_is(Qt::Key_Escape);
        });
        type("gto 3");
        type("dth 0.1");
        answers.expect_all_taken();
        EXPECT_EQ(status, std::string(refused.back()) +
                              " is not one of the choices: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12  "
                              "Enter kind:");
        EXPECT_EQ(prompt_state(), 0);
        EXPECT_EQ(surface(3).grin, nullptr);
        const auto* list = tavo_test::find_widget<QListWidget>("tavo_choice_list");
        EXPECT_TRUE(list == nullptr || !list->isVisible());
        EXPECT_EQ(line_edit()->text().toStdString(), "dth 0.1");
        EXPECT_EQ(line_edit()->selectedText().toStdString(), "dth 0.1");
        type("gto 2");
        EXPECT_EQ(lens_data().current_surface, 2);
    }
}

// A kind that takes no such coefficient (the user kind has no radial terms) is refused as in the
// console: the refusal stays on the status line after the line, which is given back to be put
// right, instead of "Ready" covering it.
TEST_F(QtChoiceNumbers, AKindThatTakesNoSuchCoefficientIsRefusedInView) {
    lens_with_three_surfaces();
    for (const char* kind : {"7", "USR"}) {
        SCOPED_TRACE(kind);
        no_medium_at_3();
        WhenAsked asked;
        asked.then([&](QListWidget*) { keys(QString(kind) + "\r"); });
        type("nz1 3 WV1 1.5");
        EXPECT_TRUE(asked.done());
        const std::string status = platform::current_ui()->status_text();
        EXPECT_NE(status.find("The gradient-index medium of kind 7 does not take this coefficient"),
                  std::string::npos)
            << status;
        EXPECT_EQ(line_edit()->text().toStdString(), "nz1 3 WV1 1.5");
    }
}

// The special-data choices show a mark beside each text ("27       ~ Hologram": the surface has no
// hologram): the number, the text typed in any case and a click on the row each open that
// choice's sheet, and so does a word of the text that no other choice shows ("SEL").
TEST_F(QtChoiceNumbers, TheSpecialDataChoicesAreTakenByTheirNumberTheirTextAndTheirRow) {
    lens_with_three_surfaces();
    struct Case {
        const char* typed;  // null: a double click on the row
        bool (*opened)();
    };
    const auto hologram = [] { return surface(3).hologram != nullptr; };
    const auto sel = [] { return surface(3).grin != nullptr && surface(3).grin->kind == 10; };
    const Case cases[] = {
        {"27", hologram},    {"Hologram", hologram}, {"hologram", hologram},
        {nullptr, hologram}, {"SEL", sel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed != nullptr ? c.typed : "click");
        no_medium_at_3();
        WhenAsked asked;
        std::vector<std::string> shown;
        asked.then([](QListWidget*) { keys("3\r"); }, "Enter surface:");
        asked.then(
            [&](QListWidget* list) {
                shown = rows(list);
                if (c.typed != nullptr) {
                    keys(QString(c.typed) + "\r");
                    return;
                }
                for (std::size_t k = 0; k < shown.size(); ++k) {
                    if (shown[k].find("~ Hologram") != std::string::npos) {
                        double_click(list, static_cast<int>(k));
                    }
                }
            },
            "Enter choice:");
        type("special_data_sheet");
        EXPECT_TRUE(asked.done());
        EXPECT_NE(std::find(shown.begin(), shown.end(), "27       ~ Hologram"), shown.end())
            << ::testing::PrintToString(shown);
        EXPECT_EQ(level_count(), 1);
        EXPECT_TRUE(c.opened());
        EXPECT_EQ(qt_->status_text().find("Unknown"), std::string::npos) << qt_->status_text();
        leave_sheet();
    }
}

// The thickness options, a text asked for the thkopt command, show the codes the command takes
// as well: typed, the code of free frees the thickness solved as py, as the word free does.
TEST_F(QtChoiceNumbers, AnOptionsChoicesShowTheCodesThatNameThem) {
    lens_with_three_surfaces();
    for (const char* line : {"LEN", "gto 3", "PY 7", "END"}) type(line);
    ASSERT_EQ(surface(3).thickness_kind, 5);
    WhenAsked asked;
    std::vector<std::string> shown;
    asked.then([&](QListWidget* list) {
        shown = rows(list);
        keys("7\r");
    });
    type("thkopt ?");
    EXPECT_TRUE(asked.done());
    ASSERT_GE(shown.size(), 11u);
    EXPECT_EQ(shown[0], " 7  free");
    EXPECT_EQ(shown[1], " 1  pk_th");
    EXPECT_EQ(shown[5], " 5  py");
    EXPECT_EQ(shown[10], "21  variable_sheet");
    EXPECT_EQ(surface(3).thickness_kind, 0);
}

}  // namespace
