#include "control_unit_window.h"

#include <QMenu>

#include <thread>

namespace {

using namespace std::chrono_literals;

// The operator changes a status, closes and opens the control-unit line from the Lines menu, and
// changes another status, while the control unit answers the first command only after its
// time-out and the second not at all.
class ReopenedLine : public ControlUnitWindow {
  protected:
    void useLinesMenu(QAction* item) const {
        emit frame->m_lines->aboutToShow();
        ASSERT_TRUE(item->isEnabled()) << item->text().toStdString();
        item->trigger();
    }

    // "Change Status" on one input, through the editing window.
    void changeStatus(pb::long_t group, pb::long_t tap, const char* status) {
        frame->tv_selectitem(frame->tv_finditem(group, tap));
        ASSERT_EQ(applicationcurrenttap.tap_no, tap);
        QTimer::singleShot(0, [status] {
            auto* w = dynamic_cast<w_addnode*>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            const int index = w->ddlb_status->findText(status);
            ASSERT_GE(index, 0);
            w->ddlb_status->setCurrentIndex(index);
            emit w->ddlb_status->activated(index);
            QTimer::singleShot(0, w, [w] { w->cb_ok->click(); });
        });
        tapmanager::open_addnode(*frame, 5);
    }
};

TEST_F(ReopenedLine, LateAnswerToTheClosedLineNeverConfirmsTheNextCommand) {
    devicesim::DeviceOptions options;
    options.lateAt = {1};
    options.silentAt = {2};
    auto& device = startDevice(options);
    setTimeOut(200);
    useLinesMenu(frame->m_open_nrvx);
    ASSERT_TRUE(nrvx.is_opened());
    changeStatus(10, 1, "OFF");
    ASSERT_EQ(net.messages.shown.size(), 1u);
    EXPECT_EQ(net.messages.shown[0].text, "The Control Unit found and error:  (-1004)");

    // A wide time-out, so that the late answer surely reaches the line while it waits.
    setTimeOut(2500);
    useLinesMenu(frame->m_close_nrvx);
    useLinesMenu(frame->m_open_nrvx);
    ASSERT_TRUE(nrvx.is_opened());
    std::thread late([&] {
        if (device.waitForReceived(2, 5s)) device.releaseLate(5s);
    });
    changeStatus(10, 2, "ON");
    late.join();

    const auto commands = device.commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1].tap, 2);
    EXPECT_EQ(commands[1].stt, 2);
    ASSERT_EQ(net.messages.shown.size(), 2u);
    EXPECT_EQ(net.messages.shown[1].title, "NRV7/9 serial port");
    EXPECT_EQ(net.messages.shown[1].text, "The Control Unit found and error:  (-1005)");
}

} // namespace
