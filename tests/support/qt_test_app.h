// What the Qt test programs share: the Qt backend started with a program name of its own, a
// widget found by its object name among the top-level windows and their children (the frame's
// command line kept once found), and the answers a user gives at the program's question boxes
// and dialogs.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "platform/qt/qt_backend.h"
#include "tests/support/modal_answers.h"

namespace tavo_test {

// The outer limit of a wait for what the program shows by itself a moment later (a button
// pressed by its key clicks once it was shown pressed, a folder is read in the background): far
// beyond what any load makes of a moment, and only ever reached by a test that fails.
inline constexpr int kShowsWithinMs = 60000;

// QApplication keeps the arguments it was given: they must outlive every backend. A wait of the
// program that its test gives no answer to fails the test instead of waiting for ever.
inline std::unique_ptr<platform::UiBackend> make_test_qt_backend() {
    static int argc = 1;
    static char arg0[] = "tavo_qt_test";
    static char* argv[] = {arg0, nullptr};
    fail_unanswered_waits();
    return platform::make_qt_backend(argc, argv);
}

template <typename T>
T* find_widget(const char* name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == name) {
            if (T* w = qobject_cast<T*>(top)) return w;
        }
        if (T* w = top->findChild<T*>(name)) return w;
    }
    return nullptr;
}

// The frame's command line. It lives as long as the frame, which the backend makes once and
// deletes with itself, so it is looked up again only once it is gone: a lookup by name walks
// every object of every window, menus and their items too, and the tests that type key by key
// spent a sixth of their time in it.
inline QComboBox* command_line() {
    static QPointer<QComboBox> kept;
    if (kept.isNull()) kept = find_widget<QComboBox>("tavo_command_line");
    return kept.data();
}

// The modal window the program waits on (a dialog, a question box), as T, or null.
template <typename T>
T* shown_modal() {
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

// The answer at a question box: its button pressed, what it asked kept in asked (when given).
inline ModalAnswers::Act press_box_button(QMessageBox::StandardButton button,
                                          std::string* asked = nullptr) {
    return [button, asked](const platform::ModalWait&) {
        auto* box = shown_modal<QMessageBox>();
        if (box == nullptr) return false;
        if (asked != nullptr) *asked = box->text().toStdString();
        QAbstractButton* b = box->button(button);
        if (b == nullptr) return false;
        b->click();
        return true;
    };
}

}  // namespace tavo_test
