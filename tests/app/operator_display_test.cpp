#include "about/w_about.h"
#include "app/w_main_frame.h"
#include "configuration/w_comport.h"
#include "configuration/w_externalsync.h"
#include "equipment/w_addnode.h"
#include "platform/globals.h"
#include "tabulon/globals.h"
#include "test_network.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

using tabulon::tap_data;

namespace {

// What a person does on the display, through the X server: xdotool moves the pointer, clicks
// and types; what the window shows is read back from the screen.
void xdo(const QStringList& arguments) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0) << "xdotool";
    QTest::qWait(150);
}

void click_on(const QWidget* control, QPoint at = {-1, -1}) {
    if (at.x() < 0) at = control->rect().center();
    const QPoint p = control->mapToGlobal(at);
    xdo({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
}

void keys(const QStringList& names) {
    xdo(QStringList{"key", "--delay", "50"} + names);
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
        if (!QTest::qWaitForWindowActive(&w)) ADD_FAILURE() << "the window never became active";
        QTest::qWait(200);
        act();
        QTest::qWait(200);
        if (!w.is_closed()) w.Close();
    });
}

class OperatorDisplay : public ::testing::Test {
  protected:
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
        keys({"End", "BackSpace", "BackSpace", "BackSpace"});
        // A loaded machine may deliver the keys late.
        (void)QTest::qWaitFor([&] { return w.sle_alias->Text().size() <= 59; }, 3000);
        shown = w.sle_alias->Text();
        switch (c.how) {
        case leaving::tab:
            keys({"Tab"});
            (void)QTest::qWaitFor([&] { return !w.sle_alias->hasFocus(); }, 3000);
            click_on(w.cb_ok);
            break;
        case leaving::click_elsewhere:
            click_on(w.mle_address);
            (void)QTest::qWaitFor([&] { return w.mle_address->hasFocus(); }, 3000);
            click_on(w.cb_ok);
            break;
        case leaving::enter:
            keys({"Return"});
            break;
        }
        (void)QTest::qWaitFor([&] { return w.is_closed(); }, 3000);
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

// The about picture inside its 1-pixel frame, as it reaches the screen; a click closes it.
TEST_F(OperatorDisplay, AboutPictureSitsWholeInsideItsFrame) {
    w_about w(frame.get());
    QImage shown;
    when_shown(w, [&] {
        shown = on_screen(&w);
        click_on(w.pb_about, {100, 100});
        (void)QTest::qWaitFor([&] { return w.is_closed(); }, 3000);
    });
    pb::Open(w);
    EXPECT_TRUE(w.is_closed()) << "the click closes the window";
    ASSERT_EQ(shown.size(), QSize(473, 473));
    const QImage picture =
        QImage(QStringLiteral(":/pictures/about.bmp")).convertToFormat(QImage::Format_RGB32);
    int frame_off = 0, picture_off = 0;
    for (int i = 0; i < 473; ++i)
        for (QPoint p : {QPoint(i, 0), QPoint(i, 472), QPoint(0, i), QPoint(472, i)})
            frame_off += qGray(shown.pixel(p)) != 0;
    for (int y = 0; y < 471; ++y)
        for (int x = 0; x < 471; ++x)
            picture_off += shown.pixel(x + 1, y + 1) != picture.pixel(x, y);
    EXPECT_EQ(frame_off, 0);
    EXPECT_EQ(picture_off, 0);
}

// The port list has the focus when the window opens: Down changes the port.
TEST_F(OperatorDisplay, DownChangesThePortAtOnce) {
    w_comport w(frame.get());
    std::string port;
    when_shown(w, [&] {
        keys({"Down"});
        (void)QTest::qWaitFor([&] { return w.ddlb_comport->Text() != "COM1"; }, 3000);
        port = w.ddlb_comport->Text();
    });
    pb::OpenWithParm(w, 1);
    EXPECT_EQ(port, "COM2");
}

// The trigger edges read whole on the screen, and a click on the text chooses the button.
TEST_F(OperatorDisplay, TriggerEdgesReadWhole) {
    w_externalsync w(frame.get());
    when_shown(w, [&] {
        for (QRadioButton* rb : {w.rb_raisingedge, w.rb_fallingedge}) {
            const QImage shown = on_screen(rb);
            const int box =
                rb->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, rb);
            // The first column holds only the window's colour: no letter is cut at the left.
            const QRgb paper = shown.pixel(0, 0);
            int cut = 0;
            for (int y = 0; y < shown.height(); ++y)
                cut += shown.pixel(0, y) != paper;
            EXPECT_EQ(cut, 0) << rb->text().toStdString();
            bool inked_before_box = false;
            for (int x = 1; x < shown.width() - box - 1 && !inked_before_box; ++x)
                for (int y = 0; y < shown.height() && !inked_before_box; ++y)
                    inked_before_box = shown.pixel(x, y) != paper;
            EXPECT_TRUE(inked_before_box) << rb->text().toStdString();
        }
        click_on(w.rb_fallingedge, {4, w.rb_fallingedge->height() / 2});
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.rb_fallingedge->isChecked(); }, 3000));
    });
    pb::Open(w);
}

} // namespace
