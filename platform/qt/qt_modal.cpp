#include "platform/qt/qt_modal.h"

#include <QDialog>
#include <QMenu>
#include <QMetaObject>
#include <QPoint>

namespace platform::qt {

namespace {

// Queued on the window itself: it runs once the window's own loop handles events, after the
// window is shown, and not at all should the window go first.
void tell_when_shown(QWidget* window, ModalWait wait) {
    QMetaObject::invokeMethod(
        window, [wait = std::move(wait)] { modal_wait_begins(wait); }, Qt::QueuedConnection);
}

}  // namespace

int exec_dialog(QDialog& dialog, ModalWaitKind kind, const std::string& text) {
    tell_when_shown(&dialog, {kind, text.empty() ? dialog.windowTitle().toStdString() : text,
                              [&dialog] { dialog.reject(); }});
    return dialog.exec();
}

QAction* exec_menu(QMenu& menu, const QPoint& at) {
    tell_when_shown(
        &menu, {ModalWaitKind::popup_menu, menu.title().toStdString(), [&menu] { menu.close(); }});
    return menu.exec(at);
}

}  // namespace platform::qt
