// The Qt frame's MDI client area on the offscreen platform: inside the frame, and it follows the
// frame's size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/qt_backend.h"
#include "tests/support/qt_test_app.h"

namespace {

// Each test's backend, with the frame its windows lie in.
class QtMdiClient : public ::testing::Test {
protected:
    // A backend of the test's own: the one before goes first.
    void start() {
        ui.reset();
        ui = tavo_test::make_test_qt_backend();
    }
    // The frame at place, or filling the screen as it does without a place of its own; settled,
    // and its window area found. Call with ASSERT_NO_FATAL_FAILURE.
    void open_frame(std::optional<platform::Rect> place = std::nullopt) {
        if (ui == nullptr) start();
        ASSERT_EQ(ui->create_frame("TAVO LT", nullptr), 0);
        screen = ui->screen_size();
        const platform::Rect whole{0, 0, screen.width, screen.height};
        ASSERT_EQ(ui->set_window_rect(0, place.value_or(whole)), 0);
        settle();
        mdi = tavo_test::find_widget<QMdiArea>("tavo_mdi");
        ASSERT_NE(mdi, nullptr);
    }
    void settle() {
        for (int i = 0; i < 5; ++i) ui->process_one_event(false);
    }
    // The Choices window of twelve choices shown at 200 x 150, settled; null when it is missing.
    QWidget* show_twelve_choices() {
        std::vector<std::string> items;
        std::vector<std::string> numbers;
        for (int k = 1; k <= 12; ++k) {
            items.push_back("~ Choice " + std::to_string(k));
            numbers.push_back(std::to_string(k));
        }
        ui->show_choice_list(items, 0, numbers);
        ui->set_choice_list_size({200, 150});
        settle();
        return tavo_test::find_widget<QWidget>("tavo_window_4");
    }
    // The window area's top left corner on the screen.
    QPoint area_origin() const { return mdi->viewport()->mapToGlobal(QPoint(0, 0)); }

    std::unique_ptr<platform::UiBackend> ui;
    platform::Size screen{};
    QMdiArea* mdi = nullptr;
};

TEST_F(QtMdiClient, LiesInsideTheFrameAndFollowsItsSize) {
    start();
    EXPECT_EQ(ui->mdi_client_size().width, 0);  // no frame yet
    ASSERT_NO_FATAL_FAILURE(open_frame(platform::Rect{0, 0, 800, 600}));
    const platform::Size small = ui->mdi_client_size();
    EXPECT_GT(small.width, 0);
    EXPECT_GT(small.height, 0);
    EXPECT_LE(small.width, 800);  // the offscreen frame has no border
    EXPECT_LT(small.height, 600);
    // The command line, toolbar and status field keep their sizes: the MDI area takes what the
    // frame gains.
    ASSERT_EQ(ui->set_window_rect(0, {0, 0, 1000, 700}), 0);
    settle();
    const platform::Size large = ui->mdi_client_size();
    EXPECT_EQ(large.width - small.width, 200);
    EXPECT_EQ(large.height - small.height, 100);
}

// While the user has a child maximised, a window the program shows comes up at its own size
// and inside the area, not maximised behind a title that names it; a place the program gives
// the maximised child leaves it filling the area.
TEST_F(QtMdiClient, AMaximisedChildLeavesTheProgramsWindowsInView) {
    start();
    ASSERT_EQ(ui->create_frame("TAVO LT", nullptr), 0);
    ASSERT_EQ(ui->set_window_rect(0, {0, 0, 1000, 700}), 0);
    // The frame is the active window, as the user's is: its area then gives a child brought
    // forward the maximised state of the one before it.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "tavo_window_0") QApplication::setActiveWindow(w);
    }
    settle();
    const int graphics = platform::kWindowGraphicsFirst;
    const int sheet = platform::kWindowSpreadsheet;
    ASSERT_EQ(ui->create_window(graphics, "Graphics window 1", nullptr), 0);
    ASSERT_EQ(ui->show_window(graphics, true), 0);
    ASSERT_EQ(ui->set_window_maximised(graphics, true), 0);
    settle();
    const platform::Size area = ui->mdi_client_size();
    const platform::Rect whole{0, 0, area.width, area.height};
    ASSERT_EQ(ui->window_rect(graphics), whole);

    ASSERT_EQ(ui->create_window(sheet, "Slider design", nullptr), 0);
    ASSERT_EQ(ui->set_window_rect(sheet, {700, 500, 1200, 900}), 0);
    ASSERT_EQ(ui->show_window(sheet, true), 0);
    ASSERT_EQ(ui->activate_window(sheet), 0);
    settle();
    EXPECT_FALSE(ui->window_maximised(sheet));
    const platform::Rect r = ui->window_rect(sheet);
    EXPECT_EQ(r.right - r.left, 500);
    EXPECT_EQ(r.bottom - r.top, 400);
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= area.width && r.bottom <= area.height)
        << r.left << "," << r.top << " " << r.right << "," << r.bottom;

    ASSERT_EQ(ui->set_window_rect(graphics, {900, 0, 1380, 360}), 0);
    settle();
    EXPECT_TRUE(ui->window_maximised(graphics));
    EXPECT_EQ(ui->window_rect(graphics), whole);
    // It returns to the place given.
    ASSERT_EQ(ui->set_window_maximised(graphics, false), 0);
    settle();
    const platform::Rect back = ui->window_rect(graphics);
    EXPECT_EQ(back.right - back.left, 480);
    EXPECT_EQ(back.bottom - back.top, 360);
}

