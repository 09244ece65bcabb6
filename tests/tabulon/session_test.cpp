#include "network_test.h"

#include "platform/profile.h"
#include "platform/transaction.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

using namespace testing_support;
using tabulon::db_adressable;
using tabulon::new_input;
using tabulon::rows_in_memory;
using tabulon::tap_data;

namespace {

namespace fs = std::filesystem;

// The attributes of an ODBC connection string, in order.
std::vector<std::pair<std::string, std::string>> attributes(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, ';');)
        if (auto eq = part.find('='); eq != std::string::npos)
            out.emplace_back(part.substr(0, eq), part.substr(eq + 1));
    return out;
}

// The program on a data source of the test's own over the test's database (or, with
// `database_file`, another SQLite file), with driver attributes and INI keys of its own. The
// test's second connection reads the same database.
class OwnDataSource : public ::testing::Test {
  protected:
    void open_source(const std::string& extra_dsn_lines, const std::string& extra_ini_lines,
                     const std::string& database_file = {}) {
        const std::string dsn = "kyvown" + std::to_string(++sources);
        std::ofstream odbc_ini(scratch_dir() + "/odbc.ini", std::ios::app);
        odbc_ini << "[" << dsn << "]\n";
        for (auto& [key, value] : attributes(net.connection_string())) {
            if (key == "UID" || key == "PWD" || key == "Timeout") continue;
            if (key == "Database" && !database_file.empty()) value = database_file;
            if (key == "Port" && !port.empty()) value = port;
            odbc_ini << key << "=" << value << "\n";
        }
        odbc_ini << extra_dsn_lines;
        odbc_ini.close();
        connection = net.connection_string();
        if (!database_file.empty())
            connection = "Driver=SQLite3;Database=" + database_file + ";Timeout=2000";
        std::string ini = read_file(net.ini_path());
        ini.replace(ini.find("Database=" + net.dsn()), ("Database=" + net.dsn()).size(),
                    "Database=" + dsn);
        ini_path = scratch_dir() + "/" + dsn + ".ini";
        std::ofstream(ini_path) << ini << extra_ini_lines;
        inifile = ini_path;
        second = std::make_unique<sql_session>(connection);
    }
    void TearDown() override {
        db.closedatabase();
        second.reset();
    }

