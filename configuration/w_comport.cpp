/*
 * Lets the operator set the serial settings of one of three ports and stores them in the INI file.
 * open_event reads the opening number, picks the section and defaults through confmode, and sets
 * each dropdown list from the stored values. Each list's selection handler then keeps its member
 * variable in step with the text shown. The time-out is typed, checked against the 16-bit range,
 * and kept as text when the stored value already lies beyond it. OK refuses a port that another
 * open line holds, writes the six keys to the file captured at opening, and closes with 1 only
 * when every write succeeds.
 */
#include "configuration/w_comport.h"

#include "communication/globals.h"
#include "platform/conversions.h"
#include "platform/globals.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "widgets/window_units.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

namespace {

// Saturates rather than wraps: a stored 70000 becomes 32767 and -70000 becomes -32768.
std::int16_t to_int16(long long value) {
    return static_cast<std::int16_t>(std::clamp<long long>(
        value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

// A whole number (a sign, digits, blanks around) that no 16-bit integer holds.
bool beyond_16_bits(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // A blank or empty text answers false.
    if (first == std::string::npos) return false;
    std::string_view t(text);
    t = t.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    // from_chars takes a leading minus but not a plus, so one plus is dropped first: " +40000 " is
    // read as 40000 and answers true.
    if (t.starts_with('+')) t.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    // Text with anything after the digits, such as "12abc", answers false: it is not a whole
    // number, so the range test does not apply.
    if (t.empty() || end != t.data() + t.size()) return false;
    // A value beyond even long long comes back as out of range rather than stored, and counts too.
    return error == std::errc::result_out_of_range ||
           value < std::numeric_limits<std::int16_t>::min() ||
           value > std::numeric_limits<std::int16_t>::max();
}

// The library takes a port name in any letter case.
bool same_port(const std::string& a, const std::string& b) {
    // An empty held name never matches, so a line that holds no port matches no name; " com1"
    // matches "COM1".
    return !a.empty() && QString::fromStdString(a).trimmed().compare(
                             QString::fromStdString(b).trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

// The window title, INI section, and default port, baud rate and time-out text of one mode.
struct w_comport::port {
    const char* title;
    const char* section;
    const char* com_port;
    const char* baud_rate;
    const char* time_out;
};

using pb::dropdownlist;
using pb::placed;

w_comport::w_comport(QWidget* parent)
    : pb::window({pb::window_type::response, true, false}, parent),
      st_timeout(placed<QLabel>(819, 329, 476, 77, "Time Out (msec.)", this)),
      sle_timeout(placed<pb::singlelineedit>(846, 421, 421, 93, this, "", false)),
      st_5(placed<QLabel>(1646, 41, 261, 77, "Stop Bits", this)),
      st_4(placed<QLabel>(1262, 41, 353, 81, "Word Length", this)),
      st_3(placed<QLabel>(965, 41, 174, 73, "Parity", this)),
      st_2(placed<QLabel>(481, 37, 293, 77, "Baud Rate", this)),
      st_1(placed<QLabel>(51, 37, 266, 77, "Com Port", this)),
      cb_cancel(placed<QPushButton>(1642, 417, 247, 109, "Cancel", this)),
      cb_ok(placed<QPushButton>(1326, 417, 238, 109, "OK", this)),
      ddlb_stopbits(placed<dropdownlist>(1665, 129, 247, 257, this, "Number of stop bits",
                                         std::vector<std::string>{"1", "2"})),
      ddlb_codelength(placed<dropdownlist>(1326, 129, 247, 249, this, "Word Length (bits)",
                                           std::vector<std::string>{"7", "8"})),
      ddlb_parity(placed<dropdownlist>(897, 129, 339, 321, this, "Parity Selection",
                                       std::vector<std::string>{"NONE", "ODD", "EVEN"})),
      ddlb_baudrate(
          placed<dropdownlist>(449, 125, 357, 393, this, "Baud rate selection",
                               std::vector<std::string>{"150", "300", "600", "1200", "2400", "4800",
                                                        "9600", "19200", "38400"})),
      ddlb_comport(placed<dropdownlist>(14, 125, 343, 389, this, "Serial Port Selection",
                                        std::vector<std::string>{"COM1", "COM2", "COM3", "COM4"})) {
    setWindowTitle(QStringLiteral("Serial Port Configuration"));
    pb::place(*this, 1075, 485, 2021, 649);
    set_default_button(cb_ok);
    set_cancel_button(cb_cancel);
    pb::tab_order({ddlb_comport, ddlb_baudrate, ddlb_parity, ddlb_codelength, ddlb_stopbits,
                   sle_timeout, cb_ok, cb_cancel});

    // Choosing an item selects it and stores the list's text in its variable.
    auto choose = [](pb::dropdownlist* list, const std::function<void(const std::string&)>& store) {
        // The variable takes the list's text after the selection, so a value parsed from it, such
        // as the baud rate, follows what is shown.
        list->selectionchanged = [list, store](int index) {
            list->SelectItem(index);
            store(list->Text());
        };
    };
    choose(ddlb_comport, [this](const std::string& text) { com_port = text; });
    choose(ddlb_baudrate, [this](const std::string& text) { baud_rate = pb::Long(text); });
    choose(ddlb_parity, [this](const std::string& text) { parity = text; });
    choose(ddlb_stopbits, [this](const std::string& text) { stop_bits = pb::Integer(text); });
    choose(ddlb_codelength, [this](const std::string& text) { code_length = pb::Integer(text); });
    sle_timeout->modified = [this] { sle_timeout_modified(); };
    connect(cb_ok, &QPushButton::clicked, this, &w_comport::cb_ok_clicked);
    connect(cb_cancel, &QPushButton::clicked, this, &w_comport::cb_cancel_clicked);
}

void w_comport::open_event() {
    // The whole-number part; a number that no long holds is no port either.
    const double parm = std::trunc(message.DoubleParm);
    // Example: 2.9 truncates to 2 and opens the FSK settings; 1e20 lies beyond a long and becomes
    // 0, which the default branch refuses.
    ok_mode = parm >= std::numeric_limits<pb::long_t>::min() &&
                      parm <= std::numeric_limits<pb::long_t>::max()
                  ? static_cast<pb::long_t>(parm)
                  : 0;
    // Kept apart from the global, so OK writes to the file that confmode read from.
    com_inifile = inifile;
    switch (ok_mode) {
    case 1:
        kyvconfmode();
        break;
    case 2:
        fskconfmode();
        break;
    case 3:
        zunkoconfmode();
        break;
    default:
        pb::MessageBox("COM PORT CONFIGURATION", "Opened with wrong parameter");
        // Returns before any list is set from the unset variables.
        Close();
        return;
    }
    selectioninit(*ddlb_comport, com_port);
    selectioninit(*ddlb_baudrate, pb::String(baud_rate));
    selectioninit(*ddlb_parity, parity);
    selectioninit(*ddlb_stopbits, pb::String(pb::long_t{stop_bits}));
    selectioninit(*ddlb_codelength, pb::String(pb::long_t{code_length}));
    sle_timeout_selectioninit();
}

void w_comport::kyvconfmode() {
    confmode({"KYV Serial Port Configuration", "KYV", "COM1", "19200", "100"});
}

void w_comport::fskconfmode() {
    confmode({"NRVx Serial Port Configuration (FSK mode)", "NRV-7/9", "COM2", "9600", "500"});
}

void w_comport::zunkoconfmode() {
    confmode({"Port for Internal KYV Configuration", "ZUN KO", "COM3", "9600", "500"});
}

void w_comport::confmode(const port& p) {
    setWindowTitle(QString::fromUtf8(p.title));
    section = p.section;
    // Each key falls back to its mode's default, or to NONE parity, 1 stop bit and 8 data bits,
    // when the section lacks it.
    com_port = pb::ProfileString(inifile, section, "COM_PORT", p.com_port);
    parity = pb::ProfileString(inifile, section, "COM_PARITY", "NONE");
    stop_bits = to_int16(pb::ProfileInt(inifile, section, "COM_STOP_BIT", 1));
    code_length = to_int16(pb::ProfileInt(inifile, section, "COM_CODE_LENGTH", 8));
    baud_rate = pb::Long(pb::ProfileString(inifile, section, "COM_BAUD_RATE", p.baud_rate));
    const auto stored = pb::ProfileString(inifile, section, "COM_TIME_OUT", p.time_out);
    // A stored "40000" is kept as text and time_out keeps its earlier value; text that is not a
    // whole number, such as "abc", goes through pb::Long instead.
    if (beyond_16_bits(stored))
        time_out_unfit = stored;
    else
        time_out = static_cast<std::int16_t>(pb::Long(stored));
}

void w_comport::selectioninit(pb::dropdownlist& list, const std::string& value) {
    const int index = list.FindItem(value, 0);
    // FindItem answers a 1-based position; a value the list lacks falls to item 1.
    if (index > 0) {
        list.SelectItem(index);
    } else {
        list.SelectItem(1);
        // The posted change runs the handler set in the constructor, so the variable takes item
        // 1's text as well: a stored baud rate of 115200 ends as 150 once the event is processed.
        list.PostSelectionChanged();
    }
}

std::string w_comport::shown_time_out() const {
    // The unfit text wins while it is set, so OK writes an out-of-range stored time-out back
    // unchanged.
    return time_out_unfit ? *time_out_unfit : pb::String(pb::long_t{time_out});
}

pb::long_t w_comport::sle_timeout_selectioninit() {
    // Selecting from 1 to the length covers the whole text, so ReplaceText swaps all of it.
    sle_timeout->SelectText(1, static_cast<int>(sle_timeout->text().size()));
    sle_timeout->ReplaceText(shown_time_out());
    return 1;
}

void w_comport::sle_timeout_modified() {
    const auto text = sle_timeout->Text();
    const pb::long_t value = pb::Long(text);
    // A negative time-out, or one that the 16-bit setting cannot hold, is refused.
    if (value < 0 || beyond_16_bits(text)) {
        sle_timeout->SelectText(1, static_cast<int>(sle_timeout->text().size()));
        sle_timeout->ReplaceText(shown_time_out());
        return;
    }
    time_out = static_cast<std::int16_t>(value);
    time_out_unfit.reset();
}

std::optional<std::string> w_comport::other_line_holding(const std::string& name) const {
    struct line {
        const line_handle* handle;
        pb::long_t set_here; // the window's port number that sets this line
        const char* name;
    };
    // Mode 3 sets neither line, so both are checked; a null handle is a line that is not open and
    // is skipped.
    const line lines[] = {{kyvport, 1, "KYV"}, {nrvxport, 2, "NRV-7/9"}};
    for (const auto& l : lines)
        if (l.handle && l.set_here != ok_mode && same_port(l.handle->held_port(), name))
            return l.name;
    return std::nullopt;
}

void w_comport::cb_ok_clicked() {
    // The library opens a port for one line at a time: this one could not open while another
    // line of the program holds it.
    if (const auto holder = other_line_holding(com_port)) {
        pb::MessageBox("COM PORT CONFIGURATION", com_port + " is held by the " + *holder +
                                                     " line of this program.\nChoose another "
                                                     "port, or close that line first.");
        return;
    }
    // All values go out as text: the numbers through pb::String, the time-out as shown, so an
    // unfit stored text survives.
    const std::pair<const char*, std::string> keys[] = {
        {"COM_PORT", com_port},
        {"COM_PARITY", parity},
        {"COM_STOP_BIT", pb::String(pb::long_t{stop_bits})},
        {"COM_CODE_LENGTH", pb::String(pb::long_t{code_length})},
        {"COM_BAUD_RATE", pb::String(baud_rate)},
        {"COM_TIME_OUT", shown_time_out()},
    };
    bool written = true;
    // The write stands first in the conjunction, so every key is still attempted after one fails;
    // a single failure keeps written false.
    for (const auto& [key, value] : keys)
        written = pb::SetProfileString(com_inifile, section, key, value) == 1 && written;
    // 1 tells the opener that the settings are stored: a refused write must not answer it. The
    // operator may try again or cancel.
    if (!written) {
        pb::MessageBox("COM PORT CONFIGURATION",
                       "The settings could not be written to " + com_inifile);
        return;
    }
    CloseWithReturn(1);
}

void w_comport::cb_cancel_clicked() {
    // Answers -1 and writes nothing.
    CloseWithReturn(-1);
}