// Windows whose places lie beyond the area (kept from a larger frame) come into view beside one
// another where the area has room, with a child maximised or without: pushed to the same edge
// they would lie on one another. A place inside the area, chosen by the user, stays as it is.
TEST_F(QtMdiClient, WindowsPlacedBeyondTheAreaComeIntoViewBesideOneAnother) {
    const auto inside = [](const platform::Rect& r, const platform::Size& area) {
        return r.left >= 0 && r.top >= 0 && r.right <= area.width && r.bottom <= area.height;
    };
    const auto overlap = [](const platform::Rect& a, const platform::Rect& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    for (const bool maximised : {true, false}) {
        SCOPED_TRACE(maximised ? "graphics 1 maximised" : "graphics 1 at its size");
        start();
        ASSERT_NO_FATAL_FAILURE(open_frame(platform::Rect{0, 0, 1280, 1000}));
        const int first = platform::kWindowGraphicsFirst;
        ASSERT_EQ(ui->create_window(first, "Graphics window 1", nullptr), 0);
        ASSERT_EQ(ui->set_window_rect(first, {0, 0, 400, 300}), 0);
        ASSERT_EQ(ui->show_window(first, true), 0);
        if (maximised) {
            ASSERT_EQ(ui->set_window_maximised(first, true), 0);
        }
        settle();
        const platform::Size area = ui->mdi_client_size();
        const int seventh = first + 6;
        const int eighth = first + 7;
        ASSERT_EQ(ui->create_window(seventh, "Graphics window 7", nullptr), 0);
        ASSERT_EQ(ui->create_window(eighth, "Graphics window 8", nullptr), 0);
        // Hidden while the kept places are given, as the program makes its windows.
        ASSERT_EQ(ui->show_window(seventh, false), 0);
        ASSERT_EQ(ui->show_window(eighth, false), 0);
        ASSERT_EQ(ui->set_window_rect(seventh, {1500, 900, 2000, 1300}), 0);
        ASSERT_EQ(ui->set_window_rect(eighth, {1500, 1400, 2000, 1800}), 0);
        ASSERT_EQ(ui->show_window(seventh, true), 0);
        settle();
        ASSERT_EQ(ui->show_window(eighth, true), 0);
        settle();
        const platform::Rect a = ui->window_rect(seventh);
        const platform::Rect b = ui->window_rect(eighth);
        EXPECT_TRUE(inside(a, area)) << a.left << "," << a.top;
        EXPECT_TRUE(inside(b, area)) << b.left << "," << b.top;
        EXPECT_EQ(b.right - b.left, 500);
        EXPECT_EQ(b.bottom - b.top, 400);
        EXPECT_FALSE(overlap(a, b)) << a.left << "," << a.top << " / " << b.left << "," << b.top;
        EXPECT_EQ(ui->window_maximised(first), maximised);
        if (!maximised) {
            EXPECT_FALSE(overlap(ui->window_rect(first), b));
        }

        // Shown again at a place inside the area, over another, it stays there.
        ASSERT_EQ(ui->show_window(eighth, false), 0);
        ASSERT_EQ(ui->set_window_rect(eighth, {a.left + 20, a.top + 20, a.left + 520, a.top + 420}),
                  0);
        ASSERT_EQ(ui->show_window(eighth, true), 0);
        settle();
        EXPECT_EQ(ui->window_rect(eighth).left, a.left + 20);
        EXPECT_EQ(ui->window_rect(eighth).top, a.top + 20);
    }
}

// Windows kept partly beyond the area's sides or top (from a larger frame, or dragged half out)
// come in at the nearest edge where that puts them on no window in sight; where it would put
// them on one, they come up beside the windows in sight instead, at their own size: in from the
// same corner, they would lie on one another.
TEST_F(QtMdiClient, WindowsKeptPartlyBeyondTheAreaComeInOnNoOtherWindow) {
    const auto overlap = [](const platform::Rect& a, const platform::Rect& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    const auto text = [](const platform::Rect& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
               std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
    };
    ASSERT_NO_FATAL_FAILURE(open_frame(platform::Rect{0, 0, 1280, 1000}));
    const int graphics = platform::kWindowGraphicsFirst;
    ASSERT_EQ(ui->create_window(graphics, "Graphics window 1", nullptr), 0);
    ASSERT_EQ(ui->set_window_rect(graphics, {0, 0, 400, 300}), 0);
    ASSERT_EQ(ui->show_window(graphics, true), 0);
    settle();
    const platform::Size area = ui->mdi_client_size();
    const int w = area.width;
    const int h = area.height;
    ASSERT_GT(h, 700);
    struct Case {
        int window;
        platform::Rect kept;
        bool at_edge;  // comes in at the nearest edge, on no other window
        platform::Rect edge;
    };
    const Case cases[] = {
        // Off the right edge, nothing there: in at the edge.
        {platform::kWindowText1, {w - 200, 0, w + 300, 300}, true, {w - 500, 0, w, 300}},
        // Off the top left corner, where graphics window 1 lies: beside the windows in sight.
        {platform::kWindowText2, {-200, -100, 300, 200}, false, {}},
        // Off the bottom right corner, nothing there: in at the corner.
        {platform::kWindowSpreadsheet,
         {w - 300, h - 200, w + 200, h + 200},
         true,
         {w - 500, h - 400, w, h}},
        // Off the same corner, where the sheet now lies.
        {platform::kWindowControl, {w - 100, h - 100, w + 300, h + 100}, false, {}},
        // Off the left edge below graphics window 1, where text window 2 may lie.
        {graphics + 1, {-100, h - 300, 200, h}, false, {}},
    };
    std::vector<platform::Rect> in_sight = {ui->window_rect(graphics)};
    for (const Case& c : cases) {
        SCOPED_TRACE("window " + std::to_string(c.window) + " kept at " + text(c.kept));
        ASSERT_EQ(ui->create_window(c.window, "kept", nullptr), 0);
        ASSERT_EQ(ui->show_window(c.window, false), 0);
        ASSERT_EQ(ui->set_window_rect(c.window, c.kept), 0);
        ASSERT_EQ(ui->show_window(c.window, true), 0);
        settle();
        const platform::Rect r = ui->window_rect(c.window);
        EXPECT_EQ(r.right - r.left, c.kept.right - c.kept.left) << text(r);
        EXPECT_EQ(r.bottom - r.top, c.kept.bottom - c.kept.top) << text(r);
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h) << text(r);
        if (c.at_edge) {
            EXPECT_EQ(r, c.edge) << text(r);
        }
        for (const platform::Rect& other : in_sight) {
            EXPECT_FALSE(overlap(r, other)) << text(r) << " over " << text(other);
        }
        in_sight.push_back(r);
    }
}

// Windows kept from a larger screen come up beside the windows in sight, from the top of the area
// down, one beside another while the area has room: the first right beside graphics window 1,
// not at the area's far corner where the next ones would pile up. The edit window, a window of
// its own, keeps to the frame's window area and off the windows in it. Graphics windows opened
// for the first time, with no place of their own (as the slider design opens 7 and 8), move off
// the windows the area put them over.
TEST_F(QtMdiClient, WindowsKeptBeyondTheScreenComeUpBesideTheWindowsInSight) {
    const auto overlap = [](const platform::Rect& a, const platform::Rect& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    const auto text = [](const platform::Rect& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
               std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
    };
    // The frame fills the screen, as it does without a place of its own.
    ASSERT_NO_FATAL_FAILURE(open_frame());
    const platform::Size area = ui->mdi_client_size();
    // Windows a third of the area's width and height: room for three in a row.
    const int w = area.width / 3;
    const int h = area.height / 3;
    ASSERT_GT(h, 50);
    const int graphics = platform::kWindowGraphicsFirst;
    ASSERT_EQ(ui->create_window(graphics, "Graphics window 1", nullptr), 0);
    ASSERT_EQ(ui->set_window_rect(graphics, {0, 0, w, h}), 0);
    ASSERT_EQ(ui->show_window(graphics, true), 0);
    settle();

    // The program's windows as it makes them (hidden), with the places a larger screen left.
    struct Kept {
        int window;
        platform::Rect place;
    };
    const Kept kept[] = {
        {platform::kWindowText1, {1900, 1100, 1900 + w, 1100 + h}},
        {platform::kWindowText2, {1950, 1150, 1950 + w, 1150 + h}},
        {platform::kWindowSpreadsheet, {2000, 1200, 2000 + w, 1200 + h}},
        {platform::kWindowControl, {2200, 1300, 2200 + w, 1300 + h / 2}},
        {platform::kWindowEdit, {2100, 1000, 2100 + w, 1000 + h}},
    };
    for (const Kept& k : kept) {
        ASSERT_EQ(ui->create_window(k.window, "kept", nullptr), 0);
        ASSERT_EQ(ui->show_window(k.window, false), 0);
        ASSERT_EQ(ui->set_window_rect(k.window, k.place), 0);
    }
    std::vector<platform::Rect> in_sight = {ui->window_rect(graphics)};
    // The window area's place on the screen, for the edit window's.
    const QPoint origin = area_origin();
    for (const Kept& k : kept) {
        SCOPED_TRACE("window " + std::to_string(k.window));
        ASSERT_EQ(ui->show_window(k.window, true), 0);
        settle();
        platform::Rect r = ui->window_rect(k.window);
        if (k.window == platform::kWindowEdit) {
            r = {r.left - origin.x(), r.top - origin.y(), r.right - origin.x(),
                 r.bottom - origin.y()};
        }
        EXPECT_EQ(r.right - r.left, k.place.right - k.place.left) << text(r);
        EXPECT_EQ(r.bottom - r.top, k.place.bottom - k.place.top) << text(r);
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= area.width && r.bottom <= area.height)
            << text(r);
        for (const platform::Rect& other : in_sight) {
            EXPECT_FALSE(overlap(r, other)) << text(r) << " over " << text(other);
        }
        in_sight.push_back(r);
    }
    // The first two beside graphics window 1 at the top, the sheet below it.
    EXPECT_EQ(in_sight[1].left, w);
    EXPECT_EQ(in_sight[1].top, 0);
    EXPECT_EQ(in_sight[2].left, 2 * w);
    EXPECT_EQ(in_sight[2].top, 0);
    EXPECT_EQ(in_sight[3].left, 0);
    EXPECT_EQ(in_sight[3].top, h);

    // Graphics windows 7 and 8 made together and then shown, each at the size asked for its
    // drawing, which gives it no place.
    for (const int n : {graphics + 6, graphics + 7}) {
        ASSERT_EQ(ui->create_window(n, "Graphics", nullptr), 0);
        ASSERT_EQ(ui->show_window(n, false), 0);
        const platform::Rect made = ui->window_rect(n);
        ASSERT_EQ(ui->set_window_rect(n, {made.left, made.top, made.left + w, made.top + h}), 0);
    }
    for (const int n : {platform::kWindowText1, platform::kWindowText2,
                        platform::kWindowSpreadsheet, platform::kWindowEdit}) {
        ASSERT_EQ(ui->show_window(n, false), 0);
    }
    settle();
    in_sight = {ui->window_rect(graphics), ui->window_rect(platform::kWindowControl)};
    for (const int n : {graphics + 6, graphics + 7}) {
        SCOPED_TRACE("graphics window " + std::to_string(n - graphics + 1));
        ASSERT_EQ(ui->show_window(n, true), 0);
        settle();
        const platform::Rect r = ui->window_rect(n);
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= area.width && r.bottom <= area.height)
            << text(r);
        for (const platform::Rect& other : in_sight) {
            EXPECT_FALSE(overlap(r, other)) << text(r) << " over " << text(other);
        }
        in_sight.push_back(r);
    }
}

