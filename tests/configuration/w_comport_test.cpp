/*
 * Tests the w_comport dialog, opened through pb::OpenWithParm with a number whose whole part picks
 * the port: 1 for the KYV section, 2 for NRV-7/9 and 3 for ZUN KO; other values are refused. The
 * controls show stored values, or fallback items when a value matches none. OK writes the
 * section's six keys and answers 1 in message.DoubleParm, while Cancel, Escape or a close request
 * write nothing and answer -1. Each test writes the INI file, acts inside when_open while the
 * window is open, and then reads the file back. A layout test checks titles, positions, items and
 * tab order against window units.
 */
#include "gui_fixture.h"

#include "configuration/w_comport.h"
#include "platform/globals.h"
#include "widgets/window_units.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {

// What the six controls show once the window is open.
struct shown_values {
    // Same order as shown() fills them.
    std::string com_port, baud_rate, parity, word_length, stop_bits, time_out;
    bool operator==(const shown_values&) const = default;
};

// Lets gtest print both sides of a failed comparison.
std::ostream& operator<<(std::ostream& os, const shown_values& v) {
    return os << v.com_port << ' ' << v.baud_rate << ' ' << v.parity << ' ' << v.word_length << ' '
              << v.stop_bits << ' ' << v.time_out;
}

// Reads each control's displayed text.
shown_values shown(const w_comport& w) {
    return {w.ddlb_comport->Text(),    w.ddlb_baudrate->Text(), w.ddlb_parity->Text(),
            w.ddlb_codelength->Text(), w.ddlb_stopbits->Text(), w.sle_timeout->Text()};
}

// The lines of a section as OK writes them into a section that was missing.
std::string section_text(const std::string& name, const shown_values& v) {
    // A missing section is appended with its keys in this order. Tests compare the whole file, so
    // the order matters.
    return "[" + name + "]\nCOM_PORT=" + v.com_port + "\nCOM_PARITY=" + v.parity +
           "\nCOM_STOP_BIT=" + v.stop_bits + "\nCOM_CODE_LENGTH=" + v.word_length +
           "\nCOM_BAUD_RATE=" + v.baud_rate + "\nCOM_TIME_OUT=" + v.time_out + "\n";
}

// Typed into the time-out edit, then the operator leaves it with Tab.
void type_time_out(w_comport& w, const char* text) {
    // The window must be active and the edit focused for the keys to land. Tab then leaves the
    // edit, which is when the typed text is checked.
    w.activateWindow();
    w.sle_timeout->setFocus();
    w.sle_timeout->selectAll();
    QTest::keyClicks(w.sle_timeout, text);
    QTest::keyClick(w.sle_timeout, Qt::Key_Tab);
}

class Comport : public gui_fixture {
  protected:
    // Opens port 1 over a KYV section holding these lines, lets the action run and presses OK
    // unless the action closed the window; the section as written, or the file when it is gone.
    std::string open_and_confirm(double port, const std::string& file,
                                 std::function<void(w_comport&)> action = {}) {
        // The action runs while the modal window is open. OK is pressed only if the action did not
        // already close the window, for example with Cancel.
        write_ini(file);
        w_comport w;
        when_open(w, [&] {
            if (action) action(w);
            if (!w.is_closed()) w.cb_ok->click();
        });
        pb::OpenWithParm(w, port);
        return ini_text();
    }
};

struct port_case {
    const char* name;
    double parm;
    const char* title;
    const char* section;
    shown_values defaults;
};

void PrintTo(const port_case& c, std::ostream* os) {
    *os << c.name;
}

class Ports : public Comport, public ::testing::WithParamInterface<port_case> {};

TEST_P(Ports, MissingSectionShowsThePortsDefaultsAndOkWritesExactlyThem) {
    const auto& c = GetParam();
    // An unrelated section stays first, and OK appends the new section after it.
    const std::string before = "[Database]\nDatabase=kyvctrl\n";
    write_ini(before);
    w_comport w;
    shown_values seen;
    std::string title;
    when_open(w, [&] {
        seen = shown(w);
        title = w.windowTitle().toStdString();
        w.cb_ok->click();
    });
    pb::OpenWithParm(w, c.parm);
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(w.section, c.section);
    EXPECT_EQ(seen, c.defaults);
    EXPECT_EQ(ini_text(), before + section_text(c.section, c.defaults));
    // OK answers 1.
    EXPECT_EQ(message.DoubleParm, 1);
    EXPECT_TRUE(boxes.shown.empty());
}

