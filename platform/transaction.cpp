#include "platform/transaction.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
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
    auto attempt = [&](const std::string& connection_string) {
        odbc::connection dbc(env);
        if (!dbc) {
            set_error_from(SQL_HANDLE_ENV, env->get());
            return dbc;
        }
        if (!odbc::succeeded(SQLSetConnectAttr(dbc.get(), SQL_ATTR_LOGIN_TIMEOUT,
                                               reinterpret_cast<SQLPOINTER>(15), 0)) ||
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
    odbc::connection dbc = attempt(odbc_connection_string() + ";Timeout=" +
                                   std::to_string(std::max<long long>(lock_wait_ms() / 2, 1)));
    if (!dbc) return SQLCode;
    embedded_ = is_embedded(dbc.get());
    if (!bound_lock_waits(dbc.get())) return SQLCode;
    dbc_ = std::move(dbc);
    dropped_ = false;
    writes_pending_ = false;
    set_success();
    return SQLCode;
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
    const bool rolled_back = odbc::succeeded(SQLEndTran(SQL_HANDLE_DBC, dbc_.get(), SQL_ROLLBACK));
    if (rolled_back || !embedded_) {
        restore(failure);
        return rolled_back;
    }
    // The embedded database may have ended the transaction by itself while its driver believes
    // one open (its ROLLBACK then fails), and then stores every later statement on its own:
    // only a new connection is sure to start clean.
    dbc_.reset();
    if (connect() < 0) dropped_ = true;
    restore(failure);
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