// The band at the top of a window of the area that holds its title bar and its buttons, with
// its tool strip below them.
QRect title_and_strip(const platform::UiBackend& ui, const QMdiSubWindow* sub) {
    const int window = sub->objectName().mid(std::string("tavo_window_").size()).toInt();
    const int top = sub->widget() != nullptr ? sub->widget()->geometry().top() : 0;
    return QRect(sub->geometry().topLeft(),
                 QSize(sub->width(), top + ui.tool_strip_height(window)));
}

// No window of the area lies on the title bar or tool strip of a window behind it.
void expect_title_bars_in_sight(const platform::UiBackend& ui, const std::string& when) {
    auto* mdi = tavo_test::find_widget<QMdiArea>("tavo_mdi");
    ASSERT_NE(mdi, nullptr);
    const QList<QMdiSubWindow*> order = mdi->subWindowList(QMdiArea::StackingOrder);
    for (qsizetype back = 0; back < order.size(); ++back) {
        if (!order[back]->isVisible()) continue;
        const QRect band = title_and_strip(ui, order[back]);
        for (qsizetype front = back + 1; front < order.size(); ++front) {
            if (!order[front]->isVisible()) continue;
            EXPECT_FALSE(order[front]->geometry().intersects(band))
                << when << ": " << order[front]->windowTitle().toStdString() << " lies on "
                << order[back]->windowTitle().toStdString();
        }
    }
}

