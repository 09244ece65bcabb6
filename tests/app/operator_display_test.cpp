#include "about/w_about.h"
#include "app/equipment_menu.h"
#include "app/w_main_frame.h"
#include "communication/globals.h"
#include "configuration/w_comport.h"
#include "configuration/w_externalsync.h"
#include "deep_chain.h"
#include "equipment/w_addnode.h"
#include "platform/globals.h"
#include "tabulon/globals.h"
#include "test_network.h"
#include "tools/devicesim/device_simulator.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

using tabulon::tap_data;

namespace {

// Waits that end on a condition; the limit only keeps a broken build from hanging.
constexpr int limit_ms = 10000;

// What a person does on the display, through the X server: xdotool moves the pointer, clicks
// and types; what the window shows is read back from the screen. The X server takes each
// program's requests in order, so what follows an action needs no pause: the test waits for
// what the action does instead.
void xdo(const QStringList& arguments) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0) << "xdotool";
}

void click_on(const QWidget* control, QPoint at = {-1, -1}) {
    if (at.x() < 0) at = control->rect().center();
    const QPoint p = control->mapToGlobal(at);
    xdo({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y()), "click", "1"});
}

void keys(const QStringList& names) {
    xdo(QStringList{"key", "--delay", "50"} + names);
}

void type(const QString& text) {
    xdo({"type", "--delay", "50", text});
}

QImage on_screen(const QWidget* w) {
    const QRect at(w->mapToGlobal(QPoint(0, 0)), w->size());
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, at.x(), at.y(), at.width(), at.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Runs the operator's actions once the modal window shows, active, on the display.
void when_shown(pb::window& w, const std::function<void()>& act) {
    QTimer::singleShot(0, &w, [&w, act] {
        if (QTest::qWaitForWindowActive(&w, limit_ms))
            act();
        else
            ADD_FAILURE() << "the window never became active";
        if (!w.is_closed()) w.Close();
    });
}

class OperatorDisplay : public ::testing::Test {
  protected:
    explicit OperatorDisplay(const std::optional<std::string>& data = std::nullopt) : net(data) {}

    void SetUp() override {
        ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
        gestion_base = &db;
        frame = std::make_unique<tapmanager::w_main_frame>();
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    void TearDown() override {
        frame.reset();
        gestion_base = nullptr;
        applicationcurrenttap = tap_data{};
        applicationcurrentitem = 0;
        db.closedatabase();
    }

    std::string stored_name(long g, long t) {
        return net.sql()
            .value("SELECT sys_alias1 FROM system_vmx WHERE sys_group_no = " + std::to_string(g) +
                   " AND sys_tap_no = " + std::to_string(t))
            .value_or("null");
    }

    testing_support::test_network net;
    tabulon::db_adressable db;
    std::unique_ptr<tapmanager::w_main_frame> frame;
};

enum class leaving { tab, click_elsewhere, enter };

struct rename_case {
    const char* name;
    leaving how;
};

void PrintTo(const rename_case& c, std::ostream* os) {
    *os << c.name;
}

class RenamingAWideName : public OperatorDisplay,
                          public ::testing::WithParamInterface<rename_case> {};

// A name wider than the edit, written by another program: the operator shortens it, leaves the
// edit one way or another and confirms; the record holds what the edit showed.
TEST_P(RenamingAWideName, WritesWhatTheEditShows) {
    const auto& c = GetParam();
    const std::string wide = "Distribution amplifier, building C, third floor, east riser 12";
    ASSERT_EQ(wide.size(), 62u);
    net.sql().exec("UPDATE system_vmx SET sys_alias1 = '" + wide +
                   "' WHERE sys_group_no = 30 AND sys_tap_no = 1");
    db.closedatabase();
    ASSERT_EQ(db.opendatabase(), 1);
    frame = std::make_unique<tapmanager::w_main_frame>();
    frame->tv_selectitem(frame->tv_finditem(30, 1));
    ASSERT_EQ(applicationcurrenttap.client_alias, wide);

    w_addnode w(frame.get());
    std::string shown;
    when_shown(w, [&] {
        click_on(w.sle_alias);
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.sle_alias->hasFocus(); }, limit_ms));
        keys({"End", "BackSpace", "BackSpace", "BackSpace"});
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.sle_alias->Text().size() <= 59; }, limit_ms));
        shown = w.sle_alias->Text();
        switch (c.how) {
        case leaving::tab:
            keys({"Tab"});
            EXPECT_TRUE(QTest::qWaitFor([&] { return !w.sle_alias->hasFocus(); }, limit_ms));
            click_on(w.cb_ok);
            break;
        case leaving::click_elsewhere:
            click_on(w.mle_address);
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.mle_address->hasFocus(); }, limit_ms));
            click_on(w.cb_ok);
            break;
        case leaving::enter:
            keys({"Return"});
            break;
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.is_closed(); }, limit_ms));
    });
    pb::OpenWithParm(w, 3);
    EXPECT_EQ(shown, wide.substr(0, 59));
    EXPECT_TRUE(w.is_closed());
    EXPECT_EQ(stored_name(30, 1), shown);
}