// 2.7 behaves as 2 because the fraction is cut. KYV defaults to 19200 baud and a time out of 100,
// the other two to 9600 and 500, and each port defaults to the COM of the same number.
INSTANTIATE_TEST_SUITE_P(Sections, Ports,
                         ::testing::Values(port_case{"SelectorLine",
                                                     1,
                                                     "KYV Serial Port Configuration",
                                                     "KYV",
                                                     {"COM1", "19200", "NONE", "8", "1", "100"}},
                                           port_case{"FskLine",
                                                     2,
                                                     "NRVx Serial Port Configuration (FSK mode)",
                                                     "NRV-7/9",
                                                     {"COM2", "9600", "NONE", "8", "1", "500"}},
                                           port_case{"TwoPointSevenIsTheFskLine",
                                                     2.7,
                                                     "NRVx Serial Port Configuration (FSK mode)",
                                                     "NRV-7/9",
                                                     {"COM2", "9600", "NONE", "8", "1", "500"}},
                                           port_case{"ConfigurationPort",
                                                     3,
                                                     "Port for Internal KYV Configuration",
                                                     "ZUN KO",
                                                     {"COM3", "9600", "NONE", "8", "1", "500"}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Without any INI file, OK creates one holding just the KYV section.
TEST_F(Comport, WithoutAnIniFileOkCreatesItWithTheDefaults) {
    w_comport w;
    when_open(w, [&] { w.cb_ok->click(); });
    pb::OpenWithParm(w, 1);
    EXPECT_EQ(ini_text(), section_text("KYV", {"COM1", "19200", "NONE", "8", "1", "100"}));
}

struct wrong_case {
    const char* name;
    double parm;
};

void PrintTo(const wrong_case& c, std::ostream* os) {
    *os << c.name;
}

class WrongParameter : public Comport, public ::testing::WithParamInterface<wrong_case> {};

TEST_P(WrongParameter, IsShownAndTheWindowClosesWithoutTouchingTheFile) {
    const auto& c = GetParam();
    const std::string before = "[KYV]\nCOM_PORT=COM2\n";
    write_ini(before);
    w_comport w;
    // The action must never run, because a wrong parameter closes the window before it opens.
    when_open(w, [] {});
    pb::OpenWithParm(w, c.parm);
    EXPECT_FALSE(action_ran);
    EXPECT_TRUE(w.is_closed());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "COM PORT CONFIGURATION");
    EXPECT_EQ(boxes.shown[0].text, "Opened with wrong parameter");
    EXPECT_EQ(ini_text(), before);
    EXPECT_EQ(w.com_port, "");
    // NaN never equals itself, so that case cannot be compared.
    if (!std::isnan(c.parm)) {
        EXPECT_EQ(message.DoubleParm, c.parm);
    }
}

// 0.9 is cut to 0. 4294967297 is 2^32 + 1, which cut to 32 bits would be 1, a valid port; it is
// refused all the same.
INSTANTIATE_TEST_SUITE_P(
    Parameters, WrongParameter,
    ::testing::Values(wrong_case{"Zero", 0}, wrong_case{"Four", 4},
                      wrong_case{"BelowOneAfterCutting", 0.9}, wrong_case{"Negative", -1},
                      wrong_case{"BeyondALong", 4294967297.0},
                      wrong_case{"NotANumber", std::numeric_limits<double>::quiet_NaN()}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct stored_case {
    const char* name;
    const char* line;    // in section "KYV"
    const char* key;     // what is looked at
    const char* shows;   // in its control
    const char* written; // by OK under that key
};

void PrintTo(const stored_case& c, std::ostream* os) {
    *os << c.name;
}

// The search includes the preceding newline so that TIME_OUT does not match inside COM_TIME_OUT.
// from skips that newline and the '='. Without a trailing newline, substr runs to the end of the
// file.
std::string written_value(const std::string& file, const std::string& key) {
    const auto at = file.find("\n" + key + "=");
    if (at == std::string::npos) return "<missing>";
    const auto from = at + key.size() + 2;
    return file.substr(from, file.find('\n', from) - from);
}

// Any other key reads the time-out edit.
std::string shown_in(const w_comport& w, const std::string& key) {
    if (key == "COM_PORT") return w.ddlb_comport->Text();
    if (key == "COM_BAUD_RATE") return w.ddlb_baudrate->Text();
    if (key == "COM_PARITY") return w.ddlb_parity->Text();
    if (key == "COM_STOP_BIT") return w.ddlb_stopbits->Text();
    if (key == "COM_CODE_LENGTH") return w.ddlb_codelength->Text();
    return w.sle_timeout->Text();
}

class StoredValue : public Comport, public ::testing::WithParamInterface<stored_case> {};

TEST_P(StoredValue, ShowsAnItemAndOkWritesTheValueKept) {
    const auto& c = GetParam();
    std::string seen;
    const auto file = open_and_confirm(1, std::string("[KYV]\n") + c.line + "\n",
                                       [&](w_comport& w) { seen = shown_in(w, c.key); });
    EXPECT_EQ(seen, c.shows);
    EXPECT_EQ(written_value(file, c.key), c.written);
}

// In these rows, a value that matches an item case-insensitively or as its beginning (com2, odd, 1
// to 150) is shown as that item but written back as stored. A value matching no item falls to the
// list's first item, which is then written. For 65537 stop bits, 65537 − 65536 = 1 is the same
// value as the first item. Time outs are kept as stored whatever their size, and text becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Values, StoredValue,
    ::testing::Values(
        stored_case{"PortAsStored", "COM_PORT=COM4", "COM_PORT", "COM4", "COM4"},
        stored_case{"UnknownPortFallsToTheFirst", "COM_PORT=COM9", "COM_PORT", "COM1", "COM1"},
        stored_case{"PortInSmallLettersIsKept", "COM_PORT=com2", "COM_PORT", "COM2", "com2"},
        stored_case{"BaudRateAsStored", "COM_BAUD_RATE=4800", "COM_BAUD_RATE", "4800", "4800"},
        stored_case{"BaudRateBeginningWithFiveFallsTo150", "COM_BAUD_RATE=57600", "COM_BAUD_RATE",
                    "150", "150"},
        stored_case{"BaudRateOneShows150ButStaysOne", "COM_BAUD_RATE=1", "COM_BAUD_RATE", "150",
                    "1"},
        stored_case{"BaudRateThatIsNoNumberFallsTo150", "COM_BAUD_RATE=fast", "COM_BAUD_RATE",
                    "150", "150"},
        stored_case{"ParityInSmallLettersIsKept", "COM_PARITY=odd", "COM_PARITY", "ODD", "odd"},
        stored_case{"UnknownParityFallsToNone", "COM_PARITY=MARK", "COM_PARITY", "NONE", "NONE"},
        stored_case{"TwoStopBits", "COM_STOP_BIT=2", "COM_STOP_BIT", "2", "2"},
        stored_case{"ThreeStopBitsFallToOne", "COM_STOP_BIT=3", "COM_STOP_BIT", "1", "1"},
        stored_case{"StopBitsBeyond16BitsFallToOne", "COM_STOP_BIT=65537", "COM_STOP_BIT", "1",
                    "1"},
        stored_case{"NineBitWordsFallToSeven", "COM_CODE_LENGTH=9", "COM_CODE_LENGTH", "7", "7"},
        stored_case{"SevenBitWords", "COM_CODE_LENGTH=7", "COM_CODE_LENGTH", "7", "7"},
        stored_case{"TimeOutAsStored", "COM_TIME_OUT=2500", "COM_TIME_OUT", "2500", "2500"},
        stored_case{"TimeOutZero", "COM_TIME_OUT=0", "COM_TIME_OUT", "0", "0"},
        stored_case{"TimeOutThatIsNoNumberIsZero", "COM_TIME_OUT=slow", "COM_TIME_OUT", "0", "0"},
        stored_case{"TimeOutAbove16BitsIsKeptAsStored", "COM_TIME_OUT=40000", "COM_TIME_OUT",
                    "40000", "40000"},
        stored_case{"TimeOutAbove32BitsIsKeptAsStored", "COM_TIME_OUT=99999999999", "COM_TIME_OUT",
                    "99999999999", "99999999999"},
        stored_case{"LargestTimeOut", "COM_TIME_OUT=32767", "COM_TIME_OUT", "32767", "32767"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// open_event is called directly, so DoubleParm is set by hand. The fallback to the first item is
// applied on a later event, so it appears only after processEvents.
TEST_F(Comport, ValueThatMatchesNoItemIsTakenOnlyAfterTheOpening) {
    write_ini("[KYV]\nCOM_PORT=COM9\nCOM_BAUD_RATE=57600\n");
    w_comport w;
    message.DoubleParm = 1;
    w.open_event();
    EXPECT_EQ(w.com_port, "COM9");
    EXPECT_EQ(w.baud_rate, 57600);
    QApplication::processEvents();
    EXPECT_EQ(w.com_port, "COM1");
    EXPECT_EQ(w.baud_rate, 150);
}

struct typed_case {
    const char* name;
    const char* typed;
    const char* shows; // after leaving the edit
    const char* written;
};

void PrintTo(const typed_case& c, std::ostream* os) {
    *os << c.name;
}

class TypedTimeOut : public Comport, public ::testing::WithParamInterface<typed_case> {};

// Negative numbers and numbers above 32767 are refused and the previous value is shown again.
// Letters are taken as 0 but stay shown as typed.
TEST_P(TypedTimeOut, LeavingTheEditTakesAFittingNumberAndRefusesTheRest) {
    const auto& c = GetParam();
    std::string seen;
    const auto file = open_and_confirm(1, "[KYV]\nCOM_TIME_OUT=100\n", [&](w_comport& w) {
        type_time_out(w, c.typed);
        seen = w.sle_timeout->Text();
    });
    EXPECT_EQ(seen, c.shows);
    EXPECT_EQ(written_value(file, "COM_TIME_OUT"), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TypedTimeOut,
    ::testing::Values(typed_case{"Positive", "250", "250", "250"},
                      typed_case{"Zero", "0", "0", "0"},
                      typed_case{"NegativeShowsThePreviousAgain", "-5", "100", "100"},
                      typed_case{"LettersAreZeroAndStayShown", "abc", "abc", "0"},
                      typed_case{"Largest16BitNumber", "32767", "32767", "32767"},
                      typed_case{"Above16BitsIsRefused", "32768", "100", "100"},
                      typed_case{"Above32BitsIsRefused", "99999999999", "100", "100"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Return in the edit takes the typed value and confirms in one step, answering 1.
TEST_F(Comport, EnterInTheTimeOutTakesItAndConfirms) {
    write_ini("[KYV]\nCOM_TIME_OUT=100\n");
    w_comport w;
    when_open(w, [&] {
        w.activateWindow();
        w.sle_timeout->setFocus();
        w.sle_timeout->selectAll();
        QTest::keyClicks(w.sle_timeout, "750");
        QTest::keyClick(w.sle_timeout, Qt::Key_Return);
    });
    pb::OpenWithParm(w, 1);
    EXPECT_EQ(message.DoubleParm, 1);
    EXPECT_EQ(written_value(ini_text(), "COM_TIME_OUT"), "750");
}

// A refused entry shows again the stored 40000, even though that value is above 16 bits.
TEST_F(Comport, RefusedTimeOutAfterAStoredOneAbove16BitsKeepsTheStoredOne) {
    const auto file = open_and_confirm(1, "[KYV]\nCOM_TIME_OUT=40000\n", [](w_comport& w) {
        type_time_out(w, "-1");
        EXPECT_EQ(w.sle_timeout->Text(), "40000");
    });
    EXPECT_EQ(written_value(file, "COM_TIME_OUT"), "40000");
}

// Each Down moves one item: COM1 to COM2; a baud rate of 1, shown as 150, to 300; parity twice,
// NONE to ODD to EVEN.
TEST_F(Comport, ChosenItemsAreWritten) {
    const auto file =
        open_and_confirm(1, "[KYV]\nCOM_PORT=COM1\nCOM_BAUD_RATE=1\n", [](w_comport& w) {
            QTest::keyClick(w.ddlb_comport, Qt::Key_Down);
            QTest::keyClick(w.ddlb_baudrate, Qt::Key_Down);
            QTest::keyClick(w.ddlb_parity, Qt::Key_Down);
            QTest::keyClick(w.ddlb_parity, Qt::Key_Down);
        });
    EXPECT_EQ(written_value(file, "COM_PORT"), "COM2");
    EXPECT_EQ(written_value(file, "COM_BAUD_RATE"), "300");
    EXPECT_EQ(written_value(file, "COM_PARITY"), "EVEN");
}

TEST_F(Comport, ConfigurationPortWritesComTimeOutInPlaceAndLeavesTheRestOfTheFile) {
    // Existing keys in ZUN KO are rewritten in place, TIME_OUT is left alone, missing keys are
    // added at the end of the section ahead of [KYV], and the comment line stays.
    const std::string before = "; settings\n[ZUN KO]\nCOM_TIME_OUT=900\nTIME_OUT=800\n"
                               "COM_PORT=COM2\n[KYV]\nCOM_PORT=COM4\n";
    const auto file = open_and_confirm(3, before, [](w_comport& w) { type_time_out(w, "650"); });
    EXPECT_EQ(file, "; settings\n[ZUN KO]\nCOM_TIME_OUT=650\nTIME_OUT=800\nCOM_PORT=COM2\n"
                    "COM_PARITY=NONE\nCOM_STOP_BIT=1\nCOM_CODE_LENGTH=8\nCOM_BAUD_RATE=9600\n"
                    "[KYV]\nCOM_PORT=COM4\n");
}

TEST_F(Comport, RefusedWriteIsShownAndAnswersNothingUntilCancel) {
    // The folder does not exist, so OK's write fails.
    inifile = folder.filePath("missing/tapmanager.ini").toStdString();
    w_comport w;
    bool stayed_open = false;
    when_open(w, [&] {
        w.cb_ok->click();
        stayed_open = !w.is_closed();
        w.cb_cancel->click();
    });
    pb::OpenWithParm(w, 3);
    EXPECT_TRUE(stayed_open);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "COM PORT CONFIGURATION");
    EXPECT_EQ(boxes.shown[0].text, "The settings could not be written to " + inifile);
    EXPECT_EQ(message.DoubleParm, -1);
}

// inifile is changed after opening, yet OK still writes the file that was named at opening.
TEST_F(Comport, OkWritesToTheFileNamedAtOpening) {
    const auto other = folder.filePath("other.ini").toStdString();
    open_and_confirm(1, "", [&](w_comport&) { inifile = other; });
    EXPECT_FALSE(QFile::exists(QString::fromStdString(other)));
    EXPECT_EQ(ini_text(), section_text("KYV", {"COM1", "19200", "NONE", "8", "1", "100"}));
}

struct leave_case {
    const char* name;
    std::function<void(w_comport&)> leave;
};

void PrintTo(const leave_case& c, std::ostream* os) {
    *os << c.name;
}

class Cancel : public Comport, public ::testing::WithParamInterface<leave_case> {};

// The changes made before leaving are discarded, and the file stays byte for byte.
TEST_P(Cancel, AfterChangesWritesNothingAndAnswersMinusOne) {
    const std::string before = "[KYV]\nCOM_PORT=COM1\nCOM_TIME_OUT=100\n";
    write_ini(before);
    w_comport w;
    when_open(w, [&] {
        QTest::keyClick(w.ddlb_comport, Qt::Key_Down);
        type_time_out(w, "250");
        GetParam().leave(w);
    });
    pb::OpenWithParm(w, 1);
    EXPECT_TRUE(w.is_closed());
    EXPECT_EQ(message.DoubleParm, -1);
    EXPECT_EQ(ini_text(), before);
}

INSTANTIATE_TEST_SUITE_P(Ways, Cancel,
                         ::testing::Values(leave_case{"CancelButton",
                                                      [](w_comport& w) { w.cb_cancel->click(); }},
                                           leave_case{"EscapeKey",
                                                      [](w_comport& w) {
                                                          QTest::keyClick(w.sle_timeout,
                                                                          Qt::Key_Escape);
                                                      }}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Return on a drop-down list confirms, writing port 2's default COM2.
TEST_F(Comport, EnterOnAListConfirms) {
    write_ini("");
    w_comport w;
    when_open(w, [&] { QTest::keyClick(w.ddlb_parity, Qt::Key_Return); });
    pb::OpenWithParm(w, 2);
    EXPECT_EQ(message.DoubleParm, 1);
    EXPECT_EQ(written_value(ini_text(), "COM_PORT"), "COM2");
}

// It asks for no close box; a close box that a window manager shows all the same is Cancel.
TEST_F(Comport, HasNoCloseBoxAndACloseRequestCancels) {
    write_ini("[KYV]\nCOM_PORT=COM2\n");
    const auto before = ini_text();
    w_comport w;
    bool closed = false;
    when_open(w, [&] {
        // COM3 is selected first, so a close that wrote anything would change the file. SelectItem
        // takes a 1-based index while activated takes a 0-based one.
        w.ddlb_comport->SelectItem(3);
        emit w.ddlb_comport->activated(2);
        w.close();
        closed = w.is_closed();
    });
    pb::OpenWithParm(w, 1);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_EQ(message.DoubleParm, -1);
    EXPECT_EQ(ini_text(), before) << "nothing is written";
}

// Checked without opening, so the generic title applies. pixels() converts window units.
TEST(ComportLayout, ControlsStandWhereTheirUnitsSay) {
    w_comport w;
    EXPECT_EQ(w.windowTitle(), "Serial Port Configuration");
    EXPECT_EQ(w.pos(), pixels(1075, 485, 0, 0).topLeft());
    EXPECT_EQ(w.size(), pixels(0, 0, 2021, 649).size());
    EXPECT_TRUE(w.isModal());
    EXPECT_EQ(w.font().family(), "Arial");
    EXPECT_EQ(w.font().pointSize(), 10);

    expect_placed({
        {w.st_timeout, "Time Out (msec.)", pixels(819, 329, 476, 77)},
        {w.sle_timeout, "", pixels(846, 421, 421, 93)},
        {w.st_5, "Stop Bits", pixels(1646, 41, 261, 77)},
        {w.st_4, "Word Length", pixels(1262, 41, 353, 81)},
        {w.st_3, "Parity", pixels(965, 41, 174, 73)},
        {w.st_2, "Baud Rate", pixels(481, 37, 293, 77)},
        {w.st_1, "Com Port", pixels(51, 37, 266, 77)},
        {w.cb_cancel, "Cancel", pixels(1642, 417, 247, 109)},
        {w.cb_ok, "OK", pixels(1326, 417, 238, 109)},
    });
    // The time-out edit is empty until the window opens.
    EXPECT_TRUE(w.sle_timeout->text().isEmpty());
    EXPECT_TRUE(w.cb_ok->isDefault());
    EXPECT_FALSE(w.cb_cancel->isDefault());

    const struct {
        pb::dropdownlist* list;
        const char* text;
        std::vector<std::string> items;
        QRect at; // the height is the drop-down part's
    } lists[] = {
        {w.ddlb_stopbits, "Number of stop bits", {"1", "2"}, pixels(1665, 129, 247, 257)},
        {w.ddlb_codelength, "Word Length (bits)", {"7", "8"}, pixels(1326, 129, 247, 249)},
        {w.ddlb_parity, "Parity Selection", {"NONE", "ODD", "EVEN"}, pixels(897, 129, 339, 321)},
        {w.ddlb_baudrate,
         "Baud rate selection",
         {"150", "300", "600", "1200", "2400", "4800", "9600", "19200", "38400"},
         pixels(449, 125, 357, 393)},
        {w.ddlb_comport,
         "Serial Port Selection",
         {"COM1", "COM2", "COM3", "COM4"},
         pixels(14, 125, 343, 389)},
    };
    for (const auto& l : lists) {
        EXPECT_EQ(l.list->Text(), l.text);
        std::vector<std::string> items;
        items.reserve(l.list->count());
        for (int i = 0; i < l.list->count(); ++i)
            items.push_back(l.list->itemText(i).toStdString());
        EXPECT_EQ(items, l.items) << l.text;
        EXPECT_EQ(l.list->pos(), l.at.topLeft()) << l.text;
        EXPECT_EQ(l.list->width(), l.at.width()) << l.text;
        // The list stays within the height of its drop-down part.
        EXPECT_LE(l.list->height(), l.at.height()) << l.text;
        EXPECT_EQ(l.list->palette().color(QPalette::Base), QColor(Qt::white));
    }

    // Tab order runs left to right across the lists, then through the edit and OK to Cancel.
    EXPECT_EQ(
        tab_chain(w.ddlb_comport),
        (std::vector<QWidget*>{w.ddlb_comport, w.ddlb_baudrate, w.ddlb_parity, w.ddlb_codelength,
                               w.ddlb_stopbits, w.sle_timeout, w.cb_ok, w.cb_cancel}));
}

} // namespace