// A window the program places lies on no other window's title bar and buttons, nor on its tool
// strip (the graphics windows' tools, the sheet's OK and Cancel), as long as the area has room:
// graphics windows 2 to 8 opened in turn beside graphics window 1 and text window 1 fill the area,
// and those that find no room beside the others come up a step below a title bar and strip, in
// front of the window they lie on. Text window 2 offered a place on graphics window 1's title bar
// comes up off it; a graphics window kept partly beyond the area comes in at its nearest edge,
// and, where that edge puts it on the sheet's strip, clear of it; the sliders keep their title bar
// out from under a window of its own (the edit window), which stands in front of the area.
TEST_F(QtMdiClient, AWindowTheProgramPlacesLiesOnNoTitleBarOrStripWhileTheAreaHasRoom) {
    ASSERT_NO_FATAL_FAILURE(open_frame(platform::Rect{0, 0, 1280, 1000}));
    const platform::Size area = ui->mdi_client_size();
    const int graphics = platform::kWindowGraphicsFirst;
    const auto make = [&](int window, const char* title, int strip) {
        ASSERT_EQ(ui->create_window(window, title, nullptr), 0);
        if (strip > 0) {
            ASSERT_EQ(ui->create_tool_strip(window, strip), 0);
        }
        ASSERT_EQ(ui->show_window(window, false), 0);
    };
    make(graphics, "Graphics window 1", 30);
    ASSERT_EQ(ui->set_window_rect(graphics, {0, 0, 480, 360}), 0);
    ASSERT_EQ(ui->show_window(graphics, true), 0);
    make(platform::kWindowText1, "Text window 1", 0);
    ASSERT_EQ(ui->offer_window_rect(platform::kWindowText1, {5, 360, 669, 645}), 0);
    ASSERT_EQ(ui->show_window(platform::kWindowText1, true), 0);
    settle();
    for (int g = 2; g <= 8; ++g) {
        const std::string title = "Graphics window " + std::to_string(g);
        make(graphics + g - 1, title.c_str(), 30);
        const platform::Rect made = ui->window_rect(graphics + g - 1);
        ASSERT_EQ(ui->set_window_rect(graphics + g - 1,
                                      {made.left, made.top, made.left + 480, made.top + 360}),
                  0);
        ASSERT_EQ(ui->show_window(graphics + g - 1, true), 0);
        settle();
        const platform::Rect r = ui->window_rect(graphics + g - 1);
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= area.width && r.bottom <= area.height)
            << title;
        expect_title_bars_in_sight(*ui, title + " opened");
    }
    for (int g = 2; g <= 8; ++g) ASSERT_EQ(ui->show_window(graphics + g - 1, false), 0);

    // Text window 2 at the place the program keeps for it, on graphics window 1's title bar.
    make(platform::kWindowText2, "Text window 2", 0);
    ASSERT_EQ(ui->offer_window_rect(platform::kWindowText2, {15, 15, 679, 300}), 0);
    ASSERT_EQ(ui->show_window(platform::kWindowText2, true), 0);
    settle();
    expect_title_bars_in_sight(*ui, "text window 2 shown");
    ASSERT_EQ(ui->show_window(platform::kWindowText2, false), 0);

    // The sheet with its strip at the top right; graphics window 2 kept partly beyond the right
    // edge, where the edge puts it on the sheet's strip; graphics window 3 kept beyond the right
    // edge lower down, where nothing lies.
    make(platform::kWindowSpreadsheet, "Surface spreadsheet", 30);
    const int sheet_left = area.width - 664;
    ASSERT_EQ(ui->set_window_rect(platform::kWindowSpreadsheet, {sheet_left, 0, area.width, 200}),
              0);
    ASSERT_EQ(ui->show_window(platform::kWindowSpreadsheet, true), 0);
    settle();
    ASSERT_EQ(ui->offer_window_rect(graphics + 1, {area.width - 300, -40, area.width + 180, 320}),
              0);
    ASSERT_EQ(ui->show_window(graphics + 1, true), 0);
    settle();
    expect_title_bars_in_sight(*ui, "graphics window 2 kept partly beyond");
    ASSERT_EQ(ui->offer_window_rect(graphics + 2, {area.width - 300, area.height - 360,
                                                   area.width + 180, area.height}),
              0);
    ASSERT_EQ(ui->show_window(graphics + 2, true), 0);
    settle();
    EXPECT_EQ(ui->window_rect(graphics + 2),
              (platform::Rect{area.width - 480, area.height - 360, area.width, area.height}));

    // The edit window, a window of its own, stands in front of the area's left half below
    // graphics window 1; the sliders, offered a place under it, keep their title bar in sight.
    const QPoint origin = area_origin();
    make(platform::kWindowEdit, "Edit window", 0);
    ASSERT_EQ(
        ui->set_window_rect(platform::kWindowEdit, {origin.x(), origin.y() + 400, origin.x() + 640,
                                                    origin.y() + area.height}),
        0);
    ASSERT_EQ(ui->show_window(platform::kWindowEdit, true), 0);
    make(platform::kWindowControl, "Sliders", 0);
    ASSERT_EQ(ui->offer_window_rect(platform::kWindowControl, {20, 500, 420, 572}), 0);
    ASSERT_EQ(ui->show_window(platform::kWindowControl, true), 0);
    settle();
    const platform::Rect sliders = ui->window_rect(platform::kWindowControl);
    const platform::Rect edit = ui->window_rect(platform::kWindowEdit);
    const QRect sliders_on_screen(origin + QPoint(sliders.left, sliders.top),
                                  QSize(sliders.right - sliders.left, 30));
    EXPECT_FALSE(sliders_on_screen.intersects(
        QRect(edit.left, edit.top, edit.right - edit.left, edit.bottom - edit.top)))
        << sliders.left << "," << sliders.top;
    expect_title_bars_in_sight(*ui, "the sliders shown");
}

