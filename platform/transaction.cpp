#include "platform/transaction.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>

namespace pb {

namespace {

bool iequals(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The text between "ConnectString='" and the closing quote of DBParm.
std::string connect_string_of(const std::string& dbparm) {
    const std::string opening = "ConnectString='";
    auto start = dbparm.find(opening);
    if (start == std::string::npos) return {};
    start += opening.size();
    auto end = dbparm.rfind('\'');
    if (end == std::string::npos || end < start) return dbparm.substr(start);
    return dbparm.substr(start, end - start);
}

std::function<void(bool)>& wait_hook() {
    static std::function<void(bool)> hook;
    return hook;
}
int wait_depth = 0;

// Options of the server's driver that end a call on a server that stops answering (a cut
// network, a frozen host): a request that the server does not acknowledge within 10 s, or an
// answer awaited on a link that stays silent for about 11 s, breaks the connection.
const std::string server_link = ";pqopt={keepalives=1 keepalives_idle=5 keepalives_interval=2 "
                                "keepalives_count=3 tcp_user_timeout=10000}";

std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Whether a data source uses the embedded database's driver, as the driver manager would load
// it: the driver that the data source names, or the library of that driver's entry.
bool embedded_driver(SQLHENV env, const std::string& dsn) {
    auto sqlite = [](const std::string& text) {
        return lower(text).find("sqlite") != std::string::npos;
    };
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1], driver[1024], attributes[4096];
    SQLSMALLINT name_length = 0, driver_length = 0, attributes_length = 0;
    std::string driver_name;
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST;
         odbc::succeeded(SQLDataSources(env, direction, name, sizeof name, &name_length, driver,
                                        sizeof driver, &driver_length));
         direction = SQL_FETCH_NEXT)
        if (iequals(reinterpret_cast<char*>(name), dsn)) {
            driver_name = reinterpret_cast<char*>(driver);
            break;
        }
    if (driver_name.empty() || sqlite(driver_name)) return !driver_name.empty();
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST;
         odbc::succeeded(SQLDrivers(env, direction, driver, sizeof driver, &driver_length,
                                    attributes, sizeof attributes, &attributes_length));
         direction = SQL_FETCH_NEXT) {
        if (!iequals(reinterpret_cast<char*>(driver), driver_name)) continue;
        // Pairs "key=value", each ended by a zero, the list by a second one.
        for (const char* pair = reinterpret_cast<char*>(attributes); *pair;
             pair += std::strlen(pair) + 1)
            if (lower(pair).rfind("driver=", 0) == 0 && sqlite(pair)) return true;
    }
    return false;
}

// The embedded database's own code for a write on a connection that can only read.
constexpr long_t sqlite_readonly = 8;

bool is_embedded(SQLHDBC dbc) {
    SQLCHAR name[64] = {0};
    SQLSMALLINT length = 0;
    if (!odbc::succeeded(SQLGetInfo(dbc, SQL_DBMS_NAME, name, sizeof name, &length))) return false;
    return std::string(reinterpret_cast<char*>(name)).find("SQLite") != std::string::npos;
}

} // namespace

void set_database_wait_hook(std::function<void(bool waiting)> hook) {
    wait_hook() = std::move(hook);
}

database_wait::database_wait() {
    if (wait_depth++ == 0 && wait_hook()) wait_hook()(true);
}

database_wait::~database_wait() {
    if (--wait_depth == 0 && wait_hook()) wait_hook()(false);
}

std::string braced_attribute(const std::string& value) {
    bool plain = value.find_first_of(";{}=") == std::string::npos &&
                 (value.empty() || (value.front() != ' ' && value.back() != ' '));
    if (plain) return value;
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}') out += '}';
    }
    return out + "}";
}

std::string transaction::odbc_connection_string() const {
    auto text = connect_string_of(DBParm);
    // The usual parameter joins this object's own data source, user and password; its attributes
    // are then taken from those fields, so that no value can smuggle in another attribute.
    if (text == "DSN=" + Database + ";UID=" + UserId + ";PWD=" + DBPass)
        return "DSN=" + braced_attribute(Database) + ";UID=" + braced_attribute(UserId) +
               ";PWD=" + braced_attribute(DBPass);
    std::string out;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        auto semi = text.find(';', pos);
        auto part = text.substr(pos, semi == std::string::npos ? std::string::npos : semi - pos);
        auto eq = part.find('=');
        if (eq != std::string::npos) {
            if (!out.empty()) out += ';';
            out += part.substr(0, eq) + "=" + braced_attribute(part.substr(eq + 1));
        }
        if (semi == std::string::npos) break;
        pos = semi + 1;
    }
    return out;
}

