#pragma once

#include "platform/odbc.h"
#include "platform/values.h"

#include <functional>
#include <string>

namespace pb {

// While a call may wait for the database (another program's lock, a slow server), the program
// shows it: the windows layer installs a hook that turns the pointer into the hourglass. Calls
// nest; the hook hears only the outermost begin (true) and end (false).
void set_database_wait_hook(std::function<void(bool waiting)> hook);

class database_wait {
  public:
    database_wait();
    ~database_wait();
    database_wait(const database_wait&) = delete;
    database_wait& operator=(const database_wait&) = delete;
};

// How long a statement waits for another program's lock before it fails, unless the INI file
// says otherwise.
constexpr long_t default_lock_timeout_seconds = 5;

// How long a connection attempt waits for a server that does not answer.
constexpr long_t login_timeout_seconds = 10;

// The transaction object: one ODBC connection with autocommit off, and the SQL state of the
// last operation on it.
class transaction {
  public:
    std::string DBMS;
    std::string DBPass;
    std::string Database;
    std::string UserId;
    std::string DBParm;

    // Seconds a statement waits for another program's lock (0 or less: as briefly as the
    // drivers can); taken at the next connect.
    long_t lock_timeout = default_lock_timeout_seconds;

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
    // The embedded database's driver keeps its own idea of the open transaction, which a failed
    // write can leave wrong.
    bool embedded() const { return embedded_; }

    // After a failed write: a connection that the next statement can trust. Rolls back, and
    // connects afresh when that fails (a connection that broke, or a driver that lost track of
    // its transaction). True when the connection that wrote rolled back, so that the table holds
    // nothing of the write; false when that is not known or no usable connection is left. The
    // state stays the failure's.
    bool recover();
    // Before a write: connects afresh where a failure gave the connection up or found it
    // read-only. False, with the state saying that the database cannot be reached, when that
    // fails.
    bool ready_to_write();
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
    // The state after a write that failed with `failure` while no connection can be made: it
    // says whether the write may have been stored all the same, and what to do.
    void set_unreachable(const state& failure, bool outcome_known);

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
    // A new connection with autocommit off, the user and password given so that no driver can
    // read them as further attributes; empty, with the state set, when none could be made.
    odbc::connection open(const std::shared_ptr<odbc::environment>& env);
    // Gives the connection up and connects afresh; false when that fails.
    bool renew();
    // The driver found the connection broken.
    bool connection_lost() const;
    // The lock wait bound on the new connection; false, with the state set, when refused.
    bool bound_lock_waits(SQLHDBC dbc);
    long long lock_wait_ms() const;
    odbc::connection dbc_;
    bool writes_pending_ = false;
    bool embedded_ = false;
    // A failure gave the connection up: disconnecting has nothing left to do, and the next
    // write connects afresh.
    bool dropped_ = false;
    // The embedded connection turned out read-only: the next write takes a new one.
    bool stale_ = false;
};

// A value as an ODBC connection attribute value.
std::string braced_attribute(const std::string& value);

} // namespace pb