// A window whose place the program chose is placed again by the same rule each time it comes
// back into view: the sheet of the forms and sheets, shown again after graphics window 2 opened
// where it stood, comes up off that window's title bar and tools, and shown again where the edit
// window (a window of its own, in front of the area) now stands, with none of its fields under
// it while the area has room elsewhere.
TEST_F(QtMdiClient, TheSheetShownAgainIsPlacedAgainByTheRule) {
    ASSERT_NO_FATAL_FAILURE(open_frame(platform::Rect{0, 0, 1280, 1000}));
    const int graphics = platform::kWindowGraphicsFirst;
    const int sheet = platform::kWindowSpreadsheet;
    const auto make = [&](int window, const char* title, int strip) {
        ASSERT_EQ(ui->create_window(window, title, nullptr), 0);
        if (strip > 0) {
            ASSERT_EQ(ui->create_tool_strip(window, strip), 0);
        }
        ASSERT_EQ(ui->show_window(window, false), 0);
    };
    make(graphics, "Graphics window 1", 30);
    ASSERT_EQ(ui->set_window_rect(graphics, {0, 0, 480, 360}), 0);
    ASSERT_EQ(ui->show_window(graphics, true), 0);
    make(platform::kWindowText1, "Text window 1", 0);
    ASSERT_EQ(ui->offer_window_rect(platform::kWindowText1, {5, 360, 669, 645}), 0);
    ASSERT_EQ(ui->show_window(platform::kWindowText1, true), 0);
    // The sheet sized for its rows where the area made it, as the program sizes it: a size
    // alone gives it no place, and the rule places it as it first shows.
    make(sheet, "Lens drawing", 30);
    const platform::Rect made = ui->window_rect(sheet);
    ASSERT_EQ(ui->set_window_rect(sheet, {made.left, made.top, made.left + 600, made.top + 260}),
              0);
    ASSERT_EQ(ui->show_window(sheet, true), 0);
    settle();
    expect_title_bars_in_sight(*ui, "the sheet shown first");
    const platform::Rect first = ui->window_rect(sheet);
    ASSERT_EQ(ui->show_window(sheet, false), 0);

    // Graphics window 2 opened where the sheet stood (the area has room there now).
    make(graphics + 1, "Graphics window 2", 30);
    ASSERT_EQ(ui->offer_window_rect(graphics + 1,
                                    {first.left, first.top, first.left + 480, first.top + 360}),
              0);
    ASSERT_EQ(ui->show_window(graphics + 1, true), 0);
    settle();
    ASSERT_EQ(ui->window_rect(graphics + 1).top, first.top);
    ASSERT_EQ(ui->show_window(sheet, true), 0);
    settle();
    expect_title_bars_in_sight(*ui, "the sheet shown again");
    const platform::Rect again = ui->window_rect(sheet);
    ASSERT_EQ(ui->show_window(sheet, false), 0);

    // The edit window in front of the sheet's place.
    const QPoint origin = area_origin();
    make(platform::kWindowEdit, "Edit window", 0);
    const QRect under(origin + QPoint(again.left, again.top + 60), QSize(640, 400));
    ASSERT_EQ(ui->set_window_rect(platform::kWindowEdit, {under.left(), under.top(),
                                                          under.right() + 1, under.bottom() + 1}),
              0);
    ASSERT_EQ(ui->show_window(platform::kWindowEdit, true), 0);
    ASSERT_EQ(ui->show_window(sheet, true), 0);
    settle();
    const platform::Rect r = ui->window_rect(sheet);
    const platform::Rect edit = ui->window_rect(platform::kWindowEdit);
    const QRect sheet_on_screen(origin + QPoint(r.left, r.top),
                                QSize(r.right - r.left, r.bottom - r.top));
    EXPECT_FALSE(sheet_on_screen.intersects(
        QRect(edit.left, edit.top, edit.right - edit.left, edit.bottom - edit.top)))
        << r.left << "," << r.top << " " << r.right - r.left << "x" << r.bottom - r.top;
    expect_title_bars_in_sight(*ui, "the sheet shown beside the edit window");
}

