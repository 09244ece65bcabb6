#include "control_unit_window.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The main window over the demo network in FSK mode, its control-unit line open on a simulated
// control unit behind "COM1".
class SwitchCommand : public ControlUnitWindow {
  protected:
    // The network as another program left it: the program reads it afresh.
    void written_by_another_program(const std::string& sql) {
        net.sql().exec(sql);
        frame.reset();
        db.closedatabase();
        ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
        frame = std::make_unique<tapmanager::w_main_frame>();
    }
    using table = std::vector<std::vector<std::optional<std::string>>>;
    table rows() {
        return net.sql().rows("SELECT * FROM system_vmx ORDER BY sys_group_no, sys_tap_no");
    }
    // The commands the device received from the `from`th on, once one more sent here has
    // arrived after them.
    std::vector<vaxel9::TapCommand> commands_before_a_last_one(devicesim::DeviceSimulator& device,
                                                               std::size_t from) {
        tabulon::tap_data last;
        EXPECT_EQ(db.gettapdata(11, 3, last), 1);
        EXPECT_TRUE(nrvx.set_tap(last));
        EXPECT_TRUE(device.waitForReceived(from + 1, 5s));
        auto commands = device.commands();
        if (commands.size() <= from || commands.back().grp != 11 || commands.back().tap != 3) {
            ADD_FAILURE() << "the last command is not the one sent last";
            return {};
        }
        return {commands.begin() + static_cast<std::ptrdiff_t>(from), commands.end() - 1};
    }
};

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

// Opens the editing window on the selected input, lets the operator act, and presses OK.
void edit_and_ok(tapmanager::w_main_frame& frame, pb::long_t parm,
                 const std::function<void(w_addnode&)>& act) {
    QTimer::singleShot(0, [act] {
        auto* w = dynamic_cast<w_addnode*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        // What the opening posted has run.
        QTimer::singleShot(0, w, [w, act] {
            act(*w);
            QTimer::singleShot(0, w, [w] { w->cb_ok->click(); });
        });
    });
    tapmanager::open_addnode(frame, parm);
}

void choose_on(w_addnode& w) {
    const int on = w.ddlb_status->findText("ON");
    ASSERT_GE(on, 0);
    w.ddlb_status->setCurrentIndex(on);
    emit w.ddlb_status->activated(on);
}

void rename(w_addnode& w, const char* name) {
    w.sle_alias->setText(QString::fromLatin1(name));
    w.sle_alias->setModified(true); // as typing leaves it
    emit w.sle_alias->editingFinished();
}

// A status or control that the input's type does not offer, written by another program, is
// kept by the windows that cannot change it; only a status change sends commands, and only the
// neighbours' and its own.
TEST_F(SwitchCommand, OnlyTheStatusChangeSwitchesAndWhatTheModeCannotChangeIsKept) {
    struct change {
        long g, t;
        std::size_t column; // of system_vmx
        const char* value;
    };
    constexpr std::size_t alias = 6, status = 10;
    struct {
        const char* name;
        const char* sql;
        pb::long_t parm;
        std::function<void(w_addnode&)> act;
        std::vector<std::pair<int, int>> sent; // tap number, state code
        std::vector<change> changes;
    } const cases[] = {
        {"a selector input stored ATT, renamed",
         "UPDATE system_vmx SET sys_status = 'ATT' WHERE sys_group_no = 10 AND sys_tap_no = 2",
         3,
         [](w_addnode& w) {
             EXPECT_EQ(w.ddlb_status->Text(), "ATT");
             rename(w, "Renamed");
         },
         {},
         {{10, 2, alias, "Renamed"}}},
        {"a selector input stored PASSIVE, renamed",
         "UPDATE system_vmx SET sys_alias3 = 'PASSIVE' WHERE sys_group_no = 10 AND sys_tap_no = 2",
         3,
         [](w_addnode& w) {
             EXPECT_EQ(w.ddlb_control->Text(), "PASSIVE");
             rename(w, "Renamed");
         },
         {},
         {{10, 2, alias, "Renamed"}}},
        {"a selector input stored PASSIVE, switched ON",
         "UPDATE system_vmx SET sys_alias3 = 'PASSIVE' WHERE sys_group_no = 10 AND sys_tap_no = 2",
         5,
         [](w_addnode& w) {
             EXPECT_EQ(w.ddlb_control->Text(), "PASSIVE");
             choose_on(w);
         },
         {{1, 0}}, // the neighbour OFF; the passive input itself takes no command
         {{10, 1, status, "OFF"}, {10, 2, status, "ON"}}},
    };
    auto& device = startDevice({});
    ASSERT_TRUE(nrvx.open());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        written_by_another_program(
            "UPDATE system_vmx SET sys_status = CASE WHEN sys_tap_no = 1 THEN 'ON' ELSE 'OFF' "
            "END, sys_alias3 = 'FSK', sys_alias1 = sys_alias2 WHERE sys_group_no = 10");
        written_by_another_program(c.sql);
        table expected = rows();
        for (const auto& ch : c.changes) {
            const auto row = std::find_if(expected.begin(), expected.end(), [&](const auto& r) {
                return r[0] == std::to_string(ch.g) && r[1] == std::to_string(ch.t);
            });
            ASSERT_NE(row, expected.end());
            (*row)[ch.column] = ch.value;
        }
        frame->tv_selectitem(frame->tv_finditem(10, 2));
        ASSERT_EQ(applicationcurrenttap.tap_no, 2);
        const std::size_t from = device.commands().size();
        edit_and_ok(*frame, c.parm, c.act);
        std::vector<std::pair<int, int>> sent;
        for (const auto& command : commands_before_a_last_one(device, from))
            sent.emplace_back(command.tap, command.stt);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(rows(), expected);
    }
}

