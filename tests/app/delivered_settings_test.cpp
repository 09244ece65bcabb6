#include "gui_fixture.h"

#include "communication/serial_settings.h"
#include "configuration/w_comport.h"
#include "platform/globals.h"

#include <fstream>
#include <ostream>
#include <sstream>

namespace {

std::string delivered_ini() {
    std::ifstream in(TAPMANAGER_SOURCE_DIR "/app/tapmanager.ini");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct settings {
    std::string port, parity;
    pb::long_t stop_bits, code_length, baud_rate, time_out;
    bool operator==(const settings&) const = default;
};

std::ostream& operator<<(std::ostream& os, const settings& s) {
    return os << s.port << ' ' << s.parity << ' ' << s.stop_bits << ' ' << s.code_length << ' '
              << s.baud_rate << ' ' << s.time_out;
}

settings of(const serial_settings& s) {
    return {s.port, s.parity, s.stop_bits, s.code_length, s.baud_rate, s.time_out};
}

struct port_case {
    const char* name;
    int port; // w_comport's parameter
    const char* section;
};

const port_case ports[] = {
    {"selector line", 1, "KYV"},
    {"control unit line", 2, "NRV-7/9"},
    {"configuration port", 3, "ZUN KO"},
};

using DeliveredSettings = gui_fixture;

// What the settings window shows for a port is what its line opens with, and the delivered
// sections change nothing that a line opened with before they were delivered.
TEST_F(DeliveredSettings, WindowShowsWhatEachLineOpens) {
    write_ini(delivered_ini());
    for (const auto& c : ports) {
        SCOPED_TRACE(c.name);
        const settings line = of(serial_settings::read(ini, c.section));
        EXPECT_EQ(line,
                  of(serial_settings::read(folder.filePath("none.ini").toStdString(), c.section)));
        w_comport w;
        settings window{};
        std::vector<std::string> shown;
        when_open(w, [&] {
            window = {w.com_port, w.parity, w.stop_bits, w.code_length, w.baud_rate, w.time_out};
            shown = {w.ddlb_comport->Text(),    w.ddlb_parity->Text(),   w.ddlb_stopbits->Text(),
                     w.ddlb_codelength->Text(), w.ddlb_baudrate->Text(), w.sle_timeout->Text()};
            w.cb_cancel->click();
        });
        pb::OpenWithParm(w, c.port);
        ASSERT_TRUE(action_ran);
        EXPECT_EQ(window, line);
        EXPECT_EQ(shown, (std::vector<std::string>{
                             line.port, line.parity, std::to_string(line.stop_bits),
                             std::to_string(line.code_length), std::to_string(line.baud_rate),
                             std::to_string(line.time_out)}));
    }
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