// The form of the sheet comes up on no window's title bar, tool strip or scroll bar, and on no
// window at all while the area has room beside them, however it comes back: shown again at the
// place the program kept for it over text window 1's scroll bars (the title bar clear); back in
// place at a smaller size from a larger form the program had placed over text window 1's lower
// part (the lens drawing after the slider design opened over it); and widened in place to its
// lines where, placed at its narrower size against graphics window 3, it now reaches over it.
TEST_F(QtMdiClient, AFormComingBackLiesOnNoWindowWhileTheAreaHasRoom) {
    ASSERT_NO_FATAL_FAILURE(open_frame(platform::Rect{0, 0, 1280, 1000}));
    const platform::Size area = ui->mdi_client_size();
    const int graphics = platform::kWindowGraphicsFirst;
    const int sheet = platform::kWindowSpreadsheet;
    const auto make = [&](int window, const char* title, int strip, platform::Rect place) {
        ASSERT_EQ(ui->create_window(window, title, nullptr), 0);
        if (strip > 0) {
            ASSERT_EQ(ui->create_tool_strip(window, strip), 0);
        }
        ASSERT_EQ(ui->set_window_rect(window, place), 0);
        ASSERT_EQ(ui->show_window(window, true), 0);
    };
    // The windows of a usual start with graphics windows 2 and 3 open.
    make(graphics, "Graphics window 1", 30, {0, 0, 480, 360});
    make(graphics + 1, "Graphics window 2", 30, {480, 0, 960, 360});
    make(graphics + 2, "Graphics window 3", 30, {800, 360, 1280, 720});
    make(platform::kWindowText1, "Text window 1", 0, {5, 360, 669, 645});
    ASSERT_EQ(ui->create_window(sheet, "Lens drawing", nullptr), 0);
    ASSERT_EQ(ui->create_tool_strip(sheet, 30), 0);
    ASSERT_EQ(ui->show_window(sheet, false), 0);
    settle();
    ASSERT_GE(area.height, 645 + 250);
    auto* mdi_view = mdi->viewport();
    // Every window's title bar and strip, and its scroll bars, in the area's coordinates.
    const auto controls = [&] {
        std::vector<std::pair<std::string, QRect>> found;
        for (QMdiSubWindow* sub : mdi->subWindowList()) {
            if (!sub->isVisible() || sub->objectName() == "tavo_window_3") continue;
            const std::string name = sub->windowTitle().toStdString();
            found.emplace_back(name + "'s title bar", title_and_strip(*ui, sub));
            for (QScrollBar* bar : sub->findChildren<QScrollBar*>()) {
                if (!bar->isVisible()) continue;
                found.emplace_back(name + "'s " + bar->objectName().toStdString(),
                                   QRect(bar->mapTo(mdi_view, QPoint(0, 0)), bar->size()));
            }
        }
        return found;
    };
    const auto rect_of = [&](int window) {
        const platform::Rect r = ui->window_rect(window);
        return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    };
    const auto as_rect = [](const QRect& r) {
        return platform::Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    };
    // The text window's lower right corner, where its scroll bars meet.
    const QRect text = rect_of(platform::kWindowText1);
    enum class Way { shown_again, back_smaller, wider };
    struct Case {
        const char* name;
        Way way;
        QRect before;  // the place the program gave it before
        QSize size;    // its size as it comes back
    };
    const Case cases[] = {
        {"shown again over text window 1's scroll bars", Way::shown_again,
         QRect(text.right() - 300, text.bottom() - 120, 600, 250), QSize(600, 250)},
        {"back smaller from a larger form over text window 1's lower part", Way::back_smaller,
         QRect(60, text.top() + 120, 700, 440), QSize(600, 250)},
        {"widened to its lines against graphics window 3", Way::wider,
         QRect(800 - 592, text.bottom() + 1, 592, 250), QSize(605, 250)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ui->show_window(sheet, false), 0);
        settle();
        switch (c.way) {
            case Way::shown_again:
                ASSERT_EQ(ui->offer_window_rect(sheet, as_rect(c.before)), 0);
                ASSERT_EQ(ui->show_window(sheet, true), 0);
                break;
            case Way::back_smaller:
            case Way::wider:
                // In view at the place the program gave it, then shown at its new size where
                // it stands, as the sheet shows another form.
                ASSERT_EQ(ui->show_window(sheet, true), 0);
                ASSERT_EQ(ui->offer_window_rect(sheet, as_rect(c.before)), 0);
                settle();
                ASSERT_EQ(rect_of(sheet), c.before);
                ASSERT_EQ(ui->set_window_rect(sheet, as_rect(QRect(c.before.topLeft(), c.size))),
                          0);
                ui->shown_anew(sheet);
                break;
        }
        settle();
        const QRect r = rect_of(sheet);
        EXPECT_EQ(r.size(), c.size);
        EXPECT_TRUE(QRect(0, 0, area.width, area.height).contains(r));
        for (const auto& [name, control] : controls()) {
            EXPECT_FALSE(r.intersects(control))
                << "the form at " << r.x() << "," << r.y() << " lies on " << name;
        }
        for (QMdiSubWindow* sub : mdi->subWindowList()) {
            if (!sub->isVisible() || sub->objectName() == "tavo_window_3") continue;
            EXPECT_FALSE(r.intersects(sub->geometry()))
                << "the form at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height()
                << " lies on " << sub->windowTitle().toStdString();
        }
    }
}

