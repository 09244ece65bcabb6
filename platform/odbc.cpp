#include "platform/odbc.h"

#include <algorithm>
#include <utility>

namespace pb::odbc {

namespace {

// One record, from 1; false when there is none.
bool read_record(SQLSMALLINT type, SQLHANDLE h, SQLSMALLINT number, diagnostic_record& out) {
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    std::vector<SQLCHAR> text(1024);
    SQLRETURN rc = SQLGetDiagRec(type, h, number, state, &native, text.data(),
                                 static_cast<SQLSMALLINT>(text.size()), &length);
    if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(text.size())) {
        text.resize(static_cast<std::size_t>(length) + 1);
        rc = SQLGetDiagRec(type, h, number, state, &native, text.data(),
                           static_cast<SQLSMALLINT>(text.size()), &length);
    }
    if (!succeeded(rc)) return false;
    out.state = reinterpret_cast<char*>(state);
    out.native = native;
    out.text.assign(
        reinterpret_cast<char*>(text.data()),
        std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLSMALLINT>(length, 0)),
                              text.size() - 1));
    return true;
}

} // namespace

diagnostic read_diagnostic(SQLSMALLINT type, SQLHANDLE h) {
    diagnostic d;
    if (h == SQL_NULL_HANDLE) return d;
    diagnostic_record r;
    for (SQLSMALLINT number = 1; number > 0 && read_record(type, h, number, r); ++number)
        d.records.push_back(std::move(r));
    if (!d.records.empty()) static_cast<diagnostic_record&>(d) = d.records.front();
    return d;
}

std::shared_ptr<environment> environment::shared() {
    // A share of its own keeps the environment for connections made later; the connections'
    // shares keep it past this one's destruction at exit.
    static const std::shared_ptr<environment> env = []() -> std::shared_ptr<environment> {
        SQLHENV h = SQL_NULL_HANDLE;
        if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h))) return nullptr;
        std::shared_ptr<environment> e(new environment(h));
        if (!succeeded(SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION,
                                     reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
            return nullptr;
        return e;
    }();
    return env;
}

environment::~environment() {
    SQLFreeHandle(SQL_HANDLE_ENV, h_);
}

connection::connection(std::shared_ptr<environment> env) : env_(std::move(env)) {
    if (!env_ || !succeeded(SQLAllocHandle(SQL_HANDLE_DBC, env_->get(), &h_))) {
        h_ = SQL_NULL_HANDLE;
        env_.reset();
    }
}

connection::connection(connection&& other) noexcept
    : env_(std::move(other.env_)), h_(std::exchange(other.h_, nullptr)),
      connected_(std::exchange(other.connected_, false)) {}

connection& connection::operator=(connection&& other) noexcept {
    if (this != &other) {
        reset();
        env_ = std::move(other.env_);
        h_ = std::exchange(other.h_, nullptr);
        connected_ = std::exchange(other.connected_, false);
    }
    return *this;
}

SQLRETURN connection::connect(const std::string& connection_string) {
    std::vector<SQLCHAR> in(connection_string.begin(), connection_string.end());
    in.push_back(0);
    SQLCHAR out[1024];
    SQLSMALLINT outlen = 0;
    SQLRETURN rc = SQLDriverConnect(h_, nullptr, in.data(), SQL_NTS, out, sizeof out, &outlen,
                                    SQL_DRIVER_NOPROMPT);
    if (succeeded(rc)) connected_ = true;
    return rc;
}

SQLRETURN connection::disconnect() {
    SQLRETURN rc = SQLDisconnect(h_);
    if (succeeded(rc)) connected_ = false;
    return rc;
}

void connection::reset() {
    if (h_ == SQL_NULL_HANDLE) return;
    if (connected_) {
        // What is not committed is dropped, as the server drops it when the line goes.
        SQLEndTran(SQL_HANDLE_DBC, h_, SQL_ROLLBACK);
        // The embedded database's driver can believe a transaction open that the database
        // ended by itself (after "database or disk is full"): it then refuses both to roll back
        // and to disconnect. A transaction begun for it to roll back ends that belief.
        if (!succeeded(disconnect())) {
            statement stmt(h_);
            if (stmt && succeeded(SQLExecDirect(stmt.get(), (SQLCHAR*)"BEGIN", SQL_NTS))) {
                stmt.free();
                SQLEndTran(SQL_HANDLE_DBC, h_, SQL_ROLLBACK);
                disconnect();
            }
        }
    }
    // A handle that is still connected cannot be freed: it is left to the driver manager, which
    // keeps the environment with it.
    if (!connected_) SQLFreeHandle(SQL_HANDLE_DBC, h_);
    h_ = SQL_NULL_HANDLE;
    connected_ = false;
    env_.reset();
}

statement::statement(SQLHDBC dbc) {
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h_))) h_ = SQL_NULL_HANDLE;
}

statement::statement(statement&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}

statement& statement::operator=(statement&& other) noexcept {
    if (this != &other) {
        free();
        h_ = std::exchange(other.h_, nullptr);
    }
    return *this;
}

SQLRETURN statement::free() {
    if (h_ == SQL_NULL_HANDLE) return SQL_SUCCESS;
    SQLRETURN rc = SQLFreeHandle(SQL_HANDLE_STMT, h_);
    if (succeeded(rc)) h_ = SQL_NULL_HANDLE;
    return rc;
}

} // namespace pb::odbc
