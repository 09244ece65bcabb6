/*
 * Tests what the port settings window, opened from the main window's Settings menu, does to a line
 * that is open or closed. LineSettings swaps the globals gestion_base, nrvxport, kyvport and
 * inifile for its own and appends KYV and NRV-7/9 sections naming COM1 and COM2. It points COM1 to
 * COM3 at pseudo-terminals before the main window is built, and TearDown restores all of this.
 * set_port triggers a menu item and acts in the modal window from a zero-delay timer, and is_free
 * probes a port by opening it through the serial library. OpenLine runs each test on both lines.
 */
#include "app/w_main_frame.h"
#include "communication/globals.h"
#include "configuration/w_comport.h"
#include "platform/globals.h"
#include "tabulon/globals.h"
#include "test_network.h"
#include "tests/vaxel9/line_fixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <fstream>
#include <functional>
#include <ostream>

namespace {

// The main window over the demo network, its two command lines reading the application's INI
// file, "COM1" to "COM3" on pseudo-terminals of their own.
class LineSettings : public LineFixture {
  protected:
    // The frame is built last, once the database, globals, INI sections and ports it may read are
    // in place.
    void SetUp() override {
        LineFixture::SetUp();
        ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
        // Saved so that TearDown can put back the program's own globals for later tests.
        saved_ = {gestion_base, nrvxport, kyvport, inifile};
        gestion_base = &db;
        nrvxport = &nrvx;
        kyvport = &kyv;
        inifile = net.ini_path();
        // Append mode keeps the network's INI content. The added sections make the selector line
        // open on COM1 and the other line on COM2, matching line_case::was.
        std::ofstream(inifile, std::ios::app) << "[KYV]\nCOM_PORT=COM1\n[NRV-7/9]\nCOM_PORT=COM2\n";
        nrvx.filename = inifile;
        kyv.filename = inifile;
        for (int i = 0; i < 3; ++i)
            pointPortAt("COM" + std::to_string(i + 1), ptys[i].slavePath());
        frame = std::make_unique<tapmanager::w_main_frame>();
    }
    // Lines are closed before the frame goes and before nrvxport and kyvport are restored, while
    // those globals still point at them.
    void TearDown() override {
        if (nrvx.is_opened()) nrvx.close();
        if (kyv.is_opened()) kyv.close();
        frame.reset();
        std::tie(gestion_base, nrvxport, kyvport, inifile) = saved_;
        db.closedatabase();
        LineFixture::TearDown();
    }

    // Opens the settings window from its menu item and lets the operator act in it.
    void set_port(const char* item, const std::function<void(w_comport&)>& operator_acts) {
        QAction* settings = nullptr;
        for (QAction* a : frame->m_settings->actions())
            if (a->text() == QString::fromLatin1(item)) settings = a;
        ASSERT_NE(settings, nullptr);
        bool acted = false;
        // A zero-delay single shot runs once the event loop turns again, that is, after trigger
        // has opened the modal window. The lambda presses Cancel if the operator's act left the
        // window open, so trigger can return. ASSERT_NE inside the lambda leaves only the lambda,
        // and acted then stays false.
        QTimer::singleShot(0, [&] {
            auto* w = dynamic_cast<w_comport*>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            acted = true;
            operator_acts(*w);
            if (!w->is_closed()) w->cb_cancel->click();
        });
        settings->trigger();
        EXPECT_TRUE(acted);
    }

    // Whether another program could open the port now.
    bool is_free(const char* port) {
        // A positive handle means the port could be opened. It is closed at once, so the probe
        // holds nothing afterwards.
        const int32_t handle = lib.vaxel9Open2(port, "NONE", 1, 8, 19200, 100, 1);
        if (handle > 0) lib.vaxel9Close(handle);
        return handle > 0;
    }

  public:
    testing_support::test_network net;
    tabulon::db_adressable db;
    nrvx_dll nrvx;
    kyv_dll kyv;
    devicesim::Pty ptys[3];
    std::unique_ptr<tapmanager::w_main_frame> frame;

  private:
    // The four globals as they were before SetUp, restored in TearDown by std::tie.
    std::tuple<tabulon::db_adressable*, nrvx_dll*, kyv_dll*, std::string> saved_;
};

struct line_case {
    const char* name;
    const char* item; // the Settings menu's item
    // A function rather than a pointer, because the lines live in the fixture, which exists only
    // once each test instance is made.
    line_handle* (*line)(LineSettings&);
    const char* was; // the port it opens on
};

void PrintTo(const line_case& c, std::ostream* os) {
    *os << c.name;
}

class OpenLine : public LineSettings, public ::testing::WithParamInterface<line_case> {
  protected:
    line_handle& line() { return *GetParam().line(*this); }
};

// The operator picks "COM3" in the port list.
void pick_com3(w_comport& w) {
    // The item is selected, and activated is emitted as well, so the window's handling of an
    // operator's pick runs too.
    w.ddlb_comport->SelectItem(3);
    emit w.ddlb_comport->activated(2);
}

// OK with a new port: the open line lets the old port go and holds the new one.
TEST_P(OpenLine, OkReopensTheLineWithTheNewSettings) {
    ASSERT_TRUE(line().open());
    set_port(GetParam().item, [](w_comport& w) {
        pick_com3(w);
        w.cb_ok->click();
    });
    // After OK, the line is still open, now holding COM3. Its old port is free for another
    // program, and COM3 is not.
    EXPECT_TRUE(line().is_opened());
    EXPECT_EQ(line().held_port(), "COM3");
    EXPECT_TRUE(is_free(GetParam().was));
    EXPECT_FALSE(is_free("COM3"));
}

TEST_P(OpenLine, CancelKeepsTheLineAsItIs) {
    ASSERT_TRUE(line().open());
    set_port(GetParam().item, [](w_comport& w) {
        pick_com3(w);
        w.cb_cancel->click();
    });
    // After Cancel, nothing changes: the old port is still held and COM3 stays free.
    EXPECT_EQ(line().held_port(), GetParam().was);
    EXPECT_FALSE(is_free(GetParam().was));
    EXPECT_TRUE(is_free("COM3"));
}

TEST_P(OpenLine, OkLeavesAClosedLineClosed) {
    // OK with no change of port must not open a line that was closed, and its port stays free.
    set_port(GetParam().item, [](w_comport& w) { w.cb_ok->click(); });
    EXPECT_FALSE(line().is_opened());
    EXPECT_TRUE(is_free(GetParam().was));
}

// The lambda names each instance after line_case::name, for example
// OpenLine/Lines.OkReopensTheLineWithTheNewSettings/SelectorLine.
INSTANTIATE_TEST_SUITE_P(
    Lines, OpenLine,
    ::testing::Values(line_case{"SelectorLine", "KYV Serial Port...",
                                [](LineSettings& fixture) -> line_handle* { return &fixture.kyv; },
                                "COM1"},
                      line_case{"FskLine", "NRV-7/9 Serial Port...",
                                [](LineSettings& fixture) -> line_handle* { return &fixture.nrvx; },
                                "COM2"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
