#include "own_data_source.h"

#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

namespace {

// The program's database on a small file system of the test's own, which then runs full.
class FullDisk : public OwnDataSource {
  protected:
    void SetUp() override {
        if (current_backend() != backend::sqlite)
            GTEST_SKIP() << "a full disk is the embedded database's case";
        mount_point = scratch_dir() + "/small-disk";
        fs::create_directories(mount_point);
        if (::mount("tapmanager-test", mount_point.c_str(), "tmpfs", 0, "size=1m") != 0)
            GTEST_SKIP() << "no file system of the test's own can be mounted here";
        mounted = true;
        const std::string file = mount_point + "/network.db";
        fs::copy_file(attributes(net.connection_string())[1].second, file);
        open_source("", "", file);
        ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
        db.messageactive(true);
    }
    void TearDown() override {
        OwnDataSource::TearDown();
        if (mounted) ::umount2(mount_point.c_str(), MNT_DETACH);
    }
    // Fills what is left of the file system.
    void fill() {
        std::ofstream filler(mount_point + "/filler", std::ios::binary);
        const std::string block(512, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) &&
               filler.flush()) {
        }
    }
    void make_room() { fs::remove(mount_point + "/filler"); }

    std::string mount_point;
    bool mounted = false;
};

// Once a write found the disk full, the session is sound again: every later write answers
// what the table then holds, memory agrees, and the database closes cleanly.
TEST_F(FullDisk, EveryWriteAnswersWhatTheTableHoldsAfterwards) {
    for (const auto& c : write_cases) {
        SCOPED_TRACE(c.name);
        const auto before = table();
        net.messages.shown.clear();
        fill();
        EXPECT_LT(c.write(db), 1) << "nothing could be stored";
        make_room();
        ASSERT_FALSE(net.messages.shown.empty());
        EXPECT_EQ(net.messages.shown[0].title, c.title);
        EXPECT_NE(net.messages.shown[0].text.find("full"), std::string::npos)
            << net.messages.shown[0].text;
        EXPECT_EQ(table(), before) << "the table holds what it held";
        expect_memory_is_the_table();
        expect_no_open_transaction();
    }
    for (const auto& c : write_cases) {
        SCOPED_TRACE(std::string(c.name) + " with room again");
        net.messages.shown.clear();
        EXPECT_EQ(c.write(db), 1) << sqlca.SQLErrText;
        EXPECT_TRUE(net.messages.shown.empty()) << net.messages.shown[0].text;
        EXPECT_EQ(count(c.stored_where), "1");
        expect_memory_is_the_table();
        expect_no_open_transaction();
    }
    EXPECT_EQ(count("1 = 1"), "70") << "one insert, one delete, one move";
    EXPECT_EQ(db.closedatabase(), 1) << sqlca.SQLErrText;
}

// How many of this process's open files are the database file.
std::size_t handles_on(const std::string& file) {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(entry.path(), ec) == file) ++n;
    }
    return n;
}

// Writes that fail on a full disk each connect afresh, and free what they replace: the program
// holds one connection to the file however many writes failed, and none once closed.
TEST_F(FullDisk, FailedWritesLeaveOneConnectionAndClosingReleasesIt) {
    const std::string file = mount_point + "/network.db";
    const auto open_before = handles_on(file); // the program's and the test's own
    fill();
    for (int i = 1; i <= 30; ++i) {
        SCOPED_TRACE(i);
        tap_data tap;
        ASSERT_EQ(db.gettapdata(20, 2, tap), 1);
        tap.couleur = "attempt " + std::to_string(i);
        tap.changed = true;
        EXPECT_LT(db.settap(tap), 1);
        EXPECT_LE(handles_on(file), open_before);
    }
    make_room();
    EXPECT_EQ(write_cases[0].write(db), 1) << sqlca.SQLErrText;
    EXPECT_EQ(db.closedatabase(), 1) << sqlca.SQLErrText;
    EXPECT_EQ(handles_on(file), open_before - 1) << "the program holds nothing of the file";
}