// The connection rolls back what is not committed and disconnects as it goes.
transaction::~transaction() = default;

void transaction::set_success() {
    SQLCode = 0;
    SQLDBCode = 0;
    SQLErrText.clear();
}

void transaction::set_not_found(const std::string& text) {
    SQLCode = 100;
    SQLDBCode = 0;
    SQLErrText = text;
}

void transaction::set_error(const std::string& text, long_t dbcode) {
    SQLCode = -1;
    SQLDBCode = dbcode;
    SQLErrText = text;
}

void transaction::set_error(const odbc::diagnostic& d) {
    std::string text = d.text.empty() ? "unknown database error" : d.text;
    if (!d.state.empty() && d.text.find(d.state) == std::string::npos)
        text = "SQLSTATE = " + d.state + "\n" + text;
    set_error(text, static_cast<long_t>(d.native));
}

void transaction::set_error_from(SQLSMALLINT type, SQLHANDLE h) {
    set_error(odbc::read_diagnostic(type, h));
}

long_t transaction::connect() {
    if (dbc_) {
        set_error("Transaction already connected");
        return SQLCode;
    }
    if (!iequals(DBMS, "ODBC")) {
        set_error("Database interface '" + DBMS + "' is not available");
        return SQLCode;
    }
    auto env = odbc::environment::shared();
    if (!env) {
        set_error("The ODBC environment cannot be created");
        return SQLCode;
    }
    database_wait wait;
    odbc::connection dbc = open(env);
    if (!dbc) return SQLCode;
    if (!bound_lock_waits(dbc.get())) return SQLCode;
    dbc_ = std::move(dbc);
    dropped_ = false;
    stale_ = false;
    writes_pending_ = false;
    set_success();
    return SQLCode;
}

odbc::connection transaction::open(const std::shared_ptr<odbc::environment>& env) {
    auto attempt = [&](const std::string& connection_string) {
        odbc::connection dbc(env);
        if (!dbc) {
            set_error_from(SQL_HANDLE_ENV, env->get());
            return dbc;
        }
        if (!odbc::succeeded(SQLSetConnectAttr(
                dbc.get(), SQL_ATTR_LOGIN_TIMEOUT,
                // NOLINTNEXTLINE(performance-no-int-to-ptr): ODBC passes the number as a pointer
                reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(login_timeout_seconds)), 0)) ||
            !odbc::succeeded(dbc.connect(connection_string)) ||
            !odbc::succeeded(SQLSetConnectAttr(dbc.get(), SQL_ATTR_AUTOCOMMIT,
                                               reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                                               0))) {
            set_error_from(SQL_HANDLE_DBC, dbc.get());
            dbc.reset();
        }
        return dbc;
    };
    // The embedded driver bounds its lock waits, opening included, by an attribute of the
    // connection string; the server's driver ignores it and gets its bound once connected. The
    // embedded driver tries a locked statement a second time after its wait, so each wait gets
    // half the bound.
    const std::string lock_bound =
        ";Timeout=" + std::to_string(std::max<long long>(lock_wait_ms() / 2, 1));
    const std::string usual = "DSN=" + Database + ";UID=" + UserId + ";PWD=" + DBPass;
    if (connect_string_of(DBParm) != usual) {
        odbc::connection dbc = attempt(odbc_connection_string() + lock_bound + server_link);
        if (dbc) embedded_ = is_embedded(dbc.get());
        return dbc;
    }
    // The embedded driver takes no user or password, and ends a value at a ";" even inside
    // braces: given them, a password could name another database file. It gets neither.
    const bool embedded_source = embedded_driver(env->get(), Database);
    std::string text = "DSN=" + braced_attribute(Database) + lock_bound;
    if (!embedded_source)
        text +=
            ";UID=" + braced_attribute(UserId) + ";PWD=" + braced_attribute(DBPass) + server_link;
    odbc::connection dbc = attempt(text);
    if (!dbc) return dbc;
    embedded_ = is_embedded(dbc.get());
    if (embedded_ && !embedded_source &&
        (braced_attribute(UserId) != UserId || braced_attribute(DBPass) != DBPass)) {
        dbc.reset();
        set_error("The user or the password holds a character that the database's driver cannot "
                  "take (';', '{', '}', or a space at either end)");
    }
    return dbc;
}

// Both drivers take 0 for "wait for ever", so no wait at all is the shortest they know; the
// longest that both hold is a 32-bit count of milliseconds.
long long transaction::lock_wait_ms() const {
    return std::clamp<long long>(static_cast<long long>(lock_timeout) * 1000, 1,
                                 std::numeric_limits<std::int32_t>::max());
}