INSTANTIATE_TEST_SUITE_P(
    Leaving, RenamingAWideName,
    ::testing::Values(rename_case{"ByTab", leaving::tab},
                      rename_case{"ByClickingElsewhere", leaving::click_elsewhere},
                      rename_case{"ByEnterOnTheDefaultButton", leaving::enter}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A selector input stored ATT by another program, which its type does not offer, renamed on
// the display through Modify Input while FSK mode commands a simulated control unit: the name is
// stored, the status stays, and nothing reaches the equipment.
TEST_F(OperatorDisplay, ARenameSendsNothing) {
    devicesim::DeviceSimulator device({});
    device.start();
    ASSERT_EQ(setenv("VAXEL9_COM1", device.slavePath().c_str(), 1), 0);
    net.sql().exec(
        "UPDATE system_vmx SET sys_status = 'ATT' WHERE sys_group_no = 10 AND sys_tap_no = 2");
    frame.reset();
    db.closedatabase();
    ASSERT_EQ(db.opendatabase(), 1);
    frame = std::make_unique<tapmanager::w_main_frame>();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));

    nrvx_dll nrvx;
    nrvx.filename = testing_support::scratch_dir() + "/rename_lines.ini";
    std::ofstream(nrvx.filename) << "[NRV-7/9]\nCOM_PORT=COM1\nCOM_TIME_OUT=500\n";
    nrvx_dll* const saved_nrvxport = nrvxport;
    const bool saved_fsk_mode = fsk_mode_active;
    nrvxport = &nrvx;
    fsk_mode_active = true;
    EXPECT_TRUE(nrvx.open());

    frame->tv_selectitem(frame->tv_finditem(10, 2));
    ASSERT_EQ(applicationcurrenttap.status, "ATT");
    QTimer::singleShot(0, frame.get(), [] {
        auto* w = dynamic_cast<w_addnode*>(QApplication::activeModalWidget());
        if (!w) {
            ADD_FAILURE() << "no editing window";
            return;
        }
        when_shown(*w, [w] {
            EXPECT_EQ(w->ddlb_status->Text(), "ATT");
            click_on(w->sle_alias);
            EXPECT_TRUE(QTest::qWaitFor([&] { return w->sle_alias->hasFocus(); }, limit_ms));
            keys({"End"});
            type(QStringLiteral(" east"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return w->sle_alias->Text() == "kyv16@10_2 east"; },
                                        limit_ms));
            keys({"Return"});
            EXPECT_TRUE(QTest::qWaitFor([&] { return w->is_closed(); }, limit_ms));
        });
    });
    tapmanager::open_addnode(*frame, 3);
    EXPECT_EQ(stored_name(10, 2), "kyv16@10_2 east");
    EXPECT_EQ(net.sql().value(
                  "SELECT sys_status FROM system_vmx WHERE sys_group_no = 10 AND sys_tap_no = 2"),
              "ATT");

    // One command sent here arrives alone: the window sent none before it.
    tap_data last;
    ASSERT_EQ(db.gettapdata(11, 3, last), 1);
    EXPECT_TRUE(nrvx.set_tap(last));
    EXPECT_TRUE(device.waitForReceived(1, std::chrono::milliseconds(limit_ms)));
    const auto commands = device.commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].grp, 11);
    EXPECT_EQ(commands[0].tap, 3);

    nrvx.close();
    nrvxport = saved_nrvxport;
    fsk_mode_active = saved_fsk_mode;
    unsetenv("VAXEL9_COM1");
}

// A chain of inputs deeper than the items nest, in the main window at its default size.
class DeepChainOnTheDisplay : public OperatorDisplay {
  protected:
    DeepChainOnTheDisplay() : OperatorDisplay(chain_network(40)) {}
};

// Pixels of the area that differ from the colour just right of it, as read from the screen.
int ink_in(const QWidget* w, const QRect& area) {
    const QImage shown = on_screen(w);
    const QPoint paper_at(area.right() + 6, area.center().y());
    if (!shown.rect().contains(area) || !shown.rect().contains(paper_at)) return -1;
    const QRgb paper = shown.pixel(paper_at);
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ink += shown.pixel(x, y) != paper;
    return ink;
}

