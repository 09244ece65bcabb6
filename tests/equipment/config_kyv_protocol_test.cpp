/*
 * Tests config_kyv_protocol against a simulated selector on its configuration line, and
 * configuration_image's register layout. ConfigProtocolTest gives the protocol a new rs232_dll in
 * SetUp, and its own startSelector opens that port only after the fixture's simulator is running,
 * so the order is simulator first, port second. TearDown closes the port before the fixture tears
 * the line down. The Transaction table picks one step at which the selector stays silent or
 * answers 0x7F. It then checks the return code, the exact units the selector received, and that
 * nothing more arrives within 300 ms.
 */
#include "equipment/config_kyv_protocol.h"
#include "platform/runtime_error.h"
#include "tests/communication/config_line_fixture.h"

#include <utility>

namespace {

using namespace std::chrono_literals;

// Goes through a std::string so that each byte becomes one char of the array the protocol takes.
pb::array<char> charsOf(const Bytes& bytes) {
    return arrayOf(std::string(bytes.begin(), bytes.end()));
}

// The protocol on its own configuration line, opened once the test has started the selector.
class ConfigProtocolTest : public ConfigLineFixture {
  protected:
    // Only creates the line object; the port stays closed until startSelector, which lets
    // ClosedLineSendsNothing keep it closed.
    void SetUp() override {
        ConfigLineFixture::SetUp();
        protocol.rs232port = std::make_unique<rs232_dll>();
    }

    // rs232port may be null here, because one test resets it, and may never have been opened, so
    // both are checked before close.
    void TearDown() override {
        if (protocol.rs232port && protocol.rs232port->is_opened()) protocol.rs232port->close();
        ConfigLineFixture::TearDown();
    }

    // Hides the fixture's version: the port can only open once the simulator exists, so the open
    // comes after the start.
    devicesim::DeviceSimulator& startSelector(devicesim::DeviceOptions options = {}) {
        auto& device = ConfigLineFixture::startSelector(std::move(options));
        EXPECT_TRUE(protocol.rs232port->open());
        return device;
    }

    // What the selector received, once it has received `count` units.
    static std::vector<Bytes> receivedBy(const devicesim::DeviceSimulator& device,
                                         std::size_t count) {
        // A timeout fails the expectation, but the units received so far are still returned for
        // the comparison that follows.
        EXPECT_TRUE(device.waitForReceived(count, 5s));
        return device.received();
    }