// The Choices window, a window of its own that the program first shows near the middle of the
// screen, comes up off the title bar and buttons of a text window lying there, where the screen
// has room beside it.
TEST_F(QtMdiClient, TheChoicesWindowComesUpOffATitleBar) {
    ASSERT_NO_FATAL_FAILURE(open_frame());
    const QPoint origin = area_origin();
    // Text window 1 with its title bar across the middle of the screen, its buttons at its right.
    const QPoint middle = QPoint(screen.width / 2, screen.height / 2) - origin;
    ASSERT_EQ(ui->create_window(platform::kWindowText1, "Text window 1", nullptr), 0);
    ASSERT_EQ(ui->set_window_rect(platform::kWindowText1, {middle.x() - 500, middle.y() - 40,
                                                           middle.x() + 100, middle.y() + 200}),
              0);
    ASSERT_EQ(ui->show_window(platform::kWindowText1, true), 0);
    settle();
    QWidget* list = show_twelve_choices();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    auto* text = tavo_test::find_widget<QMdiSubWindow>("tavo_window_1");
    ASSERT_NE(text, nullptr);
    const int title = text->widget() != nullptr ? text->widget()->geometry().top() : 0;
    const QRect band(text->mapToGlobal(QPoint(0, 0)), QSize(text->width(), title));
    EXPECT_FALSE(list->frameGeometry().intersects(band))
        << list->frameGeometry().x() << "," << list->frameGeometry().y();
    EXPECT_TRUE(
        QRect(QPoint(0, 0), QSize(screen.width, screen.height)).contains(list->frameGeometry()));
}

// A window of its own that finds no place at its size off the title bars and buttons in sight
// (the edit window with text window 1 below graphics window 1 and the slider design's sheet at
// the top right) comes up smaller where the program gave it the size it can still be used at:
// in the room right of text window 1 and below the sheet, as large as that room, no smaller than
// that size. Offered without one it keeps its size.
TEST_F(QtMdiClient, AWindowWithoutRoomAtItsSizeComesUpSmallerOffTheTitleBars) {
    ASSERT_NO_FATAL_FAILURE(open_frame());
    const QPoint origin = area_origin();
    const platform::Size area = ui->mdi_client_size();
    const QRect room = QRect(origin, QSize(area.width, area.height))
                           .intersected(QRect(0, 0, screen.width, screen.height));
    const int graphics = platform::kWindowGraphicsFirst;
    const auto make = [&](int window, const char* title, int strip, platform::Rect r) {
        ASSERT_EQ(ui->create_window(window, title, nullptr), 0);
        if (strip > 0) {
            ASSERT_EQ(ui->create_tool_strip(window, strip), 0);
        }
        ASSERT_EQ(ui->set_window_rect(window, r), 0);
        ASSERT_EQ(ui->show_window(window, true), 0);
        settle();
    };
    const int middle = area.width / 2 + 20;
    const int sheet_bottom = area.height * 2 / 5 + 10;
    make(graphics, "Graphics window 1", 30, {0, 0, area.width * 3 / 8, area.height * 2 / 5});
    make(platform::kWindowText1, "Text window 1", 0,
         {5, area.height * 2 / 5, middle, area.height * 3 / 4});
    make(platform::kWindowSpreadsheet, "Slider design", 30,
         {middle, 0, area.width - 10, sheet_bottom});
    ASSERT_EQ(ui->create_window(platform::kWindowEdit, "Edit window", nullptr), 0);
    ASSERT_EQ(ui->show_window(platform::kWindowEdit, false), 0);
    const QSize size(area.width / 2 + 30, area.height * 3 / 5);
    const platform::Size least{area.width / 2 - 80, area.height / 3};
    const QRect offered(origin + QPoint(40, 100), size);
    const platform::Rect offered_rect{offered.left(), offered.top(), offered.right() + 1,
                                      offered.bottom() + 1};
    const auto rect_of = [&](int window) {
        const platform::Rect r = ui->window_rect(window);
        return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    };
    const auto band_of = [&](const char* name) {
        auto* sub = tavo_test::find_widget<QMdiSubWindow>(name);
        return sub == nullptr ? QRect() : title_and_strip(*ui, sub).translated(origin);
    };

    ASSERT_EQ(ui->offer_window_rect(platform::kWindowEdit, offered_rect, least), 0);
    ASSERT_EQ(ui->show_window(platform::kWindowEdit, true), 0);
    settle();
    const QRect edit = rect_of(platform::kWindowEdit);
    for (const char* name : {"tavo_window_1", "tavo_window_3", "tavo_window_7"}) {
        const QRect band = band_of(name);
        ASSERT_FALSE(band.isEmpty()) << name;
        EXPECT_FALSE(edit.intersects(band))
            << "the edit window " << edit.x() << "," << edit.y() << " " << edit.width() << "x"
            << edit.height() << " lies on the title bar of " << name;
    }
    EXPECT_EQ(edit.left(), origin.x() + middle);
    EXPECT_EQ(edit.top(), origin.y() + sheet_bottom);
    EXPECT_EQ(edit.width(), room.right() + 1 - edit.left());
    EXPECT_EQ(edit.height(), std::min(size.height(), room.bottom() + 1 - edit.top()));
    EXPECT_GE(edit.width(), least.width);
    EXPECT_GE(edit.height(), least.height);

    // Offered again without the size it can be used at, it keeps its own.
    ASSERT_EQ(ui->show_window(platform::kWindowEdit, false), 0);
    ASSERT_EQ(ui->destroy_window(platform::kWindowEdit), 0);
    ASSERT_EQ(ui->create_window(platform::kWindowEdit, "Edit window", nullptr), 0);
    ASSERT_EQ(ui->show_window(platform::kWindowEdit, false), 0);
    ASSERT_EQ(ui->offer_window_rect(platform::kWindowEdit, offered_rect), 0);
    ASSERT_EQ(ui->show_window(platform::kWindowEdit, true), 0);
    settle();
    EXPECT_EQ(rect_of(platform::kWindowEdit).size(), size);
}