    table_rows table() {
        return second->rows("SELECT * FROM system_vmx ORDER BY sys_group_no, sys_tap_no");
    }
    std::string count(const std::string& where) {
        return second->value("SELECT COUNT(*) FROM system_vmx WHERE " + where).value_or("?");
    }
    // Memory holds what the table holds, row for row.
    void expect_memory_is_the_table() {
        const auto saved = sqlca.saved_state();
        auto rows = table();
        auto mine = rows_in_memory(db);
        EXPECT_EQ(mine.size(), rows.size()) << "memory has as many rows as the table";
        for (const auto& row : rows) {
            const long g = std::stol(row[0].value_or("-1")), t = std::stol(row[1].value_or("-1"));
            tap_data tap;
            ASSERT_EQ(db.gettapdata(g, t, tap), 1) << g << "," << t << " is in the table";
            EXPECT_EQ(tap.client_alias.value_or(""), row[6].value_or("")) << g << "," << t;
            EXPECT_EQ(tap.couleur.value_or(""), row[12].value_or("")) << g << "," << t;
            EXPECT_EQ(tap.status.value_or(""), row[10].value_or("")) << g << "," << t;
            EXPECT_EQ(tap.parent_group_no, std::stol(row[13].value_or("-1"))) << g << "," << t;
            EXPECT_EQ(tap.parent_tap_no, std::stol(row[14].value_or("-1"))) << g << "," << t;
        }
        EXPECT_EQ(db.gds_system_vmx->modifiedcount(), 0);
        EXPECT_EQ(db.gds_system_vmx->deletedcount(), 0);
        sqlca.restore(saved);
    }
    void expect_no_open_transaction() {
        if (current_backend() == backend::sqlite)
            EXPECT_NO_THROW(second->exec("UPDATE system_vmx SET couleur = couleur WHERE "
                                         "sys_group_no = -5"));
        else
            EXPECT_EQ(second->value("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                    "current_database() AND state LIKE 'idle in transaction%'"),
                      "0");
    }

    test_network net;
    db_adressable db;
    std::string connection, ini_path;
    std::string port; // the server's port that the data source names, where not the server's own
    std::unique_ptr<sql_session> second;
    static inline int sources = 0;
};

// Every write path, each on an input of its own of the demo network, and what the table holds
// when it was stored.
struct write_case {
    const char* name;
    const char* title;
    std::function<long(db_adressable&)> write;
    const char* stored_where; // a condition met by one row once the write is stored
    const char* rows_after;   // the table's row count once it is stored
};

const write_case write_cases[] = {
    {"settap", "DataBase:  ModifyTapData",
     [](db_adressable& db) {
         tap_data t;
         db.gettapdata(20, 2, t);
         t.couleur = "settap";
         t.changed = true;
         return long(db.settap(t));
     },
     "sys_group_no = 20 AND sys_tap_no = 2 AND couleur = 'settap'", "70"},
    {"modifytapdata", "DataBase:  ModifyTapData",
     [](db_adressable& db) {
         tap_data t;
         db.extracttapdata(3, t);
         t.couleur = "modifytapdata";
         t.changed = true;
         return long(db.modifytapdata(3, t));
     },
     "couleur = 'modifytapdata'", "70"},
    {"inserttap", "DataBase:  ModifyTapData",
     [](db_adressable& db) {
         tap_data t = new_input(4, 1);
         return long(db.inserttap(t));
     },
     "sys_group_no = 4 AND sys_tap_no = 1", "71"},
    {"deletetap", "DataBase:  DeleteTap",
     [](db_adressable& db) {
         tap_data t;
         db.gettapdata(20, 7, t);
         return long(db.deletetap(t));
     },
     "NOT EXISTS (SELECT 1 FROM system_vmx WHERE sys_group_no = 20 AND sys_tap_no = 7) AND "
     "sys_group_no = 0 AND sys_tap_no = 0",
     "69"},
    {"movetap", "DataBase:  ModifyTapData",
     [](db_adressable& db) {
         tap_data from, to;
         db.gettapdata(20, 8, from);
         to = from;
         to.group_no = 21;
         to.tap_no = 9;
         to.from_database = false;
         return long(db.movetap(from, to));
     },
     "sys_group_no = 21 AND sys_tap_no = 9 AND NOT EXISTS (SELECT 1 FROM system_vmx WHERE "
     "sys_group_no = 20 AND sys_tap_no = 8)",
     "70"},
    {"set_on", "DataBase:  ModifyTapData",
     [](db_adressable& db) {
         tap_data t;
         db.gettapdata(20, 4, t);
         return long(db.set_on(t) && !t.changed);
     },
     "sys_group_no = 20 AND sys_tap_no = 4 AND sys_status = 'ON'", "70"},
};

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

// A TCP proxy on loopback between the program and the server, on a thread of its own. Armed, it
// passes the next COMMIT on, drops the server's answer and cuts that connection; told so, it
// then refuses every new connection until released.
class loopback_proxy {
  public:
    explicit loopback_proxy(int server_port) : server_port_(server_port) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, as_sockaddr(address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, as_sockaddr(address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~loopback_proxy() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    loopback_proxy(const loopback_proxy&) = delete;
    loopback_proxy& operator=(const loopback_proxy&) = delete;

    int port() const { return port_; }
    std::atomic<bool> cut_after_commit{false};
    std::atomic<bool> refuse_after_cut{false};
    std::atomic<bool> refusing{false};
    std::atomic<int> cuts{0};

  private:
    static sockaddr_in loopback(int port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        return a;
    }
    static sockaddr* as_sockaddr(sockaddr_in& a) { return reinterpret_cast<sockaddr*>(&a); }
    static bool send_all(int fd, const char* data, ssize_t n) {
        while (n > 0) {
            const ssize_t sent = ::send(fd, data, static_cast<std::size_t>(n), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            data += sent;
            n -= sent;
        }
        return true;
    }
    struct link {
        int client, server;
        bool commit_passed = false;
    };
    void accept_one() {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        sockaddr_in address = loopback(server_port_);
        const int server = refusing ? -1 : ::socket(AF_INET, SOCK_STREAM, 0);
        if (server < 0 || ::connect(server, as_sockaddr(address), sizeof address) != 0) {
            if (server >= 0) ::close(server);
            ::close(client);
            return;
        }
        links_.push_back({client, server});
    }
    // False when the link is to be cut.
    bool pass(link& l, bool from_client) {
        char buffer[65536];
        const ssize_t n = ::read(from_client ? l.client : l.server, buffer, sizeof buffer);
        if (n <= 0) return false;
        if (!from_client && l.commit_passed) {
            cut_after_commit = false;
            if (refuse_after_cut) refusing = true;
            ++cuts;
            return false;
        }
        if (from_client && cut_after_commit &&
            std::string_view(buffer, static_cast<std::size_t>(n)).find("COMMIT") !=
                std::string_view::npos)
            l.commit_passed = true;
        return send_all(from_client ? l.server : l.client, buffer, n);
    }
    void run() {
        while (!stop_) {
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (const auto& l : links_) {
                fds.push_back({l.client, POLLIN, 0});
                fds.push_back({l.server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
            const std::size_t polled = links_.size();
            for (std::size_t i = 0; i < polled; ++i) {
                auto& l = links_[i];
                bool open = true;
                for (int side = 0; side < 2 && open; ++side)
                    if (fds[1 + 2 * i + static_cast<std::size_t>(side)].revents != 0)
                        open = pass(l, side == 0);
                if (!open) {
                    ::close(l.client);
                    ::close(l.server);
                    l.client = -1;
                }
            }
            std::erase_if(links_, [](const link& l) { return l.client < 0; });
            if (fds[0].revents & POLLIN) accept_one();
        }
        for (const auto& l : links_) {
            ::close(l.client);
            ::close(l.server);
        }
    }

    int server_port_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<link> links_;
    std::thread thread_;
};

// The server receives a write's COMMIT and its answer is lost with the connection. Where the
// server can be reached again, the program connects afresh, reads the rows back and answers
// what the table holds; where it cannot, the answer says that the outcome is unknown and memory
// keeps what it showed, and the next write, once the server is back, connects afresh.
class LostAnswer : public OwnDataSource, public ::testing::WithParamInterface<bool> {};

TEST_P(LostAnswer, IsSettledByWhatTheTableHolds) {
    if (current_backend() != backend::postgresql)
        GTEST_SKIP() << "the embedded database has no connection to lose";
    const bool reachable = GetParam();
    const char* server_port = std::getenv("TAPMANAGER_TEST_PG_PORT");
    ASSERT_NE(server_port, nullptr);
    loopback_proxy proxy(std::stoi(server_port));
    ASSERT_GT(proxy.port(), 0);
    port = std::to_string(proxy.port());
    open_source("", "");
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
    db.messageactive(true);
    int cuts = 0;
    for (const auto* c : {&write_cases[0], &write_cases[2], &write_cases[3]}) {
        SCOPED_TRACE(c->name);
        net.messages.shown.clear();
        const auto memory_before = rows_in_memory(db);
        proxy.refuse_after_cut = !reachable;
        proxy.cut_after_commit = true;
        const long result = c->write(db);
        EXPECT_EQ(proxy.cuts, ++cuts) << "the answer to the COMMIT was lost";
        EXPECT_EQ(count(c->stored_where), "1") << "the server stored the write";
        if (reachable) {
            EXPECT_EQ(result, 1) << sqlca.SQLErrText;
            EXPECT_TRUE(net.messages.shown.empty()) << net.messages.shown[0].text;
            expect_memory_is_the_table();
        } else {
            EXPECT_EQ(result, -1);
            ASSERT_EQ(net.messages.shown.size(), 1u);
            const auto& text = net.messages.shown[0].text;
            EXPECT_EQ(net.messages.shown[0].title, c->title);
            EXPECT_NE(text.find("the outcome of the write is unknown"), std::string::npos) << text;
            EXPECT_NE(text.find("shown at the next start"), std::string::npos) << text;
            EXPECT_EQ(rows_in_memory(db), memory_before) << "memory shows what it showed";
            EXPECT_EQ(db.gds_system_vmx->modifiedcount(), 0);
            proxy.refusing = false;
            tap_data next;
            ASSERT_EQ(db.gettapdata(20, 30, next), 1);
            next.couleur = c->name;
            next.changed = true;
            EXPECT_EQ(db.settap(next), 1) << "the next write connects afresh " << sqlca.SQLErrText;
            EXPECT_EQ(count("sys_group_no = 20 AND sys_tap_no = 30 AND couleur = '" +
                            std::string(c->name) + "'"),
                      "1");
        }
        expect_no_open_transaction();
    }
    EXPECT_EQ(db.closedatabase(), 1) << sqlca.SQLErrText;
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
    expect_memory_is_the_table();
}

INSTANTIATE_TEST_SUITE_P(Server, LostAnswer, ::testing::Bool(), [](const auto& reachable) {
    return reachable.param ? std::string("Reachable") : std::string("Unreachable");
});

} // namespace