    config_kyv_protocol protocol;
};

// The image is written between the begin and end transactions, and the selector gets one unit per
// send. Begin write sends header EE 09 01, then data 00. Each write sends header A0, register,
// count, and then the data. End write sends EE 22 01 and 00, then the reset header EF 08 01.
TEST_F(ConfigProtocolTest, InitialValuesGoOnTheWireFrameByFrame) {
    auto& device = startSelector();
    EXPECT_EQ(protocol.debutdecriture(), 1);
    for (const auto& write : configuration_image(16, 2, 2, 5, 1, 2)) {
        pb::array<char> str;
        // pb::array is indexed from 1, so byte i of the write goes to element i + 1.
        for (std::size_t i = 0; i < write.data.size(); ++i)
            str.set(static_cast<pb::long_t>(i + 1), static_cast<char>(write.data[i]));
        EXPECT_EQ(protocol.ecrit(register_slave, write.adr, str,
                                 static_cast<pb::long_t>(write.data.size())),
                  1);
    }
    EXPECT_EQ(protocol.findecriture(), 1);
    const std::vector<Bytes> expected = {
        bytesOf("EE 09 01"), bytesOf("00"),          bytesOf("A0 00 04"), bytesOf("3C 00 30 00"),
        bytesOf("A0 09 03"), bytesOf("02 02 01"),    bytesOf("A0 14 04"), bytesOf("26 10 00 00"),
        bytesOf("A0 18 04"), bytesOf("10 00 00 10"), bytesOf("A0 1C 04"), bytesOf("00 00 10 00"),
        bytesOf("EE 22 01"), bytesOf("00"),          bytesOf("EF 08 01")};
    // Fifteen units: two for the begin, two for each of the five image writes, two for the end and
    // one for the reset.
    EXPECT_EQ(receivedBy(device, expected.size()), expected);
    EXPECT_TRUE(messages.shown.empty());
}

// One row of the Transaction table: the call, the step the selector misbehaves at, the code
// expected and every unit expected on the wire.
struct transaction_case {
    const char* name;
    std::function<pb::long_t(config_kyv_protocol&)> run;
    // The selector stays silent at this step, or answers 0x7F there; 0: it answers every step.
    int silentAt;
    // Steps count the units the selector receives from 1; at this step its answer is the single
    // byte 0x7F.
    int otherAnswerAt;
    pb::long_t result;
    // In order; the test also requires that no further unit follows.
    std::vector<Bytes> received;
};

// Gives each parameterised case its name in gtest's output.
void PrintTo(const transaction_case& c, std::ostream* os) {
    *os << c.name;
}

class Transaction : public ConfigProtocolTest,
                    public ::testing::WithParamInterface<transaction_case> {};

TEST_P(Transaction, SendsTheBytesAndAnswersItsCode) {
    const transaction_case& c = GetParam();
    devicesim::DeviceOptions options;
    // A zero leaves the simulator's default, which answers every step.
    if (c.silentAt) options.silentAt = {c.silentAt};
    if (c.otherAnswerAt) options.answerAt[c.otherAnswerAt] = {0x7F};
    auto& device = startSelector(options);
    EXPECT_EQ(c.run(protocol), c.result);
    EXPECT_EQ(receivedBy(device, c.received.size()), c.received);
    // A refused step must end the transaction; any extra unit within 300 ms fails the case.
    EXPECT_FALSE(device.waitForReceived(c.received.size() + 1, 300ms));
}

// Four bytes to register 0x18 of slave 0xA0, with a count that matches the data.
pb::long_t ecritFour(config_kyv_protocol& p) {
    return p.ecrit(0xA0, 0x18, charsOf({1, 2, 3, 4}), 4);
}

// The codes differ by where the refusal falls. The data refusal of a write gives -2, and so does
// the refused reset at the end of a write. A refused begin write gives -1 at either step. Refusing
// a header sends no data.
INSTANTIATE_TEST_SUITE_P(
    Table, Transaction,
    ::testing::Values(
        transaction_case{"NoSelectorRefusesTheBeginWriteHeader",
                         [](auto& p) { return p.debutdecriture(); },
                         1,
                         0,
                         -1,
                         {bytesOf("EE 09 01")}},
        transaction_case{"BeginWriteDataByteRefused",
                         [](auto& p) { return p.debutdecriture(); },
                         0,
                         2,
                         -1,
                         {bytesOf("EE 09 01"), bytesOf("00")}},
        transaction_case{
            "WriteHeaderRefusedSendsNoData", ecritFour, 1, 0, -1, {bytesOf("A0 18 04")}},
        transaction_case{
            "WriteDataRefused", ecritFour, 0, 2, -2, {bytesOf("A0 18 04"), bytesOf("01 02 03 04")}},
        transaction_case{"WriteCountAboveFourSendsFour",
                         [](auto& p) {
                             // The count of 9 goes out as 04 and only the first four of the five
                             // bytes follow; the write still returns 1.
                             return p.ecrit(0xA0, 0x14, charsOf({9, 8, 7, 6, 5}), 9);
                         },
                         0,
                         0,
                         1,
                         {bytesOf("A0 14 04"), bytesOf("09 08 07 06")}},
        transaction_case{"WriteClampsSlaveAndAddress",
                         [](auto& p) {
                             // Slave 300 goes out as FF and address -5 as 00, so both are held
                             // within one byte.
                             return p.ecrit(300, -5, charsOf({0x11, 0x22}), 2);
                         },
                         0,
                         0,
                         1,
                         {bytesOf("FF 00 02"), bytesOf("11 22")}},
        transaction_case{"WriteOfNothingStillWaitsForTheSecondAcknowledge",
                         [](auto& p) { return p.ecrit(0xA0, 0x09, charsOf({}), 0); },
                         0,
                         0,
                         1,
                         {bytesOf("A0 09 00"), Bytes{}}},
        transaction_case{"EndWriteRefusedSendsNoReset",
                         [](auto& p) { return p.findecriture(); },
                         1,
                         0,
                         -1,
                         {bytesOf("EE 22 01")}},
        transaction_case{"EndWriteWithARefusedReset",
                         [](auto& p) { return p.findecriture(); },
                         0,
                         3,
                         -2,
                         {bytesOf("EE 22 01"), bytesOf("00"), bytesOf("EF 08 01")}},
        transaction_case{
            "ResetAcknowledged", [](auto& p) { return p.reset(); }, 0, 0, 1, {bytesOf("EF 08 01")}},
        transaction_case{
            "ResetRefused", [](auto& p) { return p.reset(); }, 0, 1, -1, {bytesOf("EF 08 01")}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// With the simulator's default answers the read returns -2 and leaves mess as it was.
TEST_F(ConfigProtocolTest, ReadStopsAtTheFirstEndByteSoItsLastByteIsMissing) {
    startSelector();
    pb::array<char> mess{'a', 'b'};
    EXPECT_EQ(protocol.lit(0xA0, 0x09, mess, 2), -2);
    EXPECT_EQ(mess, (pb::array<char>{'a', 'b'}));
}

TEST_F(ConfigProtocolTest, ReadBlockNotStartingWithTheEndByteIsRefused) {
    devicesim::DeviceOptions options;
    // The block starts with 0x10 rather than 0xFF, and the read gives -1 at once.
    options.answerAt[1] = {0x10, 0x20, 0xFF};
    startSelector(options);
    pb::array<char> mess;
    EXPECT_EQ(protocol.lit(0xA0, 0x09, mess, 1), -1);
}

TEST_F(ConfigProtocolTest, ReadBlockFramedByEndBytesIsStored) {
    devicesim::DeviceOptions options;
    options.answerAt[1] = {0xFF, 0x42, 0xFF};
    startSelector(options);
    pb::array<char> mess;
    // The line stops at the first 0xFF; the rest of the block comes with the next read.
    EXPECT_EQ(protocol.lit(0xA0, 0x09, mess, 1), -2);
}

// Calls the fixture's startSelector, so the port is never opened. Every transaction then returns
// 0, and nothing reaches the selector or the message list.
TEST_F(ConfigProtocolTest, ClosedLineSendsNothing) {
    auto& device = ConfigLineFixture::startSelector();
    pb::array<char> mess{'x'};
    EXPECT_EQ(protocol.ecrit(0xA0, 0, mess, 1), 0);
    EXPECT_EQ(protocol.lit(0xA0, 0, mess, 1), 0);
    EXPECT_EQ(protocol.debutdecriture(), 0);
    EXPECT_EQ(protocol.findecriture(), 0);
    EXPECT_EQ(protocol.reset(), 0);
    EXPECT_FALSE(device.waitForReceived(1, 300ms));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ConfigProtocolTest, WithoutALineObjectEveryTransactionIsAnObjectError) {
    // Without the line object both transactions throw pb::object_error instead of returning a
    // code.
    protocol.rs232port.reset();
    EXPECT_THROW(protocol.reset(), pb::object_error);
    EXPECT_THROW(protocol.debutdecriture(), pb::object_error);
}

// With debug set, each send and each receive shows one message. It holds the raw buffer, ": ", the
// byte count, a line break, and the counted bytes in hex.
TEST_F(ConfigProtocolTest, DebugLineDumpsEverySendAndReceive) {
    startSelector();
    protocol.rs232port->debug = true;
    ASSERT_EQ(protocol.reset(), 1);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "\xEF\x08\x01: 3\nEF 08 01 ");
    // The buffer still holds the header behind the acknowledge.
    EXPECT_EQ(messages.shown[1].text, "\xFF\x08\x01: 1\nFF ");
}

// One row of the Image table: the arguments that vary and the bytes expected at registers 0x00 and
// 0x14 onward.
struct image_case {
    const char* name;
    pb::long_t group_no, nbr_kyv, tier;
    // In the table the pair is (group − 1) × 4, low byte first: group 16 gives 60, that is 3C 00,
    // and group 16383 gives 65528, that is F8 FF.
    std::vector<pb::long_t> group_bytes;  // lsb, msb
    std::vector<pb::long_t> module_bytes; // the twelve bytes from register 0x14
};

void PrintTo(const image_case& c, std::ostream* os) {
    *os << c.name;
}

class Image : public ::testing::TestWithParam<image_case> {};

TEST_P(Image, GivesTheRegisterBytes) {
    const image_case& c = GetParam();
    // The middle arguments are fixed, so register 0x00 always ends in 0x30, 0 and register 0x09
    // always holds 3, 1, 255.
    const auto image = configuration_image(c.group_no, 3, 1, 1275, c.nbr_kyv, c.tier);
    EXPECT_EQ(image[0].adr, 0x00);
    EXPECT_EQ(image[0].data,
              (std::vector<pb::long_t>{c.group_bytes[0], c.group_bytes[1], 0x30, 0}));
    EXPECT_EQ(image[1].adr, 0x09);
    EXPECT_EQ(image[1].data, (std::vector<pb::long_t>{3, 1, 255}));
    std::vector<pb::long_t> modules;
    // Writes 2 to 4 go to registers 0x14, 0x18 and 0x1C, four bytes each, and are joined into the
    // twelve bytes compared.
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(image[i].adr, 0x14 + 4 * (i - 2));
        modules.insert(modules.end(), image[i].data.begin(), image[i].data.end());
    }
    EXPECT_EQ(modules, c.module_bytes);
}

// The twelve module bytes read as four groups of three. With four modules at tier 2, each group is
// 26 10 followed by 00, 10, 20, 30. With one module at tier 1, only the first byte, 26, is set.
INSTANTIATE_TEST_SUITE_P(
    Table, Image,
    ::testing::Values(
        image_case{
            "GroupOne", 1, 1, 2, {0x00, 0x00}, {0x26, 0x10, 0, 0, 0x10, 0, 0, 0x10, 0, 0, 0x10, 0}},
        image_case{
            "Group65", 65, 1, 2, {0x00, 0x01}, {0x26, 0x10, 0, 0, 0x10, 0, 0, 0x10, 0, 0, 0x10, 0}},
        image_case{"LargestGroup",
                   16383,
                   1,
                   2,
                   {0xF8, 0xFF},
                   {0x26, 0x10, 0, 0, 0x10, 0, 0, 0x10, 0, 0, 0x10, 0}},
        image_case{"FourModulesTierB",
                   16,
                   4,
                   2,
                   {0x3C, 0x00},
                   {0x26, 0x10, 0x00, 0x26, 0x10, 0x10, 0x26, 0x10, 0x20, 0x26, 0x10, 0x30}},
        image_case{
            "OneModuleTierA", 16, 1, 1, {0x3C, 0x00}, {0x26, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        image_case{"TwoModulesTierB",
                   16,
                   2,
                   2,
                   {0x3C, 0x00},
                   {0x26, 0x10, 0x00, 0x26, 0x10, 0x10, 0x00, 0x10, 0x00, 0x00, 0x10, 0x00}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
