/*
 * Tests the two serial lines against the stub library: nrvx_dll as the control-unit line and
 * kyv_dll as the selector line. Open reads the COM settings from an INI section and passes them,
 * with an answer flag, to vaxel9Open2, and the handle it returns becomes comm_id. Close and
 * set_tap report their results through erreur and through message boxes titled for each line.
 * cmd_transmit then sends a tap command to one line or neither, chosen by the global mode flags
 * and the command's control text. The fixture lends a local database object through gestion_base
 * and restores the previous one; the routing tests also save and restore the mode flags and port
 * pointers.
 */
#include "communication/cmd_transmit.h"
#include "communication/globals.h"
#include "platform/globals.h"
#include "platform/runtime_error.h"
#include "tabulon/globals.h"
#include "tests/communication/expect_message.h"
#include "tests/communication/stub_fixture.h"
#include "tests/communication/tap_input.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace {

// Chooses which of the two lines a parameterised case drives: control_unit means nrvx, selector
// means kyv.
enum class line_kind { control_unit, selector };

// Lets gtest print the parameter by name in failure output.
void PrintTo(line_kind k, std::ostream* os) {
    *os << (k == line_kind::control_unit ? "ControlUnit" : "Selector");
}

// The titles each line's message boxes must carry; they are also compared with messagetitle.
const char* const nrvx_title = "NRV7/9 serial port";
const char* const kyv_title = "KYV serial port";

// Both lines over the stub library with a database object for their predicates; the stub hands
// out handle 3 to the control-unit line and 4 to the selector line.
class TapLineTest : public StubLibraryTest {
  protected:
    // Base setup runs first, then gestion_base is swapped so set_tap reaches base_. Both lines get
    // the same lines.ini path, so a test that writes nrvx.filename also feeds kyv.
    void SetUp() override {
        StubLibraryTest::SetUp();
        saved_base_ = gestion_base;
        gestion_base = &base_;
        nrvx.filename = kyv.filename = iniPath("lines.ini");
    }

    // The saved database object is restored before the base teardown, which also covers tests that
    // set gestion_base to nullptr.
    void TearDown() override {
        gestion_base = saved_base_;
        StubLibraryTest::TearDown();
    }

    // The cast gives both branches of the conditional the common type tap_line&.
    tap_line& line(line_kind k) {
        return k == line_kind::control_unit ? static_cast<tap_line&>(nrvx) : kyv;
    }
    // Calls set_tap on the concrete object of the chosen kind.
    bool set_tap(line_kind k, const tabulon::tap_data& t) {
        return k == line_kind::control_unit ? nrvx.set_tap(t) : kyv.set_tap(t);
    }
    static const char* title(line_kind k) {
        return k == line_kind::control_unit ? nrvx_title : kyv_title;
    }

    nrvx_dll nrvx;
    kyv_dll kyv;

  private:
    // The database object lent to the code under test through gestion_base for the length of one
    // test.
    tabulon::db_adressable base_;
    tabulon::db_adressable* saved_base_ = nullptr;
};

// Before any open, comm_id -1 marks each line closed. erreur starts at 0 on nrvx but at -1 on kyv.
TEST_F(TapLineTest, StartValues) {
    EXPECT_EQ(nrvx.comm_id, -1);
    EXPECT_EQ(nrvx.erreur, 0);
    EXPECT_EQ(nrvx.messagetitle, nrvx_title);
    EXPECT_EQ(nrvx.comport, 0);
    EXPECT_FALSE(nrvx.debug);
    EXPECT_EQ(kyv.comm_id, -1);
    EXPECT_EQ(kyv.erreur, -1);
    EXPECT_EQ(kyv.messagetitle, kyv_title);
    EXPECT_FALSE(nrvx.is_opened());
    EXPECT_FALSE(kyv.is_opened());
}

struct open_case {
    const char* name;
    line_kind kind;
    const char* ini; // nullptr: no file at all
    const char* section;
    rs232_open_arguments expected;
    // An empty section is replaced by the line's own default name on open; a section set by the
    // program is kept.
    const char* section_after;
};

void PrintTo(const open_case& c, std::ostream* os) {
    *os << c.name;
}

class TapLineOpenSettings : public TapLineTest, public ::testing::WithParamInterface<open_case> {};