// The sheet of the forms and sheets is controls over all of it (cells, buttons, scroll bars):
// the Choices window shown again where the sheet now stands, on its cells but not on its title
// bar, comes up off the whole sheet while the screen has room beside it. And the sheet grown in
// place into a form taller than the sheet it was comes up off text window 1's title bar below it
// once it shows as the form, as a window shown anew; grown where the user put it, it stays.
TEST_F(QtMdiClient, TheChoicesWindowAndAFormGrownInPlaceComeUpOffTheSheetAndTitleBars) {
    ASSERT_NO_FATAL_FAILURE(open_frame());
    const QPoint origin = area_origin();
    const platform::Size area = ui->mdi_client_size();
    const int sheet = platform::kWindowSpreadsheet;
    const auto rect_of = [&](int window) {
        const platform::Rect r = ui->window_rect(window);
        return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    };
    ASSERT_EQ(ui->create_window(platform::kWindowText1, "Text window 1", nullptr), 0);
    ASSERT_EQ(ui->set_window_rect(platform::kWindowText1,
                                  {5, area.height / 2, area.width * 2 / 3, area.height * 3 / 4}),
              0);
    ASSERT_EQ(ui->show_window(platform::kWindowText1, true), 0);
    ASSERT_EQ(ui->create_window(sheet, "Hologram", nullptr), 0);
    ASSERT_EQ(ui->create_tool_strip(sheet, 30), 0);
    ASSERT_EQ(ui->show_window(sheet, false), 0);
    settle();

    QWidget* list = show_twelve_choices();
    ASSERT_NE(list, nullptr);
    const QRect choices = list->frameGeometry().translated(-origin);
    ui->hide_choice_list();
    settle();
    // The sheet's cells over the Choices window's place, its title bar and strip above it.
    const QRect cells(choices.left() - 40, choices.top() - 120, choices.width() + 80,
                      choices.height() + 160);
    ASSERT_GE(cells.top(), 0);
    ASSERT_EQ(ui->set_window_rect(
                  sheet, {cells.left(), cells.top(), cells.right() + 1, cells.bottom() + 1}),
              0);
    ASSERT_EQ(ui->show_window(sheet, true), 0);
    settle();
    ASSERT_EQ(rect_of(sheet), cells);
    ASSERT_EQ(show_twelve_choices(), list);
    ASSERT_TRUE(list->isVisible());
    EXPECT_FALSE(list->frameGeometry().intersects(cells.translated(origin)))
        << list->frameGeometry().x() << "," << list->frameGeometry().y();
    ui->hide_choice_list();

    // The sheet at the top right, offered there; grown downwards in place over text window 1's
    // title bar, then shown as the form.
    auto* text = tavo_test::find_widget<QMdiSubWindow>("tavo_window_1");
    ASSERT_NE(text, nullptr);
    const QRect text_band = title_and_strip(*ui, text);
    const int left = area.width / 2;
    const int right = left + area.width / 3 - 20;
    ASSERT_EQ(ui->offer_window_rect(sheet, {left, 0, right, area.height / 2 - 40}), 0);
    settle();
    ASSERT_FALSE(rect_of(sheet).intersects(text_band));
    const platform::Rect grown{left, 0, right, area.height / 2 + 60};
    for (const bool user_placed : {false, true}) {
        if (user_placed) {
            // The user's place: asked for, where the sheet now stands.
            ASSERT_EQ(ui->set_window_rect(sheet, {left + 1, 0, right + 1, 200}), 0);
            ASSERT_EQ(ui->set_window_rect(sheet, {left, 0, right, 200}), 0);
        }
        ASSERT_EQ(ui->set_window_rect(sheet, grown), 0);
        ui->shown_anew(sheet);
        settle();
        const QRect r = rect_of(sheet);
        if (user_placed) {
            EXPECT_EQ(r.topLeft(), QPoint(left, 0));
        } else {
            EXPECT_FALSE(r.intersects(text_band)) << r.x() << "," << r.y();
            expect_title_bars_in_sight(*ui, "the form grown in place");
        }
    }
}

}  // namespace
