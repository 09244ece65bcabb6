#include "write_failure.h"

#include <fcntl.h>
#include <sched.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// The server ends the program's connection between the opening and a write: that write
// answers -1 with the driver's text and leaves memory and table as they were, and the session
// connects afresh, so that the next write goes through.
TEST_F(WriteFailure, ServerGoneAwayGivesAnErrorAndKeepsMemory) {
    if (current_backend() != backend::postgresql)
        GTEST_SKIP() << "the embedded database has no server";
    db.messageactive(true);
    for (const auto& path : write_paths) {
        SCOPED_TRACE(path.name);
        net.sql().exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                       "current_database() AND pid <> pg_backend_pid()");
        const auto table_before = table();
        expect_write_fails_keeping_memory(db, path, net.messages);
        EXPECT_EQ(table(), table_before);
        expect_next_write_sends_only_itself(table_before);
    }
}

// A PostgreSQL server of this test alone, on loopback unless told otherwise, that the test can
// stop and start again.
class private_server {
  public:
    // `inside` runs the server's programs elsewhere (another network namespace), where it
    // listens on `address`.
    explicit private_server(std::string inside = {}, std::string address = "127.0.0.1")
        : inside_(std::move(inside)), address_(std::move(address)) {
        dir_ = scratch_dir() + "/private-pg";
        run("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'" +
            (getuid() == 0 ? " && chown postgres: '" + dir_ + "'" : std::string()));
        bin_ = "$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)";
        as_ = inside_ + (getuid() == 0 ? "runuser -u postgres -- " : "");
        ok_ = run(as_ + bin_ + "/initdb -D '" + dir_ +
                  "/db' -U postgres --auth=trust -E UTF8 "
                  "--no-sync >/dev/null") &&
              run("echo 'host all all samenet trust' >> '" + dir_ + "/db/pg_hba.conf'") &&
              start_on_a_free_port() &&
              run(as_ + bin_ + "/psql -q -h '" + dir_ + "' -p " + std::to_string(port_) +
                  " -U postgres -d postgres -c 'CREATE ROLE \"DBA\" LOGIN' -c "
                  "'CREATE DATABASE kyvprivate OWNER \"DBA\"' >/dev/null");
    }
    ~private_server() {
        stop();
        run("rm -rf '" + dir_ + "'");
    }
    bool ok() const { return ok_; }
    int port() const { return port_; }
    const std::string& address() const { return address_; }
    bool start() {
        return run(as_ + bin_ + "/pg_ctl -D '" + dir_ + "/db' -l '" + dir_ + "/log' -w -o \"-c " +
                   "listen_addresses=" + address_ + " -p " + std::to_string(port_) + " -k " + dir_ +
                   " -c fsync=off\" start >/dev/null 2>&1");
    }
    bool stop() {
        return run(as_ + bin_ + "/pg_ctl -D '" + dir_ + "/db' -m fast -w stop >/dev/null 2>&1");
    }

  private:
    // The first port from one of this process's own that the server can bind: another program
    // may have taken it, and then the server says so in its log.
    bool start_on_a_free_port() {
        const int first = 56000 + getpid() % 4000;
        for (port_ = first; port_ < first + 100; ++port_) {
            if (start()) return true;
            if (!run("grep -q 'Address already in use' '" + dir_ + "/log'")) return false;
            run("rm -f '" + dir_ + "/log'");
        }
        return false;
    }
    static bool run(const std::string& command) { return std::system(command.c_str()) == 0; }
    std::string inside_, address_, dir_, bin_, as_;
    int port_ = 0;
    bool ok_ = false;
};

// The demo network on a private server, named by a data source and an INI file of its own.
struct private_network {
    explicit private_network(const std::string& inside = {},
                             const std::string& address = "127.0.0.1")
        : server(inside, address) {
        if (!server.ok()) return;
        const std::string dsn = "kyvprivate" + std::to_string(++sources);
        connection = "Driver=PostgreSQL Unicode;Servername=" + address +
                     ";Port=" + std::to_string(server.port()) +
                     ";Database=kyvprivate;UID=DBA;PWD=x;CommLog=0";
        {
            sql_session load(connection);
            load.exec_script(read_file(schema_dir() + "/postgresql.sql"));
            load.exec_script(read_file(schema_dir() + "/demo.sql"));
        }
        std::ofstream(scratch_dir() + "/odbc.ini", std::ios::app)
            << "[" << dsn << "]\nDriver=PostgreSQL Unicode\nServername=" << address
            << "\nPort=" << server.port() << "\nDatabase=kyvprivate\nCommLog=0\n";
        const std::string ini = scratch_dir() + "/" + dsn + ".ini";
        std::ofstream(ini) << "[Database]\nUserId=DBA\nPassword=x\nDatabase=" << dsn << "\n";
        inifile = ini;
        previous = pb::set_message_service(&messages);
        ok = true;
    }
    ~private_network() {
        if (ok) pb::set_message_service(previous);
        inifile.clear();
    }
    private_network(const private_network&) = delete;
    private_network& operator=(const private_network&) = delete;

    private_server server;
    std::string connection;
    pb::recording_message_service messages;
    pb::message_service* previous = nullptr;
    bool ok = false;
    static inline int sources = 0;
};

