/*
 * Prepares a scratch directory for the benchmarks. Each generated network database is copied from
 * TABULON_BENCH_NETWORKS, an odbc.ini is written with one data source per size, one INI file per
 * size names that source, and ODBCINI is pointed at the new odbc.ini. space() builds the workspace
 * on first call and keeps it until the process ends, when the directory is removed.
 */
#include "bench/workspace.h"
#include "platform/globals.h"
#include "tabulon/db_adressable.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace bench {

workspace::workspace() {
    // The process id in the name keeps simultaneous runs in separate directories.
    dir_ = fs::temp_directory_path() / ("tabulon-bench-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    std::ofstream odbc(dir_ / "odbc.ini");
    for (long n : sizes) {
        auto db = dir_ / ("network-" + std::to_string(n) + ".db");
        // copy_file without options throws if the target already exists; the directory is new, so
        // it cannot.
        fs::copy_file(fs::path(TABULON_BENCH_NETWORKS) / db.filename(), db);
        odbc << "[" << dsn(n) << "]\nDriver=SQLite3\nDatabase=" << db.string()
             << "\nTimeout=2000\n";
        std::ofstream ini(ini_path(n));
        ini << "[Database]\nDatabase=" << dsn(n) << "\nUserId=bench\nPassword=bench\n";
    }
    odbc.close();
    // The last argument 1 overwrites any ODBCINI the process inherited.
    setenv("ODBCINI", (dir_ / "odbc.ini").c_str(), 1);
    // The message service points at a member, so it stays valid only as long as this workspace.
    pb::set_message_service(&messages_);
}

workspace::~workspace() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(dir_, ec);
}

std::string workspace::ini_path(long n) const {
    return (dir_ / ("bench-" + std::to_string(n) + ".ini")).string();
}

void workspace::restore(long n) {
    const auto name = "network-" + std::to_string(n) + ".db";
    fs::copy_file(fs::path(TABULON_BENCH_NETWORKS) / name, dir_ / name,
                  fs::copy_options::overwrite_existing);
}

workspace& space() {
    static workspace w;
    return w;
}

// The INI path is set once for the whole run. Each iteration times only opendatabase, closes
// untimed, and stops the loop at the first failure.
void time_opendatabase(benchmark::State& state) {
    inifile = space().ini_path(state.range(0));
    for (auto _ : state) {
        tabulon::db_adressable db;
        if (db.opendatabase() != 1) {
            state.SkipWithError("opendatabase failed");
            break;
        }
        state.PauseTiming();
        db.closedatabase();
        state.ResumeTiming();
    }
}

} // namespace bench
