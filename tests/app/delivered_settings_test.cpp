/*
 * Checks the INI file kept with the application's sources against the serial lines and the port
 * settings window. delivered_ini reads that file, and the fixture's write_ini writes it out as the
 * test's INI. settings and of flatten a serial_settings into fields that compare and print as one
 * value. ports pairs each w_comport parameter with the INI section its line reads. One test
 * compares each section with what the window holds and shows; the other opens all three lines at
 * once on pseudo-terminals and expects no message box.
 */
#include "gui_fixture.h"

#include "communication/kyv_dll.h"
#include "communication/nrvx_dll.h"
#include "communication/rs232_dll.h"
#include "communication/serial_settings.h"
#include "configuration/w_comport.h"
#include "platform/globals.h"
#include "tools/devicesim/pty.h"

#include <cstdlib>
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

// The defaulted operator== compares every field, so EXPECT_EQ can compare whole settings, and
// operator<< prints them when it fails.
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
// sections change nothing but the port that a line opened with before they were delivered.
TEST_F(DeliveredSettings, WindowShowsWhatEachLineOpens) {
    write_ini(delivered_ini());
    for (const auto& c : ports) {
        SCOPED_TRACE(c.name);
        const settings line = of(serial_settings::read(ini, c.section));
        // Reads the same section from a file the test never writes, which gives what the line
        // opened with before the sections were delivered. Copying the port over then requires
        // every other field to be equal.
        settings before =
            of(serial_settings::read(folder.filePath("none.ini").toStdString(), c.section));
        before.port = line.port;
        EXPECT_EQ(line, before);
        w_comport w;
        settings window{};
        std::vector<std::string> shown;
        // The action runs while the window is open. It records both the window's members and its
        // controls' texts before Cancel closes it.
        when_open(w, [&] {
            window = {w.com_port, w.parity, w.stop_bits, w.code_length, w.baud_rate, w.time_out};
            shown = {w.ddlb_comport->Text(),    w.ddlb_parity->Text(),   w.ddlb_stopbits->Text(),
                     w.ddlb_codelength->Text(), w.ddlb_baudrate->Text(), w.sle_timeout->Text()};
            w.cb_cancel->click();
        });
        pb::OpenWithParm(w, c.port);
        // Without this, window and shown would still be empty, and the comparisons below would
        // prove nothing.
        ASSERT_TRUE(action_ran);
        EXPECT_EQ(window, line);
        // Numbers are compared as decimal text, so a baud rate of 19200 must be shown as "19200".
        EXPECT_EQ(shown, (std::vector<std::string>{
                             line.port, line.parity, std::to_string(line.stop_bits),
                             std::to_string(line.code_length), std::to_string(line.baud_rate),
                             std::to_string(line.time_out)}));
    }
    // Checked once, after all three ports, so no port may raise a box.
    EXPECT_TRUE(boxes.shown.empty());
}

// The three lines can be open at once: each on a port of its own, here each a pseudo-terminal.
TEST_F(DeliveredSettings, AllThreeLinesOpenAtOnce) {
    write_ini(delivered_ini());
    // One pseudo-terminal for each of VAXEL9_COM1 to VAXEL9_COM4. The final 1 given to setenv
    // replaces any value already set.
    devicesim::Pty ptys[4];
    for (int i = 0; i < 4; ++i)
        setenv(("VAXEL9_COM" + std::to_string(i + 1)).c_str(), ptys[i].slavePath().c_str(), 1);
    kyv_dll kyv;
    nrvx_dll nrvx;
    rs232_dll zunko;
    kyv.filename = ini;
    nrvx.filename = ini;
    EXPECT_TRUE(kyv.open());
    EXPECT_TRUE(nrvx.open());
    EXPECT_TRUE(zunko.open());
    // Only lines that opened are closed, so a failed open is not closed again. The variables are
    // unset only afterwards.
    for (line_handle* line : {static_cast<line_handle*>(&kyv), static_cast<line_handle*>(&nrvx),
                              static_cast<line_handle*>(&zunko)})
        if (line->is_opened()) line->close();
    for (int i = 0; i < 4; ++i)
        unsetenv(("VAXEL9_COM" + std::to_string(i + 1)).c_str());
    // gtest streams the message only when the expectation fails, so front() is read only when
    // shown is not empty.
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
}

} // namespace
