#pragma once

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <string>
#include <vector>

// Owners of ODBC handles, one type for each kind: each frees its handle on every path, a
// connection only once it is disconnected, the environment only after its last connection.
namespace pb::odbc {

inline bool succeeded(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

struct diagnostic_record {
    std::string state; // SQLSTATE
    long native = 0;   // the database's own code
    std::string text;
};

// What a handle reports after a call: its first record, the one shown, and every record.
struct diagnostic : diagnostic_record {
    std::vector<diagnostic_record> records;
};

diagnostic read_diagnostic(SQLSMALLINT type, SQLHANDLE handle);

// The process's one environment, in ODBC 3 mode.
class environment {
  public:
    // Null when it cannot be made. Every connection holds a share, so that it goes after the
    // last of them whatever order static objects are destroyed in.
    static std::shared_ptr<environment> shared();

    ~environment();
    environment(const environment&) = delete;
    environment& operator=(const environment&) = delete;

    SQLHENV get() const { return h_; }

  private:
    explicit environment(SQLHENV h) : h_(h) {}
    SQLHENV h_;
};

class connection {
  public:
    connection() = default;
    // A connection handle of the process's environment; false when none could be made.
    connection(std::shared_ptr<environment> env);
    // Rolls back and disconnects when connected, then frees the handle.
    ~connection() { reset(); }
    connection(connection&& other) noexcept;
    connection& operator=(connection&& other) noexcept;
    connection(const connection&) = delete;
    connection& operator=(const connection&) = delete;

    SQLHDBC get() const { return h_; }
    explicit operator bool() const { return h_ != SQL_NULL_HANDLE; }
    bool connected() const { return connected_; }

    SQLRETURN connect(const std::string& connection_string); // without prompting
    SQLRETURN disconnect();
    void reset();

  private:
    std::shared_ptr<environment> env_;
    SQLHDBC h_ = SQL_NULL_HANDLE;
    bool connected_ = false;
};

class statement {
  public:
    statement() = default;
    // A statement on a connected connection; false when none could be made.
    explicit statement(SQLHDBC dbc);
    ~statement() { free(); }
    statement(statement&& other) noexcept;
    statement& operator=(statement&& other) noexcept;
    statement(const statement&) = delete;
    statement& operator=(const statement&) = delete;

    SQLHSTMT get() const { return h_; }
    explicit operator bool() const { return h_ != SQL_NULL_HANDLE; }

    // Closes the statement and frees its handle; on failure the handle stays, to read why.
    SQLRETURN free();

  private:
    SQLHSTMT h_ = SQL_NULL_HANDLE;
};

} // namespace pb::odbc
