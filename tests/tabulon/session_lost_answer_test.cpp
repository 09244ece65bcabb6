/*
 * Drives a PostgreSQL write through a loopback proxy that lets the server receive the COMMIT but
 * swallows its reply and closes the connection, then checks how the program settles the write. The
 * proxy runs its own poll loop on a thread, and the test steers it only through atomic flags. The
 * test arms a cut before each write. In the unreachable case it also lets the cut switch on
 * refusal of new connections, which lasts until the test clears it. Each instantiation runs three
 * write cases on one open session and reopens the database at the end.
 */
#include "own_data_source.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

// A TCP proxy on loopback between the program and the server, on a thread of its own. Armed, it
// passes the next COMMIT on, drops the server's answer and cuts that connection; told so, it
// then refuses every new connection until released.
class loopback_proxy {
  public:
    // Binds to port 0 so the kernel picks a free loopback port, then reads it back with
    // getsockname. Any failed step returns early with port_ still 0 and no thread started, which
    // the test checks before using the proxy.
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
    // Setting stop_ ends run within about one 50 ms poll timeout. The join must come before the
    // listener is closed, since run still polls it.
    ~loopback_proxy() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    loopback_proxy(const loopback_proxy&) = delete;
    loopback_proxy& operator=(const loopback_proxy&) = delete;

    int port() const { return port_; }
    // The test arms this before each write. The proxy thread clears it at the cut, so it must be
    // armed anew for every write.
    std::atomic<bool> cut_after_commit{false};
    // Read at the cut: when true, the cut also sets refusing, which stands for a server that
    // cannot be reached again.
    std::atomic<bool> refuse_after_cut{false};
    // While true, accept_one closes each new client at once without dialling the server; only the
    // test clears it.
    std::atomic<bool> refusing{false};
    // Counts dropped answers; the test compares it with its own running count to see one cut per
    // write.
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
    // Loops because send may write only part of the buffer. MSG_NOSIGNAL makes a peer that already
    // closed give an error instead of raising SIGPIPE in the test process.
    static bool send_all(int fd, const char* data, ssize_t n) {
        while (n > 0) {
            const ssize_t sent = ::send(fd, data, static_cast<std::size_t>(n), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            data += sent;
            n -= sent;
        }
        return true;
    }
    // One proxied connection: the client's socket and the socket the proxy opened to the server.
    // commit_passed marks that a COMMIT went through while armed, so the server's next chunk on
    // this link is the answer to drop.
    struct link {
        int client, server;
        bool commit_passed = false;
    };
    void accept_one() {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        sockaddr_in address = loopback(server_port_);
        // With refusing set, server stays -1, so the client is accepted and closed at once.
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
        // A plain substring search in this read's bytes: any client chunk containing COMMIT while
        // armed marks the link.
        if (from_client && cut_after_commit &&
            std::string_view(buffer, static_cast<std::size_t>(n)).find("COMMIT") !=
                std::string_view::npos)
            l.commit_passed = true;
        return send_all(from_client ? l.server : l.client, buffer, n);
    }
    // Rebuilds the poll set each turn: slot 0 is the listener and link i owns slots 1+2i (client)
    // and 2+2i (server). For example, with two links the second link's server socket is slot 4.
    void run() {
        while (!stop_) {
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (const auto& l : links_) {
                fds.push_back({l.client, POLLIN, 0});
                fds.push_back({l.server, POLLIN, 0});
            }
            // The 50 ms timeout lets the loop see stop_ even when no socket is active; a poll
            // error is handled like a timeout.
            if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
            const std::size_t polled = links_.size();
            for (std::size_t i = 0; i < polled; ++i) {
                auto& l = links_[i];
                bool open = true;
                // The client side is handled first; once it cuts the link, the server slot is
                // skipped.
                for (int side = 0; side < 2 && open; ++side)
                    if (fds[1 + 2 * i + static_cast<std::size_t>(side)].revents != 0)
                        open = pass(l, side == 0);
                if (!open) {
                    ::close(l.client);
                    ::close(l.server);
                    // Closed links are only marked here and erased after the sweep, so indices
                    // into fds stay aligned with links_ while iterating.
                    l.client = -1;
                }
            }
            std::erase_if(links_, [](const link& l) { return l.client < 0; });
            // New connections are accepted after the sweep, so a fresh link is first polled on the
            // next turn.
            if (fds[0].revents & POLLIN) accept_one();
        }
        // Links still open at stop are closed here; the listener is closed by the destructor.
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

// Runs only on PostgreSQL. The server port comes from TAPMANAGER_TEST_PG_PORT, and the fixture's
// port is pointed at the proxy before open_source, so the program's connection goes through it.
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
    // Each write case is armed anew, since the proxy disarms itself at the cut.
    for (const auto* c : {&write_cases[0], &write_cases[2], &write_cases[3]}) {
        SCOPED_TRACE(c->name);
        net.messages.shown.clear();
        const auto memory_before = rows_in_memory(db);
        // Set before arming, so the proxy reads the right value when the cut comes.
        proxy.refuse_after_cut = !reachable;
        proxy.cut_after_commit = true;
        const long result = c->write(db);
        // The local count advances once per case, so a case that caused no cut, or two cuts, fails
        // here.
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
            // Clearing refusing stands for the server coming back. The next settap must then open
            // a new connection through the proxy and store its change.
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
    // A final close and reopen checks that the session which lived through the cuts still closes,
    // and that memory read afresh matches the table.
    EXPECT_EQ(db.closedatabase(), 1) << sqlca.SQLErrText;
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
    expect_memory_is_the_table();
}

// Bool() yields false, then true; the name generator turns them into Unreachable and Reachable.
INSTANTIATE_TEST_SUITE_P(Server, LostAnswer, ::testing::Bool(), [](const auto& reachable) {
    return reachable.param ? std::string("Reachable") : std::string("Unreachable");
});

} // namespace
