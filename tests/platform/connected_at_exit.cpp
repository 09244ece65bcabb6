// Connects the global transaction object, reads a table and ends without disconnecting: what
// the program does when it is closed with the database still open. Every handle must then be
// freed, the environment last: a handle that the driver manager refuses to free (a connection
// still connected, an environment with a connection left) is reported on the standard error.
#include "platform/datastore.h"
#include "platform/globals.h"

#include <cstdio>
#include <dlfcn.h>

extern "C" SQLRETURN SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
    using free_function = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE);
    static const auto real = reinterpret_cast<free_function>(dlsym(RTLD_NEXT, "SQLFreeHandle"));
    const SQLRETURN rc = real(type, handle);
    if (!SQL_SUCCEEDED(rc))
        std::fprintf(stderr, "a handle of type %d was not freed: %d\n", type, rc);
    return rc;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: connected_at_exit CONNECTION-STRING\n");
        return 2;
    }
    sqlca.DBMS = "ODBC";
    sqlca.DBParm = std::string("ConnectString='") + argv[1] + "'";
    if (sqlca.connect() != 0) {
        std::fprintf(stderr, "%s\n", sqlca.SQLErrText.c_str());
        return 3;
    }
    static pb::datastore rows(
        {"d_status", "status", {{"status_type", pb::coltype::decimal, 0, true}}});
    rows.settransobject(sqlca);
    if (rows.retrieve() < 0) {
        std::fprintf(stderr, "%s\n", sqlca.SQLErrText.c_str());
        return 4;
    }
    return 0;
}