// Selected at any depth, a name is painted whole inside the view, where a person reads it.
TEST_F(DeepChainOnTheDisplay, DeepNamesReadOnTheScreen) {
    EXPECT_EQ(frame->size(), QSize(800, 600));
    QTreeWidget& view = *frame->tv_treeview;
    for (long depth : {16L, 32L, 40L}) {
        SCOPED_TRACE(depth);
        frame->tv_selectitem(frame->tv_finditem(depth, 1));
        const QModelIndex at = view.currentIndex().siblingAtColumn(0);
        const QString name = at.data().toString();
        EXPECT_EQ(name.endsWith(QStringLiteral("c%1").arg(depth)), true) << name.toStdString();
        const QRect cell = view.visualRect(at);
        const int text = view.fontMetrics().horizontalAdvance(name);
        ASSERT_GE(cell.width(), text + 12) << "the name column's room";
        const QRect area(cell.left(), cell.top(), text + 6, cell.height());
        ASSERT_TRUE(view.viewport()->rect().contains(area))
            << "the name lies out of sight, from " << area.left();
        // The screen shows the name once the view has painted it.
        int ink = 0;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                ink = ink_in(view.viewport(), area);
                return ink > 20;
            },
            limit_ms))
            << "ink " << ink;
    }
}

// How far what the about window shows is from its picture inside a black 1-pixel frame: the
// frame's pixels that are not black and the picture's that differ; -1 for a wrong size.
struct about_misfit {
    int frame = -1;
    int picture = -1;
};

about_misfit about_misfit_of(const QImage& shown, const QImage& picture) {
    about_misfit off;
    if (shown.size() != QSize(473, 473)) return off;
    off.frame = 0;
    off.picture = 0;
    for (int i = 0; i < 473; ++i)
        for (QPoint p : {QPoint(i, 0), QPoint(i, 472), QPoint(0, i), QPoint(472, i)})
            off.frame += qGray(shown.pixel(p)) != 0;
    for (int y = 0; y < 471; ++y)
        for (int x = 0; x < 471; ++x)
            off.picture += shown.pixel(x + 1, y + 1) != picture.pixel(x, y);
    return off;
}

// The about picture inside its 1-pixel frame, as it reaches the screen; a click closes it.
TEST_F(OperatorDisplay, AboutPictureSitsWholeInsideItsFrame) {
    const QImage picture =
        QImage(QStringLiteral(":/pictures/about.bmp")).convertToFormat(QImage::Format_RGB32);
    w_about w(frame.get());
    QImage shown;
    about_misfit off;
    when_shown(w, [&] {
        // The screen shows the window once it has painted there.
        (void)QTest::qWaitFor(
            [&] {
                shown = on_screen(&w);
                off = about_misfit_of(shown, picture);
                return off.frame == 0 && off.picture == 0;
            },
            limit_ms);
        click_on(w.pb_about, {100, 100});
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.is_closed(); }, limit_ms));
    });
    pb::Open(w);
    EXPECT_TRUE(w.is_closed()) << "the click closes the window";
    ASSERT_EQ(shown.size(), QSize(473, 473));
    EXPECT_EQ(off.frame, 0);
    EXPECT_EQ(off.picture, 0);
}

// The port list has the focus when the window opens: Down changes the port.
TEST_F(OperatorDisplay, DownChangesThePortAtOnce) {
    w_comport w(frame.get());
    std::string port;
    when_shown(w, [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.ddlb_comport->hasFocus(); }, limit_ms));
        keys({"Down"});
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.ddlb_comport->Text() != "COM1"; }, limit_ms));
        port = w.ddlb_comport->Text();
    });
    pb::OpenWithParm(w, 1);
    EXPECT_EQ(port, "COM2");
}

// Whether a radio button's text is on the screen, and how many pixels of its first column are
// not the window's colour (a letter cut at the left).
struct edge_text {
    bool inked = false;
    int cut = 0;
};

edge_text edge_text_of(const QRadioButton* rb) {
    const QImage shown = on_screen(rb);
    const int box = rb->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, rb);
    const QRgb paper = shown.pixel(0, 0);
    edge_text text;
    for (int y = 0; y < shown.height(); ++y)
        text.cut += shown.pixel(0, y) != paper;
    for (int x = 1; x < shown.width() - box - 1 && !text.inked; ++x)
        for (int y = 0; y < shown.height() && !text.inked; ++y)
            text.inked = shown.pixel(x, y) != paper;
    return text;
}

// The trigger edges read whole on the screen, and a click on the text chooses the button.
TEST_F(OperatorDisplay, TriggerEdgesReadWhole) {
    w_externalsync w(frame.get());
    when_shown(w, [&] {
        for (QRadioButton* rb : {w.rb_raisingedge, w.rb_fallingedge}) {
            // The text is inked once the window has painted on the screen.
            edge_text text;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    text = edge_text_of(rb);
                    return text.inked;
                },
                limit_ms))
                << rb->text().toStdString();
            EXPECT_EQ(text.cut, 0) << rb->text().toStdString();
        }
        click_on(w.rb_fallingedge, {4, w.rb_fallingedge->height() / 2});
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.rb_fallingedge->isChecked(); }, limit_ms));
    });
    pb::Open(w);
}

} // namespace
