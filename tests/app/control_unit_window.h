#pragma once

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
#include <memory>
#include <tuple>

// The main window over the demo network in FSK mode, its control-unit line set to "COM1", where
// the test starts a simulated control unit.
class ControlUnitWindow : public LineFixture {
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
        setTimeOut(500);
        frame = std::make_unique<tapmanager::w_main_frame>();
    }
    void TearDown() override {
        if (nrvx.is_opened()) nrvx.close();
        frame.reset();
        std::tie(gestion_base, nrvxport, fsk_mode_active, serialport_mode_active) = saved_;
        db.closedatabase();
        LineFixture::TearDown();
    }

    // The line's time-out from its next open on.
    void setTimeOut(int ms) const {
        std::ofstream(nrvx.filename) << "[NRV-7/9]\nCOM_PORT=COM1\nCOM_TIME_OUT=" << ms << "\n";
    }

    testing_support::test_network net;
    tabulon::db_adressable db;
    nrvx_dll nrvx;
    std::unique_ptr<tapmanager::w_main_frame> frame;

  private:
    QTemporaryDir dir_;
    std::tuple<tabulon::db_adressable*, nrvx_dll*, bool, bool> saved_;
};