// The server stops between the opening and a write, and is started again later: until it is
// back, every write answers -1, says that the database cannot be reached and what to do, and
// leaves memory as it was; the first write after the restart connects afresh and goes through.
TEST(ServerStopped, WritesFailCleanlyAndTheNetworkOpensAgainAfterARestart) {
    if (current_backend() != backend::postgresql)
        GTEST_SKIP() << "the embedded database has no server";
    private_network net;
    ASSERT_TRUE(net.ok) << "a private PostgreSQL server could not be started";
    db_adressable db;
    db.messageactive(true);
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
    ASSERT_TRUE(net.server.stop());
    for (int attempt = 1; attempt <= 2; ++attempt)
        for (const auto& path : write_paths) {
            SCOPED_TRACE(std::string(path.name) + " attempt " + std::to_string(attempt));
            expect_write_fails_keeping_memory(db, path, net.messages);
            const auto& text = net.messages.shown.back().text;
            EXPECT_NE(text.find("The database cannot be reached; nothing was written"),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find("the next write connects again"), std::string::npos) << text;
        }
    ASSERT_TRUE(net.server.start());
    tap_data tap;
    ASSERT_EQ(db.gettapdata(10, 2, tap), 1);
    tap.client_alias = "after the restart";
    tap.changed = true;
    EXPECT_EQ(db.settap(tap), 1) << sqlca.SQLErrText;
    EXPECT_EQ(db.gettapdata(10, 2, tap), 1);
    EXPECT_EQ(tap.client_alias, "after the restart");
    {
        sql_session check(net.connection);
        EXPECT_EQ(check.value("SELECT sys_alias1 FROM system_vmx WHERE sys_group_no = 10 AND "
                              "sys_tap_no = 2"),
                  "after the restart");
        EXPECT_EQ(check.value("SELECT COUNT(*) FROM system_vmx"), "70")
            << "nothing of the failed writes reached the table";
    }
    db.closedatabase();
}

// This process on a network of its own, joined to a second one where the test can run a server
// and then silence it: the server's packets are dropped, as on a cut network or with a frozen
// host, and the client's wait for them is the one that a real fault would give.
class own_network {
  public:
    own_network() : peer_("tapmanager-peer-" + std::to_string(getpid())) {
        host_ = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        if (host_ < 0 || ::unshare(CLONE_NEWNET) != 0) return;
        ok_ = run("ip link set lo up") && run("ip netns add " + peer_) &&
              run("ip link add name tmclient type veth peer name tmserver netns " + peer_) &&
              run("ip addr add 10.77.0.1/30 dev tmclient") && run("ip link set tmclient up") &&
              run(inside() + "ip addr add " + server_address() + "/30 dev tmserver") &&
              run(inside() + "ip link set tmserver up") && run(inside() + "ip link set lo up");
    }
    ~own_network() {
        run("ip netns del " + peer_);
        if (host_ < 0) return;
        ::setns(host_, CLONE_NEWNET);
        ::close(host_);
    }
    own_network(const own_network&) = delete;
    own_network& operator=(const own_network&) = delete;

    bool ok() const { return ok_; }
    // The command prefix that runs a program in the server's network.
    std::string inside() const { return "ip netns exec " + peer_ + " "; }
    static std::string server_address() { return "10.77.0.2"; }
    bool silence(bool on) {
        return run(inside() + (on ? "tc qdisc add dev tmserver root pfifo limit 0"
                                  : "tc qdisc del dev tmserver root"));
    }

  private:
    static bool run(const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }
    std::string peer_;
    int host_ = -1;
    bool ok_ = false;
};

// The seconds that the README promises as the longest wait on a server that stopped answering,
// with the default lock bound.
constexpr auto promised_wait = std::chrono::seconds(45);

// A server that stops answering: every write and an opening end within the promised bound,
// answer -1 and say that the database cannot be reached; memory stays as it was. Once the
// server answers again, the next write connects afresh.
TEST(SilentServer, EveryWaitEndsWithinTheBound) {
    if (current_backend() != backend::postgresql)
        GTEST_SKIP() << "the embedded database has no server to wait for";
    if (getuid() != 0) GTEST_SKIP() << "a network of the test's own needs root";
    own_network network;
    if (!network.ok()) GTEST_SKIP() << "no network of the test's own can be made here";
    private_network net(network.inside(), own_network::server_address());
    ASSERT_TRUE(net.ok) << "a private PostgreSQL server could not be started";
    db_adressable db;
    db.messageactive(true);
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
    ASSERT_TRUE(network.silence(true));
    auto timed = [](const std::function<void()>& f) {
        const auto start = std::chrono::steady_clock::now();
        f();
        return std::chrono::steady_clock::now() - start;
    };
    for (const auto* path : {&write_paths[0], &write_paths[3], &write_paths[4]}) {
        SCOPED_TRACE(path->name);
        // The first write meets the silent connection, the next ones a silent connection attempt.
        EXPECT_LT(timed([&] { expect_write_fails_keeping_memory(db, *path, net.messages); }),
                  promised_wait * 2)
            << "a wide margin over the promised bound";
        EXPECT_NE(net.messages.shown.back().text.find("The database cannot be reached"),
                  std::string::npos)
            << net.messages.shown.back().text;
    }
    EXPECT_LT(timed([&] { db.closedatabase(); }), promised_wait * 2);
    long opened = 0;
    EXPECT_LT(timed([&] { opened = db.opendatabase(); }), promised_wait * 2);
    EXPECT_EQ(opened, -1);
    ASSERT_TRUE(network.silence(false));
    // The link needs a moment to find the server's address again.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (db.opendatabase() != 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(sqlca.connected()) << sqlca.SQLErrText;
    tap_data tap;
    ASSERT_EQ(db.gettapdata(10, 2, tap), 1);
    tap.client_alias = "answering again";
    tap.changed = true;
    EXPECT_EQ(db.settap(tap), 1) << sqlca.SQLErrText;
    db.closedatabase();
}

} // namespace
