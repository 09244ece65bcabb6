#include "platform/odbc.h"

#include <vector>

namespace pb::odbc {

diagnostic read_diagnostic(SQLSMALLINT type, SQLHANDLE h) {
    diagnostic d;
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    std::vector<SQLCHAR> text(1024);
    SQLRETURN rc = SQLGetDiagRec(type, h, 1, state, &native, text.data(),
                                 static_cast<SQLSMALLINT>(text.size()), &length);
    if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(text.size())) {
        text.resize(static_cast<std::size_t>(length) + 1);
        rc = SQLGetDiagRec(type, h, 1, state, &native, text.data(),
                           static_cast<SQLSMALLINT>(text.size()), &length);
    }
    if (!succeeded(rc)) return d;
    d.state = reinterpret_cast<char*>(state);
    d.native = native;
    d.text.assign(reinterpret_cast<char*>(text.data()),
                  std::min<std::size_t>(static_cast<std::size_t>(length), text.size() - 1));
    return d;
}

handle::handle(SQLSMALLINT type, SQLHANDLE parent) : type_(type) {
    if (!succeeded(SQLAllocHandle(type, parent, &h_))) h_ = SQL_NULL_HANDLE;
}

handle& handle::operator=(handle&& other) noexcept {
    if (this != &other) {
        reset();
        type_ = other.type_;
        h_ = other.h_;
        other.h_ = SQL_NULL_HANDLE;
    }
    return *this;
}

void handle::reset() {
    if (h_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, h_);
    h_ = SQL_NULL_HANDLE;
}

SQLHENV environment() {
    static handle env = [] {
        handle e(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
        if (e)
            SQLSetEnvAttr(e.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                          0);
        return e;
    }();
    return env.get();
}

} // namespace pb::odbc
