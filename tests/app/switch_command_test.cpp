#include "app/equipment_menu.h"
#include "app/w_main_frame.h"
#include "communication/globals.h"
#include "equipment/w_addnode.h"
#include "platform/globals.h"
#include "tabulon/globals.h"
#include "test_network.h"
#include "tests/vaxel9/line_fixture.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <fstream>

namespace {

using namespace std::chrono_literals;

// The main window over the demo network in FSK mode, its control-unit line open on a simulated
// control unit behind "COM1".
class SwitchCommand : public LineFixture {
  protected:
    void SetUp() override {
        LineFixture::SetUp();
        ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
        ASSERT_TRUE(dir_.isValid());
        saved_ = {gestion_base, nrvxport, fsk_mode_active, serialport_mode_active};
        gestion_base = &db;
        nrvxport = &nrvx;
        fsk_mode_active = true;
        serialport_mode_active = false;
        nrvx.filename = dir_.filePath("lines.ini").toStdString();
        std::ofstream(nrvx.filename) << "[NRV-7/9]\nCOM_PORT=COM1\nCOM_TIME_OUT=500\n";
        frame = std::make_unique<tapmanager::w_main_frame>();
    }
    void TearDown() override {
        if (nrvx.is_opened()) nrvx.close();
        frame.reset();
        std::tie(gestion_base, nrvxport, fsk_mode_active, serialport_mode_active) = saved_;
        db.closedatabase();
        LineFixture::TearDown();
    }

    testing_support::test_network net;
    tabulon::db_adressable db;
    nrvx_dll nrvx;
    std::unique_ptr<tapmanager::w_main_frame> frame;

  private:
    QTemporaryDir dir_;
    std::tuple<tabulon::db_adressable*, nrvx_dll*, bool, bool> saved_;
};

TEST_F(SwitchCommand, ChangeStatusSendsTheNeighboursOffBeforeTheInputOn) {
    auto& device = startDevice({});
    ASSERT_TRUE(nrvx.open());
    frame->tv_selectitem(frame->tv_finditem(10, 2));
    ASSERT_EQ(applicationcurrenttap.tap_no, 2);
    QTimer::singleShot(0, [] {
        auto* w = dynamic_cast<w_addnode*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        const int on = w->ddlb_status->findText("ON");
        ASSERT_GE(on, 0);
        w->ddlb_status->setCurrentIndex(on);
        emit w->ddlb_status->activated(on);
        QTimer::singleShot(0, w, [w] { w->cb_ok->click(); });
    });
    tapmanager::open_addnode(*frame, 5);
    ASSERT_TRUE(device.waitForReceived(2, 5s));
    EXPECT_EQ(device.received(), (std::vector<Bytes>{bytesOf("A5 01 08 00 0A 00 01 00 01 46"),
                                                     bytesOf("A5 02 08 00 0A 00 02 02 01 42")}));
    EXPECT_TRUE(frame->switched.empty());
}

TEST_F(SwitchCommand, CancelSendsNothing) {
    auto& device = startDevice({});
    ASSERT_TRUE(nrvx.open());
    frame->tv_selectitem(frame->tv_finditem(10, 2));
    QTimer::singleShot(0, [] {
        auto* w = dynamic_cast<w_addnode*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        w->cb_cancel->click();
    });
    tapmanager::open_addnode(*frame, 5);
    EXPECT_FALSE(device.waitForReceived(1, 300ms));
}

} // namespace
