/*
 * Benchmarks the database object tabulon::db_adressable against generated networks of every size
 * in bench::sizes, with a raw ODBC fetch of the same tables as a baseline. network() keeps one
 * open_network and reuses it while the benchmarks ask for the same size; asking for another size
 * closes the current database before the next one opens. Each open_network loads its rows once
 * into parallel lists, so a timed loop only picks an index. BM_settap and BM_updateneighbourstatus
 * write into the shared open database, so benchmarks of that size that run after them see those
 * writes.
 */
#include "bench/workspace.h"
#include "platform/globals.h"
#include "platform/odbc.h"
#include "tabulon/db_adressable.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

using tabulon::tap_data;

namespace {

using bench::sizes;
using bench::space;
using bench::workspace;

// One open database at a time, kept open across the benchmarks of its size.
struct open_network {
    // network() compares this against the requested size to decide whether the open database can
    // be reused.
    long size = 0;
    tabulon::db_adressable db;
    std::vector<tap_data> inputs;
    // Keys and parent keys apart, so that picking one costs the benchmark little.
    std::vector<std::pair<std::int32_t, std::int32_t>> keys, parents;
    std::vector<std::uint8_t> kinds; // 0 analyser, 1 module, 2 kyv16, 3 kyv32
    std::vector<tap_data> selector_ports;
    bool neighbours_settled = false;

