#include "gui_fixture.h"

#include "communication/globals.h"
#include "configuration/w_comport.h"
#include "platform/profile.h"
#include "tools/devicesim/pty.h"

#include <cstdlib>
#include <ostream>

namespace {

// The main program's two command lines from the window's INI file, "COM1" and "COM2" on
// pseudo-terminals of their own.
class HeldPort : public gui_fixture {
  protected:
    void SetUp() override {
        gui_fixture::SetUp();
        setenv("VAXEL9_COM1", com1.slavePath().c_str(), 1);
        setenv("VAXEL9_COM2", com2.slavePath().c_str(), 1);
        write_ini("[KYV]\nCOM_PORT=COM1\n[NRV-7/9]\nCOM_PORT=COM2\n[ZUN KO]\nCOM_PORT=COM3\n");
        kyv.filename = ini;
        nrvx.filename = ini;
        kyvport = &kyv;
        nrvxport = &nrvx;
    }
    void TearDown() override {
        if (kyv.is_opened()) kyv.close();
        if (nrvx.is_opened()) nrvx.close();
        kyvport = nullptr;
        nrvxport = nullptr;
        unsetenv("VAXEL9_COM1");
        unsetenv("VAXEL9_COM2");
        gui_fixture::TearDown();
    }

    devicesim::Pty com1, com2;
    kyv_dll kyv;
    nrvx_dll nrvx;
};

struct held_case {
    const char* name;
    double port;      // the window's
    bool kyv_open;    // the line on "COM1"
    bool nrvx_open;   // the line on "COM2"
    int item;         // the port list's item chosen
    const char* said; // the message, "" when OK stores the choice
};

void PrintTo(const held_case& c, std::ostream* os) {
    *os << c.name;
}

class HeldPorts : public HeldPort, public ::testing::WithParamInterface<held_case> {};

// A port that another open line of the program holds is named, and the window stays open
// without writing; the line's own port, a free one, and one a closed line names are taken.
TEST_P(HeldPorts, AnotherLinesPortIsNamedAndNotStored) {
    const auto& c = GetParam();
    ASSERT_TRUE(!c.kyv_open || kyv.open());
    ASSERT_TRUE(!c.nrvx_open || nrvx.open());
    const auto before = ini_text();
    w_comport w;
    bool stayed_open = false;
    std::string chosen;
    when_open(w, [&] {
        w.ddlb_comport->SelectItem(c.item);
        emit w.ddlb_comport->activated(c.item - 1);
        chosen = w.com_port;
        w.cb_ok->click();
        stayed_open = !w.is_closed();
        if (stayed_open) w.cb_cancel->click();
    });
    pb::OpenWithParm(w, c.port);
    if (*c.said) {
        EXPECT_TRUE(stayed_open);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, "COM PORT CONFIGURATION");
        EXPECT_EQ(boxes.shown[0].text, c.said);
        EXPECT_EQ(ini_text(), before);
    } else {
        EXPECT_FALSE(stayed_open);
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_EQ(pb::ProfileString(ini, w.section, "COM_PORT", "?"), chosen);
    }
}

constexpr const char* kyv_holds =
    "COM1 is held by the KYV line of this program.\nChoose another port, or close that line "
    "first.";
constexpr const char* nrvx_holds =
    "COM2 is held by the NRV-7/9 line of this program.\nChoose another port, or close that "
    "line first.";

INSTANTIATE_TEST_SUITE_P(
    Lines, HeldPorts,
    ::testing::Values(
        held_case{"FskLineOnTheSelectorLinesPort", 2, true, true, 1, kyv_holds},
        held_case{"SelectorLineOnTheFskLinesPort", 1, true, true, 2, nrvx_holds},
        held_case{"ConfigurationPortOnTheSelectorLinesPort", 3, true, false, 1, kyv_holds},
        held_case{"ConfigurationPortOnTheFskLinesPort", 3, false, true, 2, nrvx_holds},
        held_case{"TheLinesOwnPort", 1, true, true, 1, ""},
        held_case{"AFreePort", 2, true, true, 3, ""},
        held_case{"APortThatAClosedLineNames", 2, false, true, 1, ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
