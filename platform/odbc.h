#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <utility>

// Owners of ODBC handles: each frees its handle on every path.
namespace pb::odbc {

struct diagnostic {
    std::string state;
    long native = 0;
    std::string text;
};

diagnostic read_diagnostic(SQLSMALLINT type, SQLHANDLE handle);

inline bool succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

class handle {
  public:
    handle() = default;
    handle(SQLSMALLINT type, SQLHANDLE parent);
    ~handle() { reset(); }
    handle(handle&& other) noexcept { *this = std::move(other); }
    handle& operator=(handle&& other) noexcept;
    handle(const handle&) = delete;
    handle& operator=(const handle&) = delete;

    SQLHANDLE get() const { return h_; }
    SQLSMALLINT type() const { return type_; }
    explicit operator bool() const { return h_ != SQL_NULL_HANDLE; }
    void reset();

  private:
    SQLSMALLINT type_ = 0;
    SQLHANDLE h_ = SQL_NULL_HANDLE;
};

// The one environment of the process, in ODBC 3 mode.
SQLHENV environment();

} // namespace pb::odbc