    // Row 1 of gds_system_vmx is never loaded. Index i of inputs, keys, parents and kinds always
    // describes the same row, and the benchmarks rely on that to combine them.
    explicit open_network(long n) : size(n) {
        // opendatabase finds its INI file through the global inifile, so this has to be set first;
        // space() builds the workspace on first use, which writes that file and sets ODBCINI.
        inifile = space().ini_path(n);
        if (db.opendatabase() != 1) throw std::runtime_error("cannot open " + inifile);
        auto& ds = *db.gds_system_vmx;
        for (long row = 2; row <= ds.rowcount(); ++row) {
            tap_data tap;
            db.extracttapdata(row, tap);
            inputs.push_back(tap);
            keys.emplace_back(*tap.group_no, *tap.tap_no);
            parents.emplace_back(*tap.parent_group_no, *tap.parent_tap_no);
            // Any equipment type other than the three named ones is stored as 3.
            kinds.push_back(tap.equipment_type == "jex"     ? 0
                            : tap.equipment_type == "qvm"   ? 1
                            : tap.equipment_type == "kyv16" ? 2
                                                            : 3);
            // Only port 2 of inputs that is_kyv accepts is kept; BM_updateneighbourstatus draws
            // its ports from this list.
            if (tap.tap_no == 2 && pb::is_true(db.is_kyv(tap))) selector_ports.push_back(tap);
        }
    }
    // Closing here means that replacing the object in network() closes its database.
    ~open_network() { db.closedatabase(); }
};

open_network& network(long n) {
    static std::unique_ptr<open_network> current;
    if (!current || current->size != n) {
        // Resetting before constructing the replacement keeps two networks from ever being open at
        // once.
        current.reset();
        current = std::make_unique<open_network>(n);
    }
    return *current;
}

// Connects straight to the data source that the workspace wrote into odbc.ini, with the same user
// and password as the INI files, bypassing db_adressable.
void connect_bare(pb::odbc::connection& dbc, long n) {
    dbc = pb::odbc::connection(pb::odbc::environment::shared());
    if (!pb::odbc::succeeded(dbc.connect("DSN=" + workspace::dsn(n) + ";UID=bench;PWD=bench")))
        throw std::runtime_error("cannot connect to " + workspace::dsn(n));
}

// Every column of one table fetched as text into fixed buffers, nothing kept.
long fetch_table(SQLHDBC dbc, const std::string& sql, int columns) {
    pb::odbc::statement stmt(dbc);
    if (!pb::odbc::succeeded(SQLExecDirect(stmt.get(), (SQLCHAR*)sql.c_str(), SQL_NTS)))
        throw std::runtime_error("cannot run " + sql);
    // Each column gets a 1024-byte text buffer; the fetched values are never read back, only the
    // rows are counted.
    std::vector<std::vector<char>> buffers(static_cast<std::size_t>(columns),
                                           std::vector<char>(1024));
    std::vector<SQLLEN> lengths(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i)
        SQLBindCol(stmt.get(), static_cast<SQLUSMALLINT>(i + 1), SQL_C_CHAR,
                   buffers[static_cast<std::size_t>(i)].data(), 1024,
                   &lengths[static_cast<std::size_t>(i)]);
    long rows = 0;
    // Counting stops at the first fetch that does not succeed, which is the end of the result or
    // an error.
    while (pb::odbc::succeeded(SQLFetch(stmt.get())))
        ++rows;
    return rows;
}

// Each iteration times a fresh connection plus the fetch of all six tables; only the disconnect is
// kept out of the timing.
void BM_bare_fetch(benchmark::State& state) {
    const long n = state.range(0);
    // Called only for its side effect: the workspace must set ODBCINI before the first connection.
    space();
    const std::pair<const char*, int> tables[] = {
        {"SELECT sys_group_no, sys_tap_no, sys_tech_detail, sys_level, sys_weight, sys_up_date, "
         "sys_alias1, sys_alias2, sys_alias3, sys_address, sys_status, equipment_type, couleur, "
         "parent_kyv_qvr_group_no, parent_kyv_qvr_tap_no, base_status, user_field1, "
         "user_field2, user_field3 FROM system_vmx",
         19},
        {"SELECT equipment_type, equipment_alias, equipment_desc FROM equipment", 3},
        {"SELECT control_port, control_desc, control_alias FROM control", 3},
        {"SELECT status_type, status_desc, status_alias FROM status", 3},
        {"SELECT status_type, equipment_type FROM type_status", 2},
        {"SELECT equipment_type, control_port FROM equipment_control", 2},
    };
    for (auto _ : state) {
        pb::odbc::connection dbc;
        connect_bare(dbc, n);
        long rows = 0;
        for (const auto& [sql, columns] : tables)
            rows += fetch_table(dbc.get(), sql, columns);
        benchmark::DoNotOptimize(rows);
        state.PauseTiming();
        // Replacing the connection with an empty one drops the old connection while the timer is
        // paused.
        dbc = {};
        state.ResumeTiming();
    }
}

void BM_gettapdata(benchmark::State& state) {
    auto& net = network(state.range(0));
    // Each benchmark has its own fixed seed, so every run draws the same sequence of rows.
    std::mt19937 rng(1);
    tap_data tap;
    for (auto _ : state) {
        const auto [g, t] = net.keys[rng() % net.keys.size()];
        benchmark::DoNotOptimize(net.db.gettapdata(g, t, tap));
    }
}

void BM_getchildrentap(benchmark::State& state) {
    auto& net = network(state.range(0));
    std::mt19937 rng(2);
    pb::array<tap_data> children;
    for (auto _ : state) {
        // The keys looked up are the parent keys recorded on loaded rows.
        const auto [g, t] = net.parents[rng() % net.parents.size()];
        benchmark::DoNotOptimize(net.db.getchildrentap(g, t, children));
    }
}

void BM_is_a_valid_tap(benchmark::State& state) {
    auto& net = network(state.range(0));
    std::mt19937 rng(3);
    static const char* types[] = {"jex", "qvm", "kyv16", "kyv32"};
    for (auto _ : state) {
        const auto i = rng() % net.keys.size();
        tap_data tap;
        tap.group_no = net.keys[i].first;
        // The candidate reuses a real row's group, parent and type, but with its tap number raised
        // by one, e.g. group 7 tap 3 is checked as group 7 tap 4.
        tap.tap_no = net.keys[i].second + 1;
        tap.parent_group_no = net.parents[i].first;
        tap.parent_tap_no = net.parents[i].second;
        // kinds maps back to a type name; code 3 becomes "kyv32" even when the row's own type was
        // something else.
        tap.equipment_type = types[net.kinds[i]];
        benchmark::DoNotOptimize(net.db.is_a_valid_tap(tap));
    }
}

void BM_settap(benchmark::State& state) {
    auto& net = network(state.range(0));
    std::mt19937 rng(4);
    long i = 0;
    for (auto _ : state) {
        // The entry in inputs is changed in place, so later picks of the same row carry the last
        // written text.
        tap_data& tap = net.inputs[rng() % net.inputs.size()];
        // The counter makes each write distinct: "bench 1", "bench 2", and so on.
        tap.user_field1 = "bench " + std::to_string(++i);
        tap.changed = true;
        if (net.db.settap(tap) != 1) state.SkipWithError("settap failed");
    }
}

// Each call switches OFF the ON port 1 of a selector from port 2: one write per call, once
// every other selector port under the same parent is OFF.
void BM_updateneighbourstatus(benchmark::State& state) {
    auto& net = network(state.range(0));
    std::mt19937 rng(5);
    pb::array<tap_data> modified;
    // Once per open network, every selector port is set ON through updateneighbourstatus; copies
    // are used, so selector_ports itself is unchanged. The flag lives in open_network, so a
    // network of another size settles again.
    if (!net.neighbours_settled) {
        for (tap_data port : net.selector_ports) {
            port.status = "ON";
            net.db.updateneighbourstatus(port, modified);
        }
        net.neighbours_settled = true;
    }
    for (auto _ : state) {
        // Untimed setup puts port 1 of the drawn port's group back ON when it is not, so the timed
        // call has that port to switch OFF.
        state.PauseTiming();
        tap_data port = net.selector_ports[rng() % net.selector_ports.size()];
        tap_data first;
        net.db.gettapdata(port.group_no, 1, first);
        if (first.status != "ON") {
            first.status = "ON";
            first.changed = true;
            net.db.settap(first);
        }
        port.status = "ON";
        state.ResumeTiming();
        benchmark::DoNotOptimize(net.db.updateneighbourstatus(port, modified));
    }
}

// Registers one run per network size. Callers that call Unit after Apply override the microsecond
// unit.
void sizes_of(benchmark::internal::Benchmark* b) {
    for (long n : sizes)
        b->Arg(n);
    b->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(BM_bare_fetch)->Apply(sizes_of)->Unit(benchmark::kMillisecond);
// The timing function from workspace.cpp, registered under a name that matches the others.
BENCHMARK(bench::time_opendatabase)
    ->Name("BM_opendatabase")
    ->Apply(sizes_of)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gettapdata)->Apply(sizes_of);
BENCHMARK(BM_getchildrentap)->Apply(sizes_of);
BENCHMARK(BM_is_a_valid_tap)->Apply(sizes_of);
BENCHMARK(BM_settap)->Apply(sizes_of);
BENCHMARK(BM_updateneighbourstatus)->Apply(sizes_of);

BENCHMARK_MAIN();
