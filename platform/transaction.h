#pragma once

#include "platform/odbc.h"
#include "platform/values.h"

#include <string>

namespace pb {

// The transaction object: one ODBC connection with autocommit off, and the SQL state of the
// last operation on it.
class transaction {
  public:
    std::string DBMS;
    std::string DBPass;
    std::string Database;
    std::string UserId;
    std::string DBParm;

    long_t SQLCode = 0;
    long_t SQLDBCode = 0;
    std::string SQLErrText;

    transaction() = default;
    transaction(const transaction&) = delete;
    transaction& operator=(const transaction&) = delete;
    ~transaction();

    long_t connect();
    long_t disconnect();
    long_t commit();
    long_t rollback();

    bool connected() const { return dbc_.connected(); }
    SQLHDBC dbc() const { return dbc_.get(); }

    // The state after an operation, as row sets and the calls above set it.
    void set_success();
    void set_not_found(const std::string& text);
    void set_error(const std::string& text, long_t dbcode = 0);
    // From the first diagnostic record: its text, after its SQLSTATE unless the text holds it.
    void set_error(const odbc::diagnostic& d);
    void set_error_from(SQLSMALLINT type, SQLHANDLE handle);

    // The state of the last operation, to report it after a clean-up that would overwrite it.
    struct state {
        long_t code = 0;
        long_t dbcode = 0;
        std::string text;
    };
    state saved_state() const { return {SQLCode, SQLDBCode, SQLErrText}; }
    void restore(const state& s) {
        SQLCode = s.code;
        SQLDBCode = s.dbcode;
        SQLErrText = s.text;
    }

    // A read that wrote nothing ends its transaction, so that the embedded database does not
    // stay locked against other programs while rows sit in memory.
    // False, with the state set, when that fails.
    bool finish_read();
    void note_write() { writes_pending_ = true; }

    // The ODBC connection string that DBParm's ConnectString stands for, every value braced
    // where it could otherwise end its attribute or start another.
    std::string odbc_connection_string() const;

  private:
    long_t end_transaction(SQLSMALLINT kind);
    odbc::connection dbc_;
    bool writes_pending_ = false;
};

// A value as an ODBC connection attribute value.
std::string braced_attribute(const std::string& value);

} // namespace pb
