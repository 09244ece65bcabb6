/*
 * Shows a test point selector's internal settings and sends them to the device over a serial line.
 * open_event loads the stored members into the controls and creates a fresh port. The lists and
 * edits write back into those members as they change, and the group and time-out are clamped on
 * the way. OK builds the register image from the members and sends debutdecriture, one ecrit per
 * register write, then findecriture. Any negative step goes through transmission_failed, and
 * close_event closes and releases the port.
 */
#include "equipment/w_config_kyv.h"

#include "communication/hexstringof.h"
#include "configuration/w_comport.h"
#include "equipment/labels.h"
#include "platform/conversions.h"
#include "platform/globals.h"
#include "platform/messagebox.h"
#include "platform/runtime_error.h"
#include "widgets/pointer.h"
#include "widgets/window_units.h"

#include <cmath>

using pb::dropdownlist;
using pb::placed;
using pb::singlelineedit;

namespace {

// Group numbers outside 1..16383 are pulled to the nearest bound by sle_group_modified.
constexpr pb::long_t group_min = 1;
constexpr pb::long_t group_max = 16383;
// The time-out bounds; sle_timeout_modified also rounds an in-range value down to a multiple of 5.
constexpr pb::long_t time_out_min = 5;
constexpr pb::long_t time_out_max = 1275;

// One register write as the debug log lists it: header, a line feed, then the data bytes.
std::string log_entry(const register_write& write, std::size_t logged) {
    // The header is register_slave, the write's address and its full data count, even when logged
    // is smaller and fewer data bytes are appended.
    std::string entry = hexstringof(register_slave) + hexstringof(write.adr) +
                        hexstringof(static_cast<pb::long_t>(write.data.size())) + "\n";
    for (std::size_t i = 0; i < logged; ++i)
        entry += hexstringof(write.data[i]);
    return entry;
}

dropdownlist* list(pb::long_t x, pb::long_t y, pb::long_t width, pb::long_t height, QWidget* parent,
                   const std::vector<std::string>& items) {
    return placed<dropdownlist>(x, y, width, height, parent, "", items);
}

} // namespace

w_config_kyv::w_config_kyv(QWidget* parent)
    : pb::window({pb::window_type::response, true, true}, parent),
      cb_serialport(placed<QPushButton>(279, 545, 700, 109, "Configure the Serial Port", this)),
      cb_cancel(placed<QPushButton>(1550, 545, 247, 109, "Cancel", this)),
      cb_ok(placed<QPushButton>(1230, 549, 247, 109, "OK", this)),
      ddlb_taps(list(307, 285, 293, 493, this, {"16", "32", "48", "64"})),
      st_taps(label(74, 285, 220, 77, "# Taps", this)),
      st_timeout(label(622, 289, 855, 85, "Default Mode Recovery time-out", this)),
      sle_timeout(placed<singlelineedit>(1486, 289, 311, 93, this, "", false)),
      st_tier(label(151, 409, 142, 77, "Tier", this)),
      st_group(label(1075, 421, 403, 77, "Group Number", this)),
      st_baudrate(label(28, 161, 471, 77, "Communication", this)),
      st_operationmode(label(55, 37, 444, 77, "Control Mode", this)),
      sle_group(placed<singlelineedit>(1491, 421, 311, 93, this, "", false)),
      ddlb_tier(list(307, 409, 293, 377, this, {"A", "B"})),
      ddlb_baudrate(list(513, 161, 1285, 393, this,
                         {"9600 baud, 8 bits, 1 start/stop, no parity",
                          "19200 baud, 8 bits, 1 start/stop, no parity",
                          "38400 baud, 8 bits, 1 start/stop, no parity"})),
      ddlb_operationmode(list(513, 37, 874, 445, this,
                              {"Manual Only", "RS-232 Control & Manual", "FSK Control & Manual"})) {
    setWindowTitle(QStringLiteral("TEST POINT SELECTOR: internal configuration"));
    pb::place(*this, 1075, 485, 1870, 797);
    set_default_button(cb_ok);
    // The tier shows but takes no choice: disabled, on the window's grey, out of the Tab order.
    ddlb_tier->setEnabled(false);
    QPalette grey = ddlb_tier->palette();
    grey.setColor(QPalette::Base, palette().color(QPalette::Button));
    ddlb_tier->setPalette(grey);
    ddlb_tier->setFocusPolicy(Qt::NoFocus);
    cb_serialport->setFocusPolicy(Qt::NoFocus);
    pb::tab_order(
        {ddlb_operationmode, ddlb_baudrate, ddlb_taps, sle_timeout, sle_group, cb_ok, cb_cancel});

    // Each list stores its raw selected index, which open_event selects again on the next opening
    // and OK passes unchanged to configuration_image.
    ddlb_taps->selectionchanged = [this](int index) { nbr_kyv = index; };
    ddlb_tier->selectionchanged = [this](int index) { tier = index; };
    ddlb_baudrate->selectionchanged = [this](int index) { baud_rate = index; };
    ddlb_operationmode->selectionchanged = [this](int index) { fonction_type = index; };
    sle_group->modified = [this] { sle_group_modified(); };
    sle_timeout->modified = [this] { sle_timeout_modified(); };
    // Every button click runs through pb::run_event under the name "clicked".
    const auto clicked = [this](QPushButton* button, void (w_config_kyv::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] {
            pb::run_event("clicked", [this, handler] { (this->*handler)(); });
        });
    };
    clicked(cb_serialport, &w_config_kyv::cb_serialport_clicked);
    clicked(cb_ok, &w_config_kyv::cb_ok_clicked);
    clicked(cb_cancel, &w_config_kyv::cb_cancel_clicked);
}