TEST_P(TapLineOpenSettings, ReachTheLibraryInOrderWithTheLinesAnswerFlag) {
    const open_case& c = GetParam();
    // Writing to nrvx.filename serves both kinds, because SetUp gave both lines the same file.
    if (c.ini) writeFile(nrvx.filename, c.ini);
    tap_line& l = line(c.kind);
    l.section = c.section;
    ASSERT_TRUE(l.open());
    // The stub answers answ 1 with tap_open_result[1], which is 3, and any other flag with
    // tap_open_result[0], which is 4. That is where the handles expected below come from.
    const int32_t answ = c.kind == line_kind::control_unit ? 1 : 0;
    EXPECT_EQ(stub->tap_opened, (std::vector<vaxel9_open_arguments>{{c.expected, answ}}));
    EXPECT_EQ(l.comm_id, c.kind == line_kind::control_unit ? 3 : 4);
    EXPECT_EQ(l.section, c.section_after);
    EXPECT_TRUE(messages.shown.empty());
}

// The Mine section sets only COM_PORT, so a line reading it takes the defaults NONE, 1, 8, 19200
// and 100 for the other keys.
const char* const both_sections = "[NRV-7/9]\nCOM_PORT=COM2\nCOM_BAUD_RATE=9600\nCOM_TIME_OUT=500\n"
                                  "[KYV]\nCOM_PORT=COM4\nCOM_PARITY=ODD\nCOM_STOP_BIT=2\n"
                                  "COM_CODE_LENGTH=7\nCOM_BAUD_RATE=38400\nCOM_TIME_OUT=80\n"
                                  "[Mine]\nCOM_PORT=COM3\n";