bool transaction::bound_lock_waits(SQLHDBC dbc) {
    if (embedded_) return true;
    odbc::statement stmt(dbc);
    const std::string sql = "SET lock_timeout = " + std::to_string(lock_wait_ms());
    if (!stmt || !odbc::succeeded(SQLExecDirect(stmt.get(), (SQLCHAR*)sql.c_str(), SQL_NTS))) {
        set_error_from(stmt ? SQL_HANDLE_STMT : SQL_HANDLE_DBC, stmt ? stmt.get() : dbc);
        return false;
    }
    stmt = {};
    // The setting lasts for the session only once committed; a later rollback would undo it.
    if (!odbc::succeeded(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT))) {
        set_error_from(SQL_HANDLE_DBC, dbc);
        return false;
    }
    return true;
}

bool transaction::recover() {
    if (!dbc_) return false;
    const auto failure = saved_state();
    database_wait wait;
    writes_pending_ = false;
    // A connection that broke "rolls back" without the server: what it sent may be stored.
    if (!connection_lost() &&
        odbc::succeeded(SQLEndTran(SQL_HANDLE_DBC, dbc_.get(), SQL_ROLLBACK))) {
        // An embedded connection that was opened while its file could not be written stays
        // read-only: the next write takes a new one. Only then, as opening another would meet
        // again a lock that made a write fail.
        if (embedded_ && failure.dbcode == sqlite_readonly) stale_ = true;
        restore(failure);
        return true;
    }
    // The connection broke (the server went away or ended it), or its driver believes a
    // transaction open that the embedded database ended by itself and then stores every later
    // statement on its own: only a new connection is sure to start clean.
    renew();
    restore(failure);
    return false;
}

void transaction::set_unreachable(const state& failure, bool outcome_known) {
    set_error("The database cannot be reached" +
                  std::string(outcome_known ? "; nothing was written: " + failure.text + "\n"
                                            : ", so that the outcome of the write is unknown: " +
                                                  failure.text +
                                                  "\nWhat the table holds is shown at the "
                                                  "next start. ") +
                  "Check that the database server runs and that the network reaches it (or "
                  "that the database file is there and writable); the next write connects again.",
              failure.dbcode);
}

bool transaction::renew() {
    dbc_.reset();
    stale_ = false;
    if (connect() < 0) {
        dropped_ = true;
        return false;
    }
    return true;
}

bool transaction::connection_lost() const {
    SQLUINTEGER dead = SQL_CD_FALSE;
    return odbc::succeeded(
               SQLGetConnectAttr(dbc_.get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
           dead == SQL_CD_TRUE;
}

bool transaction::ready_to_write() {
    if (dbc_ && !stale_ && !connection_lost()) return true;
    if (!dbc_ && !dropped_) {
        set_error("Transaction not connected");
        return false;
    }
    database_wait wait;
    if (renew()) return true;
    set_unreachable(saved_state(), true);
    return false;
}

long_t transaction::disconnect() {
    if (!dbc_ && dropped_) {
        dropped_ = false;
        set_success();
        return SQLCode;
    }
    if (!dbc_) {
        set_error("Transaction not connected");
        return SQLCode;
    }
    // A ROLLBACK that fails leaves nothing written either: the server drops what is not
    // committed when the connection ends, so that only the disconnection's outcome counts.
    database_wait wait;
    SQLEndTran(SQL_HANDLE_DBC, dbc_.get(), SQL_ROLLBACK);
    if (!odbc::succeeded(dbc_.disconnect())) {
        set_error_from(SQL_HANDLE_DBC, dbc_.get());
        dbc_.reset();
        return SQLCode;
    }
    dbc_.reset();
    set_success();
    return SQLCode;
}

bool transaction::finish_read() {
    if (!dbc_ || writes_pending_) return true;
    database_wait wait;
    if (odbc::succeeded(SQLEndTran(SQL_HANDLE_DBC, dbc_.get(), SQL_COMMIT))) return true;
    set_error_from(SQL_HANDLE_DBC, dbc_.get());
    return false;
}

long_t transaction::end_transaction(SQLSMALLINT kind) {
    writes_pending_ = false;
    if (!dbc_) {
        set_error("Transaction not connected");
        return SQLCode;
    }
    database_wait wait;
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc_.get(), kind);
    if (!odbc::succeeded(rc)) {
        set_error_from(SQL_HANDLE_DBC, dbc_.get());
        return SQLCode;
    }
    set_success();
    return SQLCode;
}

long_t transaction::commit() {
    return end_transaction(SQL_COMMIT);
}
long_t transaction::rollback() {
    return end_transaction(SQL_ROLLBACK);
}

} // namespace pb
