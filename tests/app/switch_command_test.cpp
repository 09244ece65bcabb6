#include "control_unit_window.h"

namespace {

using namespace std::chrono_literals;

class SwitchCommand : public ControlUnitWindow {};

TEST_F(SwitchCommand, ChangeStatusSendsTheNeighboursOffBeforeTheInputOn) {
    startSequenceAtOne();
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