// Without a file, both lines get COM1, NONE, 1, 8, 19200, 100. Text where a number belongs gives
// 0. In the last row, 65636 read as 16 bits wraps to 65636 − 65536 = 100, which equals the
// default.
INSTANTIATE_TEST_SUITE_P(
    Ini, TapLineOpenSettings,
    ::testing::Values(open_case{"ControlUnitMissingFileGivesTheDefaults",
                                line_kind::control_unit,
                                nullptr,
                                "",
                                {"COM1", "NONE", 1, 8, 19200, 100},
                                "NRV-7/9"},
                      open_case{"SelectorMissingFileGivesTheDefaults",
                                line_kind::selector,
                                nullptr,
                                "",
                                {"COM1", "NONE", 1, 8, 19200, 100},
                                "KYV"},
                      open_case{"ControlUnitReadsItsDefaultSection",
                                line_kind::control_unit,
                                both_sections,
                                "",
                                {"COM2", "NONE", 1, 8, 9600, 500},
                                "NRV-7/9"},
                      open_case{"SelectorReadsItsDefaultSection",
                                line_kind::selector,
                                both_sections,
                                "",
                                {"COM4", "ODD", 2, 7, 38400, 80},
                                "KYV"},
                      open_case{"SectionSetByTheProgramIsRead",
                                line_kind::selector,
                                both_sections,
                                "Mine",
                                {"COM3", "NONE", 1, 8, 19200, 100},
                                "Mine"},
                      open_case{
                          "TextWhereANumberBelongsGivesZero",
                          line_kind::control_unit,
                          "[NRV-7/9]\nCOM_STOP_BIT=one\nCOM_CODE_LENGTH=x\nCOM_BAUD_RATE=fast\n"
                          "COM_TIME_OUT=soon\n",
                          "",
                          {"COM1", "NONE", 0, 0, 0, 0},
                          "NRV-7/9"},
                      open_case{"SmallNumbersAreSixteenBit",
                                line_kind::selector,
                                "[KYV]\nCOM_TIME_OUT=65636\n",
                                "",
                                {"COM1", "NONE", 1, 8, 19200, 100},
                                "KYV"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Runs each test once for the control-unit line and once for the selector line.
class BothLines : public TapLineTest, public ::testing::WithParamInterface<line_kind> {};

TEST_P(BothLines, SecondOpenIsRefusedAndKeepsTheFirstHandle) {
    tap_line& l = line(GetParam());
    ASSERT_TRUE(l.open());
    const pb::long_t first = l.comm_id;
    // Had the second open reached the library, comm_id would become 9 and a second call would be
    // recorded; neither happens.
    stub->tap_open_result[0] = stub->tap_open_result[1] = 9;
    EXPECT_FALSE(l.open());
    EXPECT_EQ(l.comm_id, first);
    EXPECT_EQ(stub->tap_opened.size(), 1u);
    expectOnlyMessage(messages, "Port already Opened", title(GetParam()));
}

TEST_P(BothLines, NoHandleIsAFailedOpen) {
    // A handle of 0 and a negative handle both fail the open. comm_id keeps the value returned
    // rather than -1, yet is_opened is false.
    for (const int32_t result : {0, -3}) {
        // Cleared each round so that expectOnlyMessage sees only this round's message.
        messages.shown.clear();
        stub->tap_open_result[0] = stub->tap_open_result[1] = result;
        tap_line& l = line(GetParam());
        EXPECT_FALSE(l.open());
        EXPECT_EQ(l.comm_id, result);
        EXPECT_FALSE(l.is_opened());
        expectOnlyMessage(messages,
                          GetParam() == line_kind::control_unit
                              ? "Cannot open the Serial Port\nPlease, check the cable and the "
                                "Control Unit"
                              : "Cannot open the Serial Port\nPlease, check the cable",
                          title(GetParam()));
    }
}

// A positive close result such as 5 still counts as success: comm_id goes back to -1 and erreur
// holds 5. The second close fails without changing erreur.
TEST_P(BothLines, CloseTwiceIsRefusedTheSecondTime) {
    tap_line& l = line(GetParam());
    ASSERT_TRUE(l.open());
    stub->tap_close_result = 5;
    EXPECT_TRUE(l.close());
    EXPECT_EQ(l.comm_id, -1);
    EXPECT_EQ(l.erreur, 5);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(l.close());
    EXPECT_EQ(l.erreur, 5);
    expectOnlyMessage(messages, "Port not opened", title(GetParam()));
}

// A negative close result leaves the handle in place. Only the control-unit message quotes the
// code.
TEST_P(BothLines, RefusedCloseKeepsTheLineOpen) {
    tap_line& l = line(GetParam());
    ASSERT_TRUE(l.open());
    const pb::long_t handle = l.comm_id;
    stub->tap_close_result = -7;
    EXPECT_FALSE(l.close());
    EXPECT_EQ(l.erreur, -7);
    EXPECT_EQ(l.comm_id, handle);
    EXPECT_TRUE(l.is_opened());
    expectOnlyMessage(messages,
                      GetParam() == line_kind::control_unit
                          ? "ErrorCode(-7) Unable to close Serial Port"
                          : "Cannot close the Serial Port",
                      title(GetParam()));
}

// With an empty file name, open is refused before the library is called, and the section stays ""
// with no default put in its place.
TEST_P(BothLines, EmptyFileNameIsRefusedBeforeTheLibrary) {
    tap_line& l = line(GetParam());
    l.filename.clear();
    EXPECT_FALSE(l.open());
    EXPECT_EQ(l.comm_id, -1);
    EXPECT_EQ(l.section, "");
    EXPECT_TRUE(stub->tap_opened.empty());
    expectOnlyMessage(messages,
                      GetParam() == line_kind::control_unit ? "The INI File:  '' is not found"
                                                            : "File:  '' not found",
                      title(GetParam()));
}

// The line was never opened, so set_tap fails quietly: erreur stays as it was, nothing is sent and
// no message is shown.
TEST_P(BothLines, CommandOnAClosedLineSendsNothing) {
    const pb::long_t before = line(GetParam()).erreur;
    EXPECT_FALSE(set_tap(GetParam(), tapInput("kyv16", "FSK", "ON")));
    EXPECT_EQ(line(GetParam()).erreur, before);
    EXPECT_TRUE(stub->commands.empty());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_P(BothLines, DeviceErrorIsShownWithItsSign) {
    ASSERT_TRUE(line(GetParam()).open());
    stub->settap_result = -5;
    EXPECT_FALSE(set_tap(GetParam(), tapInput("kyv16", "FSK", "ON")));
    EXPECT_EQ(line(GetParam()).erreur, -5);
    expectOnlyMessage(messages,
                      GetParam() == line_kind::control_unit
                          ? "The Control Unit found and error:  (-5)"
                          : "The KYV found and error:  (-5)",
                      title(GetParam()));
}

// Any result from 0 upward is success, and erreur takes that result.
TEST_P(BothLines, ZeroOrMoreIsDone) {
    ASSERT_TRUE(line(GetParam()).open());
    for (const int32_t result : {0, 2}) {
        stub->settap_result = result;
        EXPECT_TRUE(set_tap(GetParam(), tapInput("kyv16", "FSK", "ON")));
        EXPECT_EQ(line(GetParam()).erreur, result);
    }
    EXPECT_TRUE(messages.shown.empty());
}

// Without a database object, set_tap throws pb::object_error before anything reaches the library.
TEST_P(BothLines, WithoutTheDatabaseObjectTheCommandIsAnObjectError) {
    ASSERT_TRUE(line(GetParam()).open());
    gestion_base = nullptr;
    EXPECT_THROW(set_tap(GetParam(), tapInput("kyv16", "FSK", "ON")), pb::object_error);
    EXPECT_TRUE(stub->commands.empty());
}

// With VAXEL9_LIBRARY pointing at PLATFORM_LIBRARY, open throws pb::object_error, stays closed and
// shows no message.
TEST_P(BothLines, UnboundLibraryIsAnErrorOfTheCallingFunction) {
    setenv("VAXEL9_LIBRARY", PLATFORM_LIBRARY, 1);
    EXPECT_THROW(line(GetParam()).open(), pb::object_error);
    EXPECT_FALSE(line(GetParam()).is_opened());
    EXPECT_TRUE(messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Line, BothLines,
                         ::testing::Values(line_kind::control_unit, line_kind::selector),
                         [](const auto& param_info) {
                             return param_info.param == line_kind::control_unit ? "ControlUnit"
                                                                                : "Selector";
                         });

struct command_case {
    const char* name;
    line_kind kind;
    tabulon::tap_data tap;
    // The command sent (handle 3 control unit, 4 selector), or the refusal code left in erreur.
    std::optional<tap_command_call> sent;
    // erreur after the call: 0 when the command was sent, otherwise the refusal code.
    pb::long_t erreur;
};

void PrintTo(const command_case& c, std::ostream* os) {
    *os << c.name;
}

class TapCommand : public TapLineTest, public ::testing::WithParamInterface<command_case> {};

// A refusal shows no message. set_tap's result tells whether exactly one command reached the
// library.
TEST_P(TapCommand, IsSentOrRefusedSilently) {
    const command_case& c = GetParam();
    ASSERT_TRUE(line(c.kind).open());
    EXPECT_EQ(set_tap(c.kind, c.tap), c.sent.has_value());
    EXPECT_EQ(line(c.kind).erreur, c.erreur);
    if (c.sent)
        EXPECT_EQ(stub->commands, std::vector<tap_command_call>{*c.sent});
    else
        EXPECT_TRUE(stub->commands.empty());
    EXPECT_TRUE(messages.shown.empty());
}

// Short names so the table rows below fit.
constexpr auto cu = line_kind::control_unit;
constexpr auto sel = line_kind::selector;

// The fields are handle, grp, tap, stt, cmd, answ; stt is 2 for ON, 1 for ATT and 0 for OFF, and
// cmd is 8 for kyv16/kyv32 and 9 for qvm2. The control unit refuses an RS232 control with -1, a
// type that is neither selector nor module with -2, and a status of DISP, none or null with -3.
// The selector refuses a non-selector type with -1 and DISP or none with -2. A selector OFF sends
// tap 0, while a control-unit OFF keeps the tap.
INSTANTIATE_TEST_SUITE_P(
    Table, TapCommand,
    ::testing::Values(
        command_case{"ControlUnitSelectorOn", cu, tapInput("kyv16", "FSK", "ON"),
                     tap_command_call{3, 10, 3, 2, 8, 1}, 0},
        command_case{"ControlUnitSelectorOffKeepsItsTap", cu, tapInput("kyv16", "FSK", "OFF"),
                     tap_command_call{3, 10, 3, 0, 8, 1}, 0},
        command_case{"ControlUnitModuleAtt", cu, tapInput("qvm2", "FSK", "ATT", 3, 1),
                     tap_command_call{3, 3, 1, 1, 9, 1}, 0},
        command_case{"ControlUnitNegativeNumbersGoAsTheyAre", cu,
                     tapInput("qvm2", "FSK", "ON", -1, -32768),
                     tap_command_call{3, -1, -32768, 2, 9, 1}, 0},
        command_case{"ControlUnitRefusesRs232Control", cu, tapInput("kyv16", "RS232", "ON"),
                     std::nullopt, -1},
        command_case{"ControlUnitRefusesAnAnalyser", cu, tapInput("jex", "FSK", "ON"),
                     std::nullopt, -2},
        command_case{"ControlUnitRefusesDisp", cu, tapInput("kyv16", "FSK", "DISP"), std::nullopt,
                     -3},
        command_case{"ControlUnitRefusesStatusNone", cu, tapInput("qvm2", "FSK", "none"),
                     std::nullopt, -3},
        command_case{"ControlUnitNullControlIsNoRefusal", cu, tapInput("kyv16", nullptr, "ON"),
                     tap_command_call{3, 10, 3, 2, 8, 1}, 0},
        command_case{"ControlUnitNullTypeIsNoSelectorNorModule", cu,
                     tapInput(nullptr, "FSK", "ON"), std::nullopt, -2},
        command_case{"ControlUnitNullStatusIsRefused", cu, tapInput("kyv16", "FSK", nullptr),
                     std::nullopt, -3},
        command_case{"ControlUnitNumberTheCommandCannotCarryGoesToTheLibrary", cu,
                     tapInput("kyv16", "FSK", "ON", 40000, 3),
                     tap_command_call{3, 40000, 3, 2, 8, 1}, 0},
        command_case{"ControlUnitNullNumberIsNoNumber", cu,
                     [] {
                         // With the group number removed, the library receives INT32_MIN as the
                         // group.
                         auto no_group = tapInput("kyv16", "FSK", "ON");
                         no_group.group_no.reset();
                         return no_group;
                     }(),
                     tap_command_call{3, INT32_MIN, 3, 2, 8, 1}, 0},
        command_case{"SelectorOn", sel, tapInput("kyv32", "RS232", "ON", 20, 17),
                     tap_command_call{4, 20, 17, 2, 8, 0}, 0},
        command_case{"SelectorOffSendsTapZero", sel, tapInput("kyv32", "RS232", "OFF", 20, 17),
                     tap_command_call{4, 20, 0, 0, 8, 0}, 0},
        command_case{"SelectorAtt", sel, tapInput("kyv32", "RS232", "ATT", 20, 17),
                     tap_command_call{4, 20, 17, 1, 8, 0}, 0},
        command_case{"SelectorTakesAnyControl", sel, tapInput("kyv16", "FSK", "ON"),
                     tap_command_call{4, 10, 3, 2, 8, 0}, 0},
        command_case{"SelectorRefusesAnAnalyser", sel, tapInput("jex", "RS232", "ON"),
                     std::nullopt, -1},
        command_case{"SelectorRefusesAModule", sel, tapInput("qvm2", "RS232", "ON"), std::nullopt,
                     -1},
        command_case{"SelectorRefusesDisp", sel, tapInput("kyv16", "RS232", "DISP"),
                     std::nullopt, -2},
        command_case{"SelectorRefusesStatusNone", sel, tapInput("kyv16", "RS232", "none"),
                     std::nullopt, -2},
        command_case{"SelectorNullTypeIsNoRefusal", sel, tapInput(nullptr, "RS232", "ATT"),
                     tap_command_call{4, 10, 3, 1, 8, 0}, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Which line's handle a routed command must reach.
enum class route { none, control_unit, selector };

struct routing_case {
    const char* name;
    const char* control;
    // Where the command goes with no mode active, serial mode only, FSK mode only, both.
    route by_modes[4];
};

void PrintTo(const routing_case& c, std::ostream* os) {
    *os << c.name;
}

class CommandRouting : public TapLineTest, public ::testing::WithParamInterface<routing_case> {
  protected:
    // The four globals are saved first, then both port pointers are aimed at the fixture's lines
    // and both are opened. Handles 3 and 4 then tell which line received a command.
    void SetUp() override {
        TapLineTest::SetUp();
        saved_ = {fsk_mode_active, serialport_mode_active, nrvxport, kyvport};
        nrvxport = &nrvx;
        kyvport = &kyv;
        ASSERT_TRUE(nrvx.open());
        ASSERT_TRUE(kyv.open());
    }
    // std::tie puts all four globals back in one assignment.
    void TearDown() override {
        std::tie(fsk_mode_active, serialport_mode_active, nrvxport, kyvport) = saved_;
        TapLineTest::TearDown();
    }

  private:
    std::tuple<bool, bool, nrvx_dll*, kyv_dll*> saved_;
};

TEST_P(CommandRouting, ModesAndControlChooseTheLine) {
    const char* const modes[] = {"Neither", "SerialOnly", "FskOnly", "Both"};
    for (int m = 0; m < 4; ++m) {
        SCOPED_TRACE(modes[m]);
        stub->commands.clear();
        // m is read as two bits, fsk in the high bit and serial in the low bit. For example, m = 1
        // gives fsk false and serial true, matching the order of by_modes.
        fsk_mode_active = m >= 2;
        serialport_mode_active = m % 2 == 1;
        const route expected = GetParam().by_modes[m];
        EXPECT_EQ(cmd_transmit(tapInput("kyv16", GetParam().control, "ON")),
                  expected != route::none);
        if (expected == route::none) {
            EXPECT_TRUE(stub->commands.empty());
        } else {
            ASSERT_EQ(stub->commands.size(), 1u);
            // Handle 3 was given to nrvx and handle 4 to kyv when SetUp opened them.
            EXPECT_EQ(stub->commands[0].handle, expected == route::control_unit ? 3 : 4);
        }
    }
    EXPECT_TRUE(messages.shown.empty());
}

constexpr route no = route::none, cul = route::control_unit, sl = route::selector;

// FSK goes to the control unit only while FSK mode is active, and RS232 goes to the selector only
// while serial mode is active. PASSIVE, none and null are never sent.
INSTANTIATE_TEST_SUITE_P(Table, CommandRouting,
                         ::testing::Values(routing_case{"Fsk", "FSK", {no, no, cul, cul}},
                                           routing_case{"Rs232", "RS232", {no, sl, no, sl}},
                                           routing_case{"Passive", "PASSIVE", {no, no, no, no}},
                                           routing_case{"None", "none", {no, no, no, no}},
                                           routing_case{"Null", nullptr, {no, no, no, no}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// With both modes on and both port pointers null, FSK and RS232 throw. PASSIVE returns false while
// a database object is present, but throws once gestion_base is null.
TEST_F(TapLineTest, RoutingToAMissingLineIsAnObjectError) {
    const auto saved = std::make_tuple(fsk_mode_active, serialport_mode_active, nrvxport, kyvport);
    fsk_mode_active = serialport_mode_active = true;
    nrvxport = nullptr;
    kyvport = nullptr;
    EXPECT_THROW(cmd_transmit(tapInput("kyv16", "FSK", "ON")), pb::object_error);
    EXPECT_THROW(cmd_transmit(tapInput("kyv16", "RS232", "ON")), pb::object_error);
    EXPECT_FALSE(cmd_transmit(tapInput("kyv16", "PASSIVE", "ON")));
    gestion_base = nullptr;
    EXPECT_THROW(cmd_transmit(tapInput("kyv16", "PASSIVE", "ON")), pb::object_error);
    std::tie(fsk_mode_active, serialport_mode_active, nrvxport, kyvport) = saved;
}

struct asking_case {
    const char* name;
    bool fsk_mode;
    bool serial_mode;
    // Whether cmd_transmit throws pb::object_error for want of a database object, for every
    // control text.
    bool asks_the_database;
};

void PrintTo(const asking_case& c, std::ostream* os) {
    *os << c.name;
}

class RoutingWithoutADatabaseObject : public TapLineTest,
                                      public ::testing::WithParamInterface<asking_case> {};

// Each step asks the database object only once its mode is active, so with neither mode the
// command is simply not sent.
TEST_P(RoutingWithoutADatabaseObject, AsksItOnlyInAStepWhoseModeIsActive) {
    const auto& c = GetParam();
    // Only the mode flags are saved here; the port pointers are left as they are.
    const auto saved = std::make_tuple(fsk_mode_active, serialport_mode_active);
    fsk_mode_active = c.fsk_mode;
    serialport_mode_active = c.serial_mode;
    gestion_base = nullptr;
    // With one mode on, all three controls throw, including RS232 and PASSIVE in FSK mode. With
    // neither mode on, all three return false.
    for (const char* control : {"FSK", "RS232", "PASSIVE"}) {
        if (c.asks_the_database)
            EXPECT_THROW(cmd_transmit(tapInput("kyv16", control, "ON")), pb::object_error)
                << control;
        else
            EXPECT_FALSE(cmd_transmit(tapInput("kyv16", control, "ON"))) << control;
    }
    EXPECT_TRUE(stub->commands.empty());
    std::tie(fsk_mode_active, serialport_mode_active) = saved;
}

// The case with both modes on is not in this table.
INSTANTIATE_TEST_SUITE_P(Table, RoutingWithoutADatabaseObject,
                         ::testing::Values(asking_case{"NeitherMode", false, false, false},
                                           asking_case{"FskMode", true, false, true},
                                           asking_case{"SerialMode", false, true, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
