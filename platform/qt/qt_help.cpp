#include "platform/qt/qt_help.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/help_viewer.h"
#include "platform/qt/qt_placement.h"

namespace platform::qt {

namespace {

// Lives as a child of its control and answers the control's help events.
class ControlHelp : public QObject {
public:
    ControlHelp(QWidget* control, int topic) : QObject(control), topic_(topic) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::QueryWhatsThis:
                return true;  // the What's This cursor shows that help is there
            case QEvent::WhatsThis:
                request_help(topic_);
                return true;
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
                    request_help(topic_);
                    return true;
                }
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int topic_;
};

// The help window while it is open; it goes with its owner.
QPointer<QWidget>& help_window() {
    static QPointer<QWidget> window;
    return window;
}

// A new help window opens beside the work, not over the owner's menu, tool and command bars:
// at the top of the owner's window area, at its right, within the screen's free area. A few
// pixels stay free at the right and the bottom for the window system's borders, which it
// measures only once it has framed the window (a maximised owner shows none to go by).
void place_help_window(QWidget* window, const QWidget* owner) {
    const QScreen* screen = owner->screen();
    if (screen == nullptr) return;
    constexpr int kBorderRoom = 8;
    const QRect free = screen->availableGeometry().adjusted(0, 0, -kBorderRoom, -kBorderRoom);
    const auto* area = owner->findChild<QMdiArea*>();
    const QRect work =
        area != nullptr ? QRect(area->mapToGlobal(QPoint(0, 0)), area->size()) : owner->geometry();
    const QSize inside(760, 560);
    QSize size = inside.grownBy(window_decoration(window, owner));
    const int top = std::clamp(work.top(), free.top(), free.bottom());
    size = size.boundedTo(QSize(free.width(), free.bottom() + 1 - top));
    const int right = std::min(work.right(), free.right());
    const int left = std::max(free.left(), right + 1 - size.width());
    set_outer_rect(window, QRect(QPoint(left, top), size), owner);
}

// The page's sections are named by their id; the browser finds anchors by name.
QString with_named_anchors(const QString& page) {
    static const QRegularExpression tag(
        QStringLiteral(R"re((<[A-Za-z][A-Za-z0-9]*\s[^>]*\bid="([^"]+)"[^>]*>))re"));
    QString out = page;
    out.replace(tag, QStringLiteral(R"re(\1<a name="\2"></a>)re"));
    return out;
}

}  // namespace

namespace {

// Help asked from a dialog the program waits on (the Help button of the Open and Save dialogs)
// belongs to that dialog while it is open: it stands in front of it and takes the mouse and
// keys, where a window of the frame would wait behind the dialog. When the dialog closes, the
// help stays open, the frame's again.
void keep_above_waiting_dialog(QWidget* window, QWidget* owner) {
    QWidget* waiting = QApplication::activeModalWidget();
    if (waiting == window) return;
    QWidget* parent = waiting != nullptr ? waiting : owner;
    if (window->parentWidget() == parent) return;
    const QRect placed = window->geometry();
    const bool shown = window->isVisible();
    window->setParent(parent, Qt::Window);
    window->setGeometry(placed);
    if (shown) window->show();
    auto* dialog = qobject_cast<QDialog*>(waiting);
    if (dialog == nullptr) return;
    QPointer<QWidget> kept(window);
    QPointer<QWidget> frame(owner);
    QObject::connect(
        dialog, &QDialog::finished, window,
        [kept, frame] {
            if (kept.isNull() || frame.isNull()) return;
            const QRect at = kept->geometry();
            const bool open = kept->isVisible();
            kept->setParent(frame, Qt::Window);
            kept->setGeometry(at);
            if (open) kept->show();
        },
        Qt::SingleShotConnection);
}

}  // namespace

bool show_help_browser(QWidget* owner, const std::string& path, const std::string& anchor) {
    const QFileInfo info(QString::fromStdString(path));
    QFile file(info.absoluteFilePath());
    if (owner == nullptr || !info.isFile() || !file.open(QIODevice::ReadOnly)) return false;
    const QString page = QString::fromUtf8(file.readAll());
    QPointer<QWidget>& window = help_window();
    if (window.isNull()) {
        window = new QWidget(owner, Qt::Window);
        window->setObjectName("tavo_help_window");
        // Shown in front, it leaves the keyboard where the user had it (the command line the
        // help was typed into); a click into it moves the keys there.
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* browser = new QTextBrowser(window);
        browser->setObjectName("tavo_help_browser");
        layout->addWidget(browser);
        place_help_window(window, owner);
    }
    auto* browser = window->findChild<QTextBrowser*>("tavo_help_browser");
    browser->document()->setBaseUrl(QUrl::fromLocalFile(info.absolutePath() + "/"));
    browser->setHtml(with_named_anchors(page));
    const QString title = browser->documentTitle();
    window->setWindowTitle(title.isEmpty() ? info.fileName() : title);
    keep_above_waiting_dialog(window, owner);
    // Help asked for shows, also when the user had put its window away.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    // Asked for again while open, it comes back whole into view from where the user dragged it.
    if (!window->isVisible()) {
        fit_once_framed(window);
    } else {
        fit_into_screen(window);
    }
    window->show();
    window->raise();
    // A dialog the program waits on takes every key and click but its own help's: there the
    // help takes the keyboard, to be read and closed.
    if (QApplication::activeModalWidget() != nullptr) window->activateWindow();
    if (anchor.empty()) {
        browser->moveCursor(QTextCursor::Start);
    } else {
        browser->scrollToAnchor(QString::fromStdString(anchor));
    }
    return true;
}

void add_dialog_help_button(QDialog& dialog, int topic) {
    if (topic == 0) return;
    auto* box = dialog.findChild<QDialogButtonBox*>();
    if (box == nullptr) return;
    QPushButton* help = box->addButton(QDialogButtonBox::Help);
    help->setObjectName("tavo_help_button");
    QObject::connect(help, &QPushButton::clicked, [topic] { request_help(topic); });
}

void set_control_help(QWidget* control, int topic) {
    if (control == nullptr || topic == 0) return;
    control->installEventFilter(new ControlHelp(control, topic));
}

}  // namespace platform::qt
