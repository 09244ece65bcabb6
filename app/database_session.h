#pragma once

#include "tabulon/db_adressable.h"

namespace tapmanager {

// The program's database object, from connection to the end.
class database_session {
  public:
    database_session();
    ~database_session();
    database_session(const database_session&) = delete;
    database_session& operator=(const database_session&) = delete;

    // Connects and reads the network; on failure says what failed on standard error and, when
    // `show` is set, in a message box, and answers false.
    bool open(bool show);

    tabulon::db_adressable db;
};

} // namespace tapmanager
