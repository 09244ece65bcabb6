#pragma once

#include "platform/messagebox.h"

#include <optional>
#include <string>
#include <vector>

namespace testing_support {

enum class backend { sqlite, postgresql };

// The back end this test process runs against (TAPMANAGER_TEST_BACKEND, default sqlite).
backend current_backend();
const char* backend_name(backend b);

// An ODBC connection of the test's own, autocommit on, to change the database behind the
// program's back and to read what the table really holds.
class sql_session {
  public:
    explicit sql_session(const std::string& connection_string);
    ~sql_session();
    sql_session(const sql_session&) = delete;
    sql_session& operator=(const sql_session&) = delete;

    // Runs one statement; throws with the driver's text when it fails.
    void exec(const std::string& sql);
    // Runs every statement of a script (statements end with ";" at a line's end).
    void exec_script(const std::string& script);
    // The rows of a query, each column as text or nothing for null.
    std::vector<std::vector<std::optional<std::string>>> rows(const std::string& sql);
    std::optional<std::string> value(const std::string& sql);

  private:
    struct impl;
    impl* p_;
};

std::string read_file(const std::string& path);
std::string schema_dir();

// A fresh network database for one test on the current back end, with an INI file whose
// "Database" section names it; `inifile` points at that file while the object lives.
class test_network {
  public:
    // Loads the schema, then `data` (SQL statements); with no data given, the demo network.
    explicit test_network(const std::optional<std::string>& data = std::nullopt);
    ~test_network();
    test_network(const test_network&) = delete;
    test_network& operator=(const test_network&) = delete;

    const std::string& dsn() const { return dsn_; }
    const std::string& ini_path() const { return ini_path_; }
    std::string connection_string() const;
    sql_session& sql();
    pb::recording_message_service messages;

  private:
    std::string dsn_;
    std::string ini_path_;
    std::string database_; // file path or database name
    sql_session* session_ = nullptr;
    pb::message_service* previous_messages_ = nullptr;
};

// The directory of this process's scratch files, removed at exit.
const std::string& scratch_dir();

} // namespace testing_support
