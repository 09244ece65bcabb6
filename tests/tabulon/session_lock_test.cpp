#include "own_data_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Another program holds a lock longer than the program's bound: reads and writes give up with
// the database's text after about the bound, leave nothing open and memory as the table;
// meanwhile the pointer is the hourglass, and it is the arrow again afterwards. The data source
// itself would wait an hour, and both drivers take a bound of 0 for no bound at all.
class LockHeld : public OwnDataSource, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        const bool sqlite = current_backend() == backend::sqlite;
        open_source(sqlite ? "Timeout=3600000\n" : "", "");
        ASSERT_EQ(
            pb::SetProfileString(ini_path, "Database", "LockTimeout", std::to_string(GetParam())),
            1);
        pb::set_database_wait_hook([this](bool waiting) { waits.push_back(waiting); });
    }
    void TearDown() override {
        pb::set_database_wait_hook({});
        release();
        OwnDataSource::TearDown();
    }
    // A second program writes without committing: its lock is held until released.
    void hold() {
        holder = std::make_unique<sql_session>(connection);
        if (current_backend() == backend::sqlite) {
            holder->exec("BEGIN EXCLUSIVE");
        } else {
            holder->exec("BEGIN");
            holder->exec("LOCK TABLE system_vmx IN ACCESS EXCLUSIVE MODE");
        }
    }
    void release() {
        if (!holder) return;
        holder->exec("ROLLBACK");
        holder.reset();
    }
    std::string lock_text() const {
        return current_backend() == backend::sqlite ? "locked" : "lock timeout";
    }
    // How long an operation that meets the lock may take: `bounds` times the bound, and never
    // less than the work around the wait needs on a loaded machine.
    std::chrono::milliseconds allowed(double bounds) const {
        return std::chrono::milliseconds(
            std::max(static_cast<long>(bounds * GetParam() * 1000), 1500L));
    }
    template <class F> std::chrono::milliseconds timed(F&& f) {
        const auto start = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
    }
    std::unique_ptr<sql_session> holder;
    std::vector<bool> waits;
};

TEST_P(LockHeld, WritesGiveUpWithTheDatabasesText) {
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
    db.messageactive(true);
    const auto before = table();
    for (const auto& c : write_cases) {
        SCOPED_TRACE(c.name);
        net.messages.shown.clear();
        waits.clear();
        hold();
        long result = 0;
        // A failed write is not read back nor its connection made anew while the lock holds:
        // each would wait once more.
        EXPECT_LT(timed([&] { result = c.write(db); }), allowed(1.5));
        EXPECT_LT(result, 1);
        release();
        ASSERT_FALSE(net.messages.shown.empty());
        EXPECT_EQ(net.messages.shown[0].title, c.title);
        EXPECT_NE(net.messages.shown[0].text.find(lock_text()), std::string::npos)
            << net.messages.shown[0].text;
        EXPECT_EQ(waits.size() % 2, 0u) << "every wait ends";
        ASSERT_FALSE(waits.empty()) << "the pointer showed the wait";
        EXPECT_TRUE(waits.front());
        EXPECT_EQ(table(), before);
        expect_memory_is_the_table();
        expect_no_open_transaction();
    }
    EXPECT_EQ(write_cases[0].write(db), 1) << "once the lock is gone " << sqlca.SQLErrText;
    EXPECT_EQ(db.closedatabase(), 1);
}

TEST_P(LockHeld, OpeningGivesUpWithTheDatabasesText) {
    db.messageactive(true);
    hold();
    long result = 0;
    // The embedded database's connection meets the lock once and its first read again.
    EXPECT_LT(timed([&] { result = db.opendatabase(); }), allowed(1.75));
    EXPECT_EQ(result, -1);
    release();
    ASSERT_EQ(net.messages.shown.size(), 1u);
    EXPECT_EQ(net.messages.shown[0].title, "DataBase:  OpenDataBase");
    EXPECT_NE(net.messages.shown[0].text.find(lock_text()), std::string::npos)
        << net.messages.shown[0].text;
    EXPECT_EQ(db.gds_system_vmx, nullptr);
    EXPECT_FALSE(sqlca.connected()) << "nothing is left open";
    ASSERT_FALSE(waits.empty());
    EXPECT_EQ(waits.size() % 2, 0u);
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
}

// Seconds of "LockTimeout": a bound long enough to tell one wait from two, and none.
INSTANTIATE_TEST_SUITE_P(Bounds, LockHeld, ::testing::Values(2, 0), [](const auto& bound) {
    return "LockTimeout" + std::to_string(bound.param);
});

} // namespace
