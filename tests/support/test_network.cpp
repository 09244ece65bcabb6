/*
 * Sets up the ODBC environment for the tests. A scratch directory and a data source file are made
 * once per process, and test_network builds a fresh database for each test on the chosen back end.
 * process_setup lives in a function-local static and is built the first time setup() runs. It
 * writes odbc.ini and points ODBCINI at it. test_network then recreates the database and loads the
 * schema and data through its own sql_session. It writes tapmanager.ini, points the global
 * `inifile` at it and installs `messages` as the message service; its destructor undoes these.
 * sql_session holds one ODBC connection and turns each failure into a runtime_error carrying the
 * driver's diagnostic.
 */
#include "test_network.h"

#include "platform/globals.h"
#include "platform/odbc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace testing_support {

namespace fs = std::filesystem;

namespace {

// A variable that is set but empty counts as unset and gives the fallback.
std::string env(const char* name, const char* fallback = "") {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// Throws instead of returning empty text, so a PostgreSQL connection string is never built with a
// blank host, port, user or password.
std::string pg_required(const char* name) {
    auto v = env(name);
    if (v.empty())
        throw std::runtime_error(std::string("PostgreSQL test server not configured: ") + name +
                                 " is not set (the suite's set-up starts the server)");
    return v;
}

// The same server settings reach either the "postgres" database, for dropping and creating, or the
// test database.
std::string pg_server_string(const std::string& database) {
    return "Driver=PostgreSQL Unicode;Servername=" + pg_required("TAPMANAGER_TEST_PG_HOST") +
           ";Port=" + pg_required("TAPMANAGER_TEST_PG_PORT") + ";CommLog=0;Database=" + database +
           ";UID=" + pg_required("TAPMANAGER_TEST_PG_USER") +
           ";PWD=" + pg_required("TAPMANAGER_TEST_PG_PASSWORD");
}

// One data source file for the whole process, naming one database that each test recreates.
struct process_setup {
    std::string dir;
    std::string dsn = "kyvtest";
    std::string database;

    process_setup() {
        // The process id in the name keeps test processes that run at the same time from sharing
        // files.
        auto base = fs::temp_directory_path() / ("tapmanager-test-" + std::to_string(getpid()));
        fs::create_directories(base);
        dir = base.string();
        std::ofstream ini(dir + "/odbc.ini");
        // Besides the test database, two more data sources are written. One points where no
        // database can be reached: a missing directory with NoCreat on SQLite, or port 1 on the
        // local host on PostgreSQL. The other names a database that does not exist.
        if (current_backend() == backend::sqlite) {
            database = dir + "/network.db";
            ini << "[" << dsn << "]\nDriver=SQLite3\nDatabase=" << database << "\nTimeout=2000\n";
            ini << "[kyvdown]\nDriver=SQLite3\nDatabase=" << dir
                << "/missing/network.db\nNoCreat=1\n";
            // A data source whose driver makes an empty file where the database is missing.
            ini << "[kyvnofile]\nDriver=SQLite3\nDatabase=" << dir << "/absent.db\n";
        } else {
            // The process id in the database name keeps processes that share one server apart.
            database = "kyvtest_" + std::to_string(getpid());
            ini << "[" << dsn << "]\nDriver=PostgreSQL Unicode\nServername="
                << pg_required("TAPMANAGER_TEST_PG_HOST")
                << "\nPort=" << pg_required("TAPMANAGER_TEST_PG_PORT") << "\nDatabase=" << database
                << "\nCommLog=0\n";
            ini << "[kyvdown]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=1\n"
                << "Database=" << database << "\nCommLog=0\n";
            ini << "[kyvnofile]\nDriver=PostgreSQL Unicode\nServername="
                << pg_required("TAPMANAGER_TEST_PG_HOST")
                << "\nPort=" << pg_required("TAPMANAGER_TEST_PG_PORT") << "\nDatabase=" << database
                << "_absent\nCommLog=0\n";
        }
        ini.close();
        // The file is closed first so that its whole content is on disk before any connection
        // reads it through ODBCINI.
        setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
    }
    // The error_code overload keeps a failed removal from throwing while the process ends.
    ~process_setup() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

process_setup& setup() {
    static process_setup s;
    return s;
}

} // namespace

// Any value other than "postgresql", unset included, selects SQLite.
backend current_backend() {
    return env("TAPMANAGER_TEST_BACKEND", "sqlite") == std::string("postgresql")
               ? backend::postgresql
               : backend::sqlite;
}

const char* backend_name(backend b) {
    return b == backend::sqlite ? "sqlite" : "postgresql";
}

const std::string& scratch_dir() {
    return setup().dir;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string schema_dir() {
    return TAPMANAGER_SOURCE_DIR "/tabulon/schema";
}

struct sql_session::impl {
    pb::odbc::connection dbc;
    [[noreturn]] void fail(SQLSMALLINT type, SQLHANDLE h, const std::string& what) {
        auto d = pb::odbc::read_diagnostic(type, h);
        throw std::runtime_error(what + ": " + d.state + " " + d.text);
    }
};

// A constructor that throws never runs its destructor, so p_ is deleted here. The diagnostic is
// read first because it needs the connection handle.
sql_session::sql_session(const std::string& connection_string) : p_(new impl) {
    p_->dbc = pb::odbc::connection(pb::odbc::environment::shared());
    if (!pb::odbc::succeeded(p_->dbc.connect(connection_string))) {
        auto d = pb::odbc::read_diagnostic(SQL_HANDLE_DBC, p_->dbc.get());
        delete p_;
        throw std::runtime_error("test connection failed: " + d.text);
    }
}

sql_session::~sql_session() {
    delete p_;
}

void sql_session::exec(const std::string& sql) {
    pb::odbc::statement stmt(p_->dbc.get());
    SQLRETURN rc = SQLExecDirect(stmt.get(), (SQLCHAR*)sql.c_str(), SQL_NTS);
    // SQL_NO_DATA is not an error here; for example, an UPDATE or DELETE that touches no row
    // returns it.
    if (!pb::odbc::succeeded(rc) && rc != SQL_NO_DATA) p_->fail(SQL_HANDLE_STMT, stmt.get(), sql);
}

// Whole lines starting with "--" are dropped. A statement runs as soon as a line ends with ";"
// after trailing blanks, so "INSERT ...\n  VALUES (1);" goes as one exec. Text left over with no
// ";" runs once at the end if it holds anything but blanks.
void sql_session::exec_script(const std::string& script) {
    std::istringstream in(script);
    std::string line, statement;
    while (std::getline(in, line)) {
        if (line.rfind("--", 0) == 0) continue;
        statement += line + "\n";
        auto end = line.find_last_not_of(" \t\r");
        if (end != std::string::npos && line[end] == ';') {
            exec(statement);
            statement.clear();
        }
    }
    if (statement.find_first_not_of(" \t\r\n") != std::string::npos) exec(statement);
}

std::vector<std::vector<std::optional<std::string>>> sql_session::rows(const std::string& sql) {
    pb::odbc::statement stmt(p_->dbc.get());
    if (!pb::odbc::succeeded(SQLExecDirect(stmt.get(), (SQLCHAR*)sql.c_str(), SQL_NTS)))
        p_->fail(SQL_HANDLE_STMT, stmt.get(), sql);
    SQLSMALLINT columns = 0;
    if (!pb::odbc::succeeded(SQLNumResultCols(stmt.get(), &columns)))
        p_->fail(SQL_HANDLE_STMT, stmt.get(), sql);
    std::vector<std::vector<std::optional<std::string>>> out;
    SQLRETURN rc;
    while (pb::odbc::succeeded(rc = SQLFetch(stmt.get()))) {
        auto& row = out.emplace_back();
        for (SQLSMALLINT c = 1; c <= columns; ++c) {
            // Each value is read in a single SQLGetData call into this 4096-byte buffer, so only
            // what fits in it is kept.
            char buf[4096];
            SQLLEN len = 0;
            if (!pb::odbc::succeeded(SQLGetData(stmt.get(), static_cast<SQLUSMALLINT>(c),
                                                SQL_C_CHAR, buf, sizeof buf, &len)))
                p_->fail(SQL_HANDLE_STMT, stmt.get(), sql);
            // A null column becomes an empty optional, which keeps null apart from an empty
            // string.
            if (len == SQL_NULL_DATA)
                row.emplace_back();
            else
                row.emplace_back(
                    std::string(buf, std::min<std::size_t>(std::strlen(buf), sizeof buf)));
        }
    }
    // Fetching stops at the first result that is not a success. Only SQL_NO_DATA means every row
    // was read; anything else throws.
    if (rc != SQL_NO_DATA) p_->fail(SQL_HANDLE_STMT, stmt.get(), sql);
    return out;
}

std::optional<std::string> sql_session::value(const std::string& sql) {
    auto r = rows(sql);
    // No row and a null first column both answer nullopt, so a caller cannot tell them apart.
    if (r.empty() || r[0].empty()) return std::nullopt;
    return r[0][0];
}

test_network::test_network(const std::optional<std::string>& data) {
    auto& s = setup();
    dsn_ = s.dsn;
    database_ = s.database;
    const bool sqlite = current_backend() == backend::sqlite;
    // SQLite starts from a deleted file. PostgreSQL drops and recreates the database through a
    // separate session on "postgres", which is closed when its block ends.
    if (sqlite) {
        fs::remove(database_);
    } else {
        sql_session admin(pg_server_string("postgres"));
        admin.exec("DROP DATABASE IF EXISTS " + database_);
        admin.exec("CREATE DATABASE " + database_);
    }
    // The test's own session connects only after the database exists. It runs the schema for the
    // back end, then `data`, or demo.sql when no data is given.
    session_ = new sql_session(connection_string());
    session_->exec_script(read_file(schema_dir() + (sqlite ? "/sqlite.sql" : "/postgresql.sql")));
    session_->exec_script(data ? *data : read_file(schema_dir() + "/demo.sql"));

    ini_path_ = s.dir + "/tapmanager.ini";
    std::ofstream ini(ini_path_);
    // The user and password fall back to fixed values when the PostgreSQL variables are unset.
    ini << "[Database]\ndbms=ODBC\nUserId=" << env("TAPMANAGER_TEST_PG_USER", "DBA")
        << "\nPassword=" << env("TAPMANAGER_TEST_PG_PASSWORD", "jzq") << "\nDatabase=" << dsn_
        << "\n";
    // Tests that meet another connection's lock wait the shortest bound, not the default.
    ini << "LockTimeout=1\n";
    ini.close();
    inifile = ini_path_;
    // The service that was active before is kept so the destructor can put it back.
    previous_messages_ = pb::set_message_service(&messages);
}

test_network::~test_network() {
    // Teardown runs in reverse: the message service is restored, the program's connection is
    // closed if it is still open, then the test's session is closed and `inifile` is cleared.
    pb::set_message_service(previous_messages_);
    if (sqlca.connected()) sqlca.disconnect();
    delete session_;
    inifile.clear();
}

// Connects straight through the driver with the same database, without going through the data
// source file.
std::string test_network::connection_string() const {
    if (current_backend() == backend::sqlite)
        return "Driver=SQLite3;Database=" + database_ + ";Timeout=2000";
    return pg_server_string(database_);
}

sql_session& test_network::sql() {
    return *session_;
}

} // namespace testing_support