void type_group(w_addnode& w, const char* group) {
    w.sle_group->setText(QString::fromLatin1(group));
    w.sle_group->setModified(true);
    emit w.sle_group->editingFinished();
}

// A selector's ports that only the tree holds, then an input added over one of them in another
// status: the tree takes the new record, and no command goes out.
TEST_F(SwitchCommand, AnInputAddedOverOneTheTreeHoldsSwitchesNothing) {
    auto& device = startDevice({});
    ASSERT_TRUE(nrvx.open());
    const pb::long_t saved_connection_mode = connection_mode;
    connection_mode = 0;
    frame->tv_selectitem(frame->tv_finditem(3, 1));
    edit_and_ok(*frame, 206, [](w_addnode& w) {
        EXPECT_FALSE(w.cbx_connect->isChecked());
        type_group(w, "12");
    });
    connection_mode = saved_connection_mode;
    const pb::long_t port = frame->tv_finditem(12, 1);
    ASSERT_GE(port, 1);
    frame->tv_selectitem(port);
    ASSERT_EQ(applicationcurrenttap.status, "OFF");
    edit_and_ok(*frame, 201, [](w_addnode& w) {
        type_group(w, "12");
        choose_on(w);
    });
    tabulon::tap_data shown;
    frame->tv_gettapdata(frame->tv_finditem(12, 1), shown);
    EXPECT_EQ(shown.status, "ON");
    EXPECT_EQ(net.sql().value("SELECT sys_status FROM system_vmx WHERE sys_group_no = 12 AND "
                              "sys_tap_no = 1"),
              "ON");
    EXPECT_TRUE(commands_before_a_last_one(device, 0).empty());
}

// With its mode ticked and its line closed, a status change is stored and shown, and the
// operator learns that it was not sent.
TEST_F(SwitchCommand, AChangeThatNoOpenLineTakesIsToldStoredAndNotSent) {
    kyv_dll kyv;
    kyv_dll* const saved_kyvport = kyvport;
    kyvport = &kyv;
    struct {
        const char* name;
        std::function<void()> close_the_line;
        bool serial_mode;
        long g, t, neighbour; // the input switched ON, and the port it switches OFF
        const char* title;
    } const cases[] = {
        {"FSK mode, the line closed from the menu",
         [this] {
             startDevice({});
             ASSERT_TRUE(nrvx.open());
             ASSERT_TRUE(nrvx.close());
         },
         false, 10, 2, 1, "NRV7/9 serial port"},
        {"FSK mode, the line's open failed",
         [this] {
             pointPortAt("COM1", "/nonexistent/tty");
             ASSERT_FALSE(nrvx.open());
         },
         false, 10, 3, 2, "NRV7/9 serial port"},
        {"serial port mode, the KYV line never opened", [] {}, true, 20, 6, 5, "KYV serial port"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fsk_mode_active = !c.serial_mode;
        serialport_mode_active = c.serial_mode;
        c.close_the_line();
        ASSERT_FALSE(nrvx.is_opened());
        net.messages.shown.clear();
        frame->tv_selectitem(frame->tv_finditem(c.g, c.t));
        edit_and_ok(*frame, 5, choose_on);
        std::vector<std::string> boxes;
        for (const auto& box : net.messages.shown)
            boxes.push_back(box.title + ": " + box.text);
        EXPECT_EQ(boxes, std::vector<std::string>{std::string(c.title) +
                                                  ": The status change is stored but not sent:\n"
                                                  "the line is not opened"});
        tabulon::tap_data shown;
        frame->tv_gettapdata(frame->tv_finditem(c.g, c.t), shown);
        EXPECT_EQ(shown.status, "ON");
        auto stored = [&](long t) {
            return net.sql().value("SELECT sys_status FROM system_vmx WHERE sys_group_no = " +
                                   std::to_string(c.g) + " AND sys_tap_no = " + std::to_string(t));
        };
        EXPECT_EQ(stored(c.t), "ON");
        EXPECT_EQ(stored(c.neighbour), "OFF");
    }
    kyvport = saved_kyvport;
}

} // namespace