// A connection made while the file could only be read is not kept for writing: once the file
// can be written again, the write after the refused one goes through.
TEST_F(FullDisk, ReadOnlyConnectionIsNotKeptForWriting) {
    db.closedatabase();
    second.reset(); // a file open for writing keeps the file system writable
    ASSERT_EQ(::mount(nullptr, mount_point.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=1m"), 0);
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
    ASSERT_EQ(::mount(nullptr, mount_point.c_str(), nullptr, MS_REMOUNT, "size=1m"), 0);
    second = std::make_unique<sql_session>(connection);
    net.messages.shown.clear();
    EXPECT_LT(write_cases[0].write(db), 1) << "written on a connection that can only read";
    ASSERT_FALSE(net.messages.shown.empty());
    EXPECT_NE(net.messages.shown[0].text.find("readonly"), std::string::npos)
        << net.messages.shown[0].text;
    expect_memory_is_the_table();
    for (const auto& c : write_cases) {
        SCOPED_TRACE(c.name);
        net.messages.shown.clear();
        EXPECT_EQ(c.write(db), 1) << sqlca.SQLErrText;
        EXPECT_EQ(count(c.stored_where), "1");
        expect_memory_is_the_table();
    }
}

// An error that leaves the server's transaction aborted (the driver rolls nothing back by
// itself): the next write of the session is not refused for it.
TEST_F(OwnDataSource, AbortedTransactionIsNotCarriedIntoTheNextWrite) {
    if (current_backend() != backend::postgresql)
        GTEST_SKIP() << "the embedded database aborts no transaction";
    open_source("Protocol=7.4-0\n", "");
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
    db.messageactive(true);
    const auto before = table();
    tap_data twin = new_input(10, 2); // the key exists
    EXPECT_EQ(db.inserttap(twin), -1);
    ASSERT_EQ(net.messages.shown.size(), 1u);
    EXPECT_NE(net.messages.shown[0].text.find("duplicate key"), std::string::npos);
    EXPECT_EQ(table(), before);
    expect_memory_is_the_table();
    expect_no_open_transaction();
    for (const auto& c : write_cases) {
        SCOPED_TRACE(c.name);
        net.messages.shown.clear();
        EXPECT_EQ(c.write(db), 1) << sqlca.SQLErrText;
        EXPECT_TRUE(net.messages.shown.empty()) << net.messages.shown[0].text;
        EXPECT_EQ(count(c.stored_where), "1");
        expect_memory_is_the_table();
    }
    EXPECT_EQ(db.closedatabase(), 1) << sqlca.SQLErrText;
}

// The server ends the program's connection: the next write fails and says so, memory and
// table agree, the write after it connects afresh, and the database still closes and opens.
TEST_F(OwnDataSource, KilledConnectionLeavesASessionThatCloses) {
    if (current_backend() != backend::postgresql)
        GTEST_SKIP() << "the embedded database has no server";
    open_source("", "");
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
    db.messageactive(true);
    for (const auto& c : write_cases) {
        SCOPED_TRACE(c.name);
        const auto before = table();
        second->exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                     "current_database() AND pid <> pg_backend_pid()");
        net.messages.shown.clear();
        EXPECT_LT(c.write(db), 1);
        ASSERT_FALSE(net.messages.shown.empty());
        EXPECT_EQ(net.messages.shown[0].text.rfind("ERROR(", 0), 0u);
        EXPECT_EQ(table(), before);
        expect_memory_is_the_table();
        net.messages.shown.clear();
        EXPECT_EQ(c.write(db), 1) << sqlca.SQLErrText;
        EXPECT_EQ(count(c.stored_where), "1");
        expect_memory_is_the_table();
    }
    EXPECT_EQ(db.closedatabase(), 1) << sqlca.SQLErrText;
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
    expect_memory_is_the_table();
}

} // namespace
