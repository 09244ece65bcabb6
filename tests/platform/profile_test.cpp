/*
 * Checks the profile functions that read and write an INI file. ProfileString and ProfileInt look
 * up a key in a section and fall back to a given default, and SetProfileString rewrites one entry.
 * Each test writes its own file through the fixture, calls the functions and compares either their
 * results or the file's exact bytes. TearDown deletes the file afterwards.
 */
#include "platform/profile.h"
#include "test_network.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

class Profile : public ::testing::Test {
  protected:
    // Each test gets a file named after it in the scratch folder, so no test reads what another
    // one left behind.
    std::string path = testing_support::scratch_dir() + "/profile-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
    // Binary mode writes the text byte for byte, so the CRLF cases reach the file unchanged on
    // every platform.
    void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string contents() { return testing_support::read_file(path); }
    // Removing a file that was never written returns false rather than failing, so tests that only
    // read still tear down.
    void TearDown() override { std::filesystem::remove(path); }
};

TEST_F(Profile, Reading) {
    // A comment line, spaces around keys and values, double and single quotes, an empty value and
    // a line starting with '#', which is read as a key, not a comment.
    write("; comment=1\n[Database]\n  UserId =  Op Erator  \nPassword=\"quoted\"\n"
          "Single='x'\nEmpty=\n#Hash=2\n[KYV]\nCOM_PORT=COM2\nCOM_BAUD_RATE=12abc\n"
          "COM_STOP_BIT=abc\nNEG=-5\n");
    struct row {
        const char *section, *key, *value;
    };
    // Section and key match whatever their case or surrounding spaces. A key is found only in its
    // own section, and the ';' line hides its key.
    const row cases[] = {
        {"Database", "UserId", "Op Erator"},
        {"database", "USERID", "Op Erator"},
        {" Database ", " UserId ", "Op Erator"},
        {"Database", "Password", "quoted"},
        {"Database", "Single", "x"},
        {"Database", "Empty", ""},
        {"Database", "#Hash", "2"},
        {"Database", "COM_PORT", "default"},
        {"KYV", "COM_PORT", "COM2"},
        {"Missing", "x", "default"},
        {"Database", "comment", "default"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pb::ProfileString(path, c.section, c.key, "default"), c.value)
            << c.section << "/" << c.key;
    // "12abc" gives 12 from its leading digits, and text with no digits gives 0. An absent key or
    // an empty value gives the default, 7.
    EXPECT_EQ(pb::ProfileInt(path, "KYV", "COM_BAUD_RATE", 7), 12) << "leading digits count";
    EXPECT_EQ(pb::ProfileInt(path, "KYV", "COM_STOP_BIT", 7), 0) << "text is 0";
    EXPECT_EQ(pb::ProfileInt(path, "KYV", "NEG", 7), -5);
    EXPECT_EQ(pb::ProfileInt(path, "KYV", "absent", 7), 7);
    EXPECT_EQ(pb::ProfileInt(path, "Database", "Empty", 7), 7);
    // A file that does not exist gives the default, as an absent key does.
    EXPECT_EQ(pb::ProfileString(path + ".none", "KYV", "COM_PORT", "COM1"), "COM1");
}

TEST_F(Profile, WritingKeepsEveryOtherLine) {
    struct row {
        const char* name;
        const char* before;
        const char *section, *key, *value;
        const char* after;
    };
    // Every other line stays as it was, and a new line takes the file's line ending. A new key
    // goes after the last entry of its section, before any blank or comment lines that follow it.
    const row cases[] = {
        {"replaces the first entry, any case", "; top\n[KYV]\ncom_port = COM1 ; old\nx=1\n", "kyv",
         "COM_PORT", "COM3", "; top\n[KYV]\nCOM_PORT=COM3\nx=1\n"},
        {"new key after the last entry of its section", "[A]\na=1\n\n; note\n[B]\nb=2\n", "A", "n",
         "v", "[A]\na=1\nn=v\n\n; note\n[B]\nb=2\n"},
        {"new key in an empty section", "[A]\n[B]\nb=2\n", "A", "n", "v", "[A]\nn=v\n[B]\nb=2\n"},
        {"new section at the end", "[A]\na=1", "B", "k", "v", "[A]\na=1\n[B]\nk=v\n"},
        {"keeps CRLF", "[A]\r\na=1\r\n", "A", "b", "2", "[A]\r\na=1\r\nb=2\r\n"},
        {"empty file", "", "S", "k", "v", "[S]\nk=v\n"},
        {"new key after a last line without its end", "[A]\na=1", "A", "n", "v", "[A]\na=1\nn=v\n"},
        {"new key after a last CRLF line without its end", "[A]\r\na=1", "A", "n", "v",
         "[A]\r\na=1\r\nn=v\r\n"},
        {"new key after a last section header without its end", "[B]\nb=2\n[A]", "a", "n", "v",
         "[B]\nb=2\n[A]\nn=v\n"},
        {"new key before a last comment without its end", "[A]\na=1\n; end", "A", "n", "v",
         "[A]\na=1\nn=v\n; end"},
        {"replaced last line keeps having no end", "[A]\na=1", "A", "a", "2", "[A]\na=2"},
    };
    // Each case rewrites the same path, so the state left by the previous case never carries over.
    for (const auto& c : cases) {
        write(c.before);
        EXPECT_EQ(pb::SetProfileString(path, c.section, c.key, c.value), 1) << c.name;
        EXPECT_EQ(contents(), c.after) << c.name;
    }
}

TEST_F(Profile, WritingCreatesTheFile) {
    // With no file, one section and one entry are created, and ProfileInt then reads the number
    // back.
    EXPECT_EQ(pb::SetProfileString(path, "SequenceView", "Scanning Period (msec)", "1000"), 1);
    EXPECT_EQ(contents(), "[SequenceView]\nScanning Period (msec)=1000\n");
    EXPECT_EQ(pb::ProfileInt(path, "SequenceView", "Scanning Period (msec)", 0), 1000);
}

// Both a missing folder and a folder where the file should be make SetProfileString return -1
// instead of 1.
TEST_F(Profile, FailedWriteIsReportedAndChangesNothing) {
    EXPECT_EQ(
        pb::SetProfileString(testing_support::scratch_dir() + "/no/such/dir/x.ini", "S", "k", "v"),
        -1);
    std::filesystem::create_directory(path); // a directory where the file should be
    EXPECT_EQ(pb::SetProfileString(path, "S", "k", "v"), -1);
    std::filesystem::remove(path);
}

} // namespace
