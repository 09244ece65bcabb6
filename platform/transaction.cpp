#include "platform/transaction.h"

#include <algorithm>
#include <cctype>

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

} // namespace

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
    odbc::connection dbc(env);
    if (!dbc) {
        set_error_from(SQL_HANDLE_ENV, env->get());
        return SQLCode;
    }
    if (!odbc::succeeded(SQLSetConnectAttr(dbc.get(), SQL_ATTR_LOGIN_TIMEOUT,
                                           reinterpret_cast<SQLPOINTER>(15), 0)) ||
        !odbc::succeeded(dbc.connect(odbc_connection_string())) ||
        !odbc::succeeded(SQLSetConnectAttr(dbc.get(), SQL_ATTR_AUTOCOMMIT,
                                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0))) {
        set_error_from(SQL_HANDLE_DBC, dbc.get());
        return SQLCode;
    }
    dbc_ = std::move(dbc);
    set_success();
    return SQLCode;
}

long_t transaction::disconnect() {
    if (!dbc_) {
        set_error("Transaction not connected");
        return SQLCode;
    }
    // A ROLLBACK that fails leaves nothing written either: the server drops what is not
    // committed when the connection ends, so that only the disconnection's outcome counts.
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
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc_.get(), kind);
    if (!odbc::succeeded(rc)) {
        set_error_from(SQL_HANDLE_DBC, dbc_.get());
        return SQLCode;
    }
    set_success();
    return SQLCode;
}

long_t transaction::commit() { return end_transaction(SQL_COMMIT); }
long_t transaction::rollback() { return end_transaction(SQL_ROLLBACK); }

} // namespace pb
