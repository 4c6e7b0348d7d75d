#include "platform/modal_wait.h"

#include <utility>

namespace platform {

namespace {
// Process-wide, as the backend is: set by whoever drives the program, never by a session. Made
// on first use, so that it can be set while the program's statics are still being made.
ModalWaitObserver& installed() {
    static ModalWaitObserver observer;
    return observer;
}
}  // namespace

const char* modal_wait_kind_name(ModalWaitKind kind) {
    switch (kind) {
        case ModalWaitKind::message_box:
            return "message box";
        case ModalWaitKind::prompt:
            return "prompt";
        case ModalWaitKind::popup_menu:
            return "popup menu";
        case ModalWaitKind::file_dialog:
            return "file dialog";
        case ModalWaitKind::font_dialog:
            return "font dialog";
        case ModalWaitKind::print_dialog:
            return "print dialog";
        case ModalWaitKind::page_setup_dialog:
            return "page set-up dialog";
        case ModalWaitKind::text_fields_dialog:
            return "text dialog";
        case ModalWaitKind::print_cancel_box:
            return "print Cancel box";
        case ModalWaitKind::pointer_click:
            return "click";
    }
    return "wait";
}

ModalWaitObserver set_modal_wait_observer(ModalWaitObserver observer) {
    return std::exchange(installed(), std::move(observer));
}

void modal_wait_begins(const ModalWait& wait) {
    // A copy: the observer may replace itself while it answers.
    if (ModalWaitObserver observer = installed()) observer(wait);
}

}  // namespace platform
