// The waits in which the program stops for the user's answer to one thing: a question box, a
// question in the command line, a popup menu, a common or text dialog, a click in a graphics
// window; and the Cancel box of a print, which offers an answer while the print goes on. Only the
// answer ends such a wait, so whoever drives the program without a user at the screen must know the
// moment each one begins: an observer set here is told then, once what waits is shown and before
// its answer is taken, and may answer it as a user would or give it up.
#pragma once

#include <functional>
#include <string>

namespace platform {

enum class ModalWaitKind {
    message_box,
    prompt,  // a question in the command line, with or without a list of choices
    popup_menu,
    file_dialog,
    font_dialog,
    print_dialog,
    page_setup_dialog,
    text_fields_dialog,
    print_cancel_box,
    pointer_click,
};

// "message box", "prompt", ...
const char* modal_wait_kind_name(ModalWaitKind kind);

struct ModalWait {
    ModalWaitKind kind = ModalWaitKind::message_box;
    std::string text;  // the question or prompt, or the dialog's title
    // Gives the wait up as Escape would: the answer that changes nothing.
    std::function<void()> cancel;
    // False where the program goes on without an answer, offering one meanwhile (the Cancel box
    // of a print).
    bool needs_answer = true;
    // Where the wait can tell (null where it cannot): true once what was done at it has answered
    // it or left it (a line entered, Escape), false while it would go on waiting. Whoever answers
    // learns at once that the answer missed, instead of waiting with the program for ever.
    std::function<bool()> answered = nullptr;
};

using ModalWaitObserver = std::function<void(const ModalWait&)>;
// Installs the observer (an empty one: none) and hands back the one it replaces.
ModalWaitObserver set_modal_wait_observer(ModalWaitObserver observer);
// Told by each wait once it shows; does nothing without an observer.
void modal_wait_begins(const ModalWait& wait);

}  // namespace platform
