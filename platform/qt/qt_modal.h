// The Qt side of the waits for an answer (platform/modal_wait.h): a dialog or a popup menu run
// modally tells the observer as soon as its own event loop runs, the window shown.
#pragma once

#include <string>

#include "platform/modal_wait.h"

class QAction;
class QDialog;
class QMenu;
class QPoint;

namespace platform::qt {

// QDialog::exec, the observer told of a wait of that kind with the text (the dialog's title
// when empty); giving it up rejects the dialog.
int exec_dialog(QDialog& dialog, ModalWaitKind kind, const std::string& text = {});
// QMenu::exec at the point; giving it up closes the menu.
QAction* exec_menu(QMenu& menu, const QPoint& at);

}  // namespace platform::qt