void w_config_kyv::open_event() {
    ddlb_baudrate->SelectItem(baud_rate);
    ddlb_operationmode->SelectItem(fonction_type);
    ddlb_taps->SelectItem(nbr_kyv);
    ddlb_tier->SelectItem(tier);
    sle_group->setText(QString::fromStdString(pb::String(group_no)));
    sle_timeout->setText(QString::fromStdString(pb::String(time_out)));
    // debug_active can only turn debug on here; otherwise debug keeps its value, and the new port
    // copies it.
    if (debug_active) debug = true;
    // A fresh port is made on each opening; close_event closes it if it is open and then releases
    // it.
    rs232port = std::make_unique<rs232_dll>();
    rs232port->debug = debug;
}

void w_config_kyv::close_event() {
    pb::run_event("close", [this] {
        if (pb::deref(rs232port.get(), "rs232port").is_opened()) rs232port->close();
        rs232port.reset();
    });
}

void w_config_kyv::sle_group_modified() {
    const pb::long_t v = pb::Long(sle_group->Text());
    // An entry equal to the stored value returns at once. Otherwise it is clamped and the edit
    // shows the result, so 20000 becomes 16383 and 0 becomes 1.
    if (v == group_no) return;
    group_no = v < group_min ? group_min : v > group_max ? group_max : v;
    sle_group->setText(QString::fromStdString(pb::String(group_no)));
}

void w_config_kyv::sle_timeout_modified() {
    const pb::long_t v = pb::Long(sle_timeout->Text());
    if (v == time_out) return;
    // Worked values: 3 gives 5, 12 gives 10, 1000 stays 1000, and 2000 gives 1275.
    time_out = v < time_out_min ? time_out_min : v > time_out_max ? time_out_max : v / 5 * 5;
    sle_timeout->setText(QString::fromStdString(pb::String(time_out)));
}

void w_config_kyv::cb_serialport_clicked() {
    w_comport port(this);
    pb::OpenWithParm(port, 3);
    // A truncated result of zero or less from the port window ends the click without touching the
    // line.
    if (std::trunc(::message.DoubleParm) <= 0) return;
    pb::SetPointer(pb::pointer::HourGlass);
    rs232_dll& line = pb::deref(rs232port.get(), "rs232port");
    // An open line is closed first so that open() starts anew, and it is closed again after the
    // exchange.
    if (line.is_opened()) line.close();
    if (line.open()) {
        if (findecriture() <= 0) message("Communication error\nPlease, check the cable");
        line.close();
    } else {
        message("Cannot open the configuration port");
    }
    pb::SetPointer(pb::pointer::Arrow);
}

// A refused step stops the sequence: the selector is reset and the line closed.
bool w_config_kyv::transmission_failed(pb::long_t erreur) {
    // Any result of zero or more counts as success.
    if (erreur >= 0) return false;
    message("Transmission Error");
    reset();
    rs232port->close();
    return true;
}

void w_config_kyv::cb_ok_clicked() {
    rs232_dll& line = pb::deref(rs232port.get(), "rs232port");
    // An already open line is reused; otherwise it is opened here.
    if (!line.is_opened() && !line.open()) {
        message("Cannot open the configuration port");
        return;
    }
    const auto image =
        configuration_image(group_no, fonction_type, baud_rate, time_out, nbr_kyv, tier);
    std::string transmission;
    if (transmission_failed(debutdecriture())) return;
    // str is reused for every write with 1-based indices. Each write overwrites its own first
    // bytes, and ecrit receives that write's own count.
    pb::array<char> str;
    for (std::size_t w = 0; w < image.size(); ++w) {
        const register_write& write = image[w];
        if (debug) {
            // The first write lists three of its four data bytes: the constant 0x00 is left out.
            transmission += log_entry(write, w == 0 ? 3 : write.data.size());
            // Entries are separated by a blank line, with none after the last.
            if (w + 1 < image.size()) transmission += "\n\n";
        }
        for (std::size_t i = 0; i < write.data.size(); ++i)
            str.set(static_cast<pb::long_t>(i + 1),
                    static_cast<char>(static_cast<unsigned char>(write.data[i])));
        if (transmission_failed(
                ecrit(register_slave, write.adr, str, static_cast<pb::long_t>(write.data.size()))))
            return;
    }
    // The line is closed here only on success; every failure closes it in transmission_failed.
    if (transmission_failed(findecriture())) return;
    if (debug) pb::MessageBox("CONFIG_KYV", "MESSAGE:  \n" + transmission);
    line.close();
    Close();
}

void w_config_kyv::cb_cancel_clicked() {
    Close();
}

// Every message carries the window's title as its caption.
void w_config_kyv::message(const std::string& text) const {
    pb::MessageBox(windowTitle().toStdString(), text);
}
