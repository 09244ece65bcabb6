// The main window over the generated networks: opening the database, building the window's
// tree, each tree function, and the resident memory of a process with the window shown.
#include "app/w_main_frame.h"
#include "bench/workspace.h"
#include "platform/globals.h"
#include "tabulon/db_adressable.h"
#include "tabulon/globals.h"

#include <QApplication>
#include <QTreeWidget>

#include <malloc.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using pb::long_t;
using tabulon::tap_data;

namespace {

using bench::sizes;
using bench::space;

std::unique_ptr<tapmanager::w_main_frame> show_window() {
    auto frame = std::make_unique<tapmanager::w_main_frame>();
    frame->show();
    QApplication::processEvents();
    return frame;
}

// One open database with its window at a time, kept across the benchmarks of its size.
struct open_window {
    long size = 0;
    tabulon::db_adressable db;
    std::unique_ptr<tapmanager::w_main_frame> frame;
    std::vector<long_t> handles; // every input
    std::vector<std::pair<long_t, long_t>> keys;
    std::vector<long_t> selectors; // the inputs of selectors
    // The inputs of the deepest selectors, by the module above them; modules in tree order.
    std::vector<std::vector<long_t>> deep_by_module;
    std::size_t fresh_module = 0; // the next module not shown in this window

    explicit open_window(long n) : size(n) {
        inifile = space().ini_path(n);
        if (db.opendatabase() != 1) throw std::runtime_error("cannot open " + inifile);
        gestion_base = &db;
        frame = show_window();
        pb::array<long_t> all;
        const long_t count = frame->tv_getchildrentapitems(0, all, true);
        std::vector<long_t> modules;
        for (long_t i = 1; i <= count; ++i) {
            tap_data tap;
            frame->tv_gettapdata(all[i], tap);
            handles.push_back(all[i]);
            keys.emplace_back(*tap.group_no, *tap.tap_no);
            if (pb::is_true(db.is_kyv(tap))) selectors.push_back(all[i]);
            if (tap.equipment_type == "qvm") modules.push_back(all[i]);
        }
        deep_by_module.resize(modules.size());
        for (long_t h : selectors) {
            // A selector input under a selector input under a module.
            tap_data tap, above;
            frame->tv_gettapdata(h, tap);
            frame->tv_gettapdata(frame->tv_finditem(tap.parent_group_no, tap.parent_tap_no), above);
            const long_t module = frame->tv_finditem(above.parent_group_no, above.parent_tap_no);
            auto m = std::find(modules.begin(), modules.end(), module);
            if (m != modules.end()) deep_by_module[std::size_t(m - modules.begin())].push_back(h);
        }
        std::erase_if(deep_by_module, [](const auto& v) { return v.empty(); });
    }
    ~open_window() {
        frame.reset();
        gestion_base = nullptr;
        db.closedatabase();
    }

    // What the view lays out stays as large at every size: only the module last shown is open.
    void collapse_module(long_t input) {
        long_t module = input;
        for (int up = 0; up < 2; ++up) {
            tap_data tap;
            frame->tv_gettapdata(module, tap);
            module = frame->tv_finditem(tap.parent_group_no, tap.parent_tap_no);
        }
        auto* root = frame->tv_treeview->topLevelItem(0);
        for (int a = 0; a < root->childCount(); ++a)
            for (int m = 0; m < root->child(a)->childCount(); ++m)
                if (auto* item = root->child(a)->child(m);
                    item->data(0, Qt::UserRole).toLongLong() == module)
                    item->setExpanded(false);
    }

    // A deep input under a module that this window has not shown yet; a new window when none
    // is left. Called with the timing paused.
    long_t unshown_input(std::mt19937& rng) {
        if (fresh_module == deep_by_module.size()) {
            frame.reset();
            frame = show_window();
            fresh_module = 0;
        }
        const auto& inputs = deep_by_module[fresh_module++];
        return inputs[rng() % inputs.size()];
    }
};

// Random picks from `from`, as many at every size: a benchmark reads them in order, so that
// the list costs a call as little at 100,000 inputs as at 1,000 (a random index into a list as
// long as the network would miss the cache at the larger size only).
constexpr std::size_t pick_count = std::size_t{1} << 16;

template <class T> std::vector<T> picks(const std::vector<T>& from, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<T> out(pick_count);
    for (auto& p : out)
        p = from[rng() % from.size()];
    return out;
}

std::unique_ptr<open_window> current_network;

open_window& network(long n) {
    if (!current_network || current_network->size != n) {
        current_network.reset();
        current_network = std::make_unique<open_window>(n);
    }
    return *current_network;
}

// Timed after the window's benchmarks: opening and closing the largest network again and again
// left the process so that the tree functions measured after it cost up to twice as much at
// every size. The database the window used is closed first, as only one is open at a time.
void BM_opendatabase(benchmark::State& state) {
    current_network.reset();
    bench::time_opendatabase(state);
}

// From an open database to the window shown with its tree.
void BM_window_tree(benchmark::State& state) {
    auto& net = network(state.range(0));
    net.frame.reset();
    for (auto _ : state) {
        auto frame = show_window();
        state.PauseTiming();
        frame.reset();
        state.ResumeTiming();
    }
    net.frame = show_window();
    net.fresh_module = 0;
}

void BM_tv_finditem(benchmark::State& state) {
    auto& net = network(state.range(0));
    const auto keys = picks(net.keys, 1);
    std::size_t i = 0;
    for (auto _ : state) {
        const auto [g, t] = keys[i++ % pick_count];
        benchmark::DoNotOptimize(net.frame->tv_finditem(g, t));
    }
}

void BM_tv_gettapdata(benchmark::State& state) {
    auto& net = network(state.range(0));
    const auto handles = picks(net.handles, 2);
    std::size_t i = 0;
    tap_data tap;
    for (auto _ : state) {
        net.frame->tv_gettapdata(handles[i++ % pick_count], tap);
        benchmark::DoNotOptimize(tap);
    }
}

void BM_tv_settapdata(benchmark::State& state) {
    auto& net = network(state.range(0));
    std::mt19937 rng(3);
    std::vector<std::pair<long_t, tap_data>> changes(1024);
    for (auto& [h, tap] : changes) {
        h = net.handles[rng() % net.handles.size()];
        net.frame->tv_gettapdata(h, tap);
        tap.user_field1 = "bench";
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [h, tap] = changes[i++ % changes.size()];
        net.frame->tv_settapdata(h, tap);
    }
}

// Inputs that only the tree holds, under random inputs, removed again between batches.
constexpr std::size_t batch = 1000;

tap_data tree_only(long i) {
    tap_data tap;
    tap.group_no = 900000 + static_cast<long_t>(i / 64);
    tap.tap_no = static_cast<long_t>(i % 64) + 1;
    tap.client_alias = "bench";
    tap.equipment_type = "qvm";
    return tap;
}

long_t add_tree_only(open_window& net, const std::vector<long_t>& parents, long& i) {
    ++i;
    return net.frame->tv_insertitem(parents[static_cast<std::size_t>(i) % pick_count],
                                    tree_only(i));
}

void remove_all(open_window& net, std::vector<long_t>& added) {
    for (long_t h : added)
        net.frame->tv_deletetap(h, false);
    added.clear();
}

void BM_tv_insertitem(benchmark::State& state) {
    auto& net = network(state.range(0));
    const auto parents = picks(net.handles, 4);
    std::vector<long_t> added;
    long i = 0;
    for (auto _ : state) {
        added.push_back(add_tree_only(net, parents, i));
        if (added.size() == batch) {
            state.PauseTiming();
            remove_all(net, added);
            state.ResumeTiming();
        }
    }
    remove_all(net, added);
}

void BM_tv_deletetap(benchmark::State& state) {
    auto& net = network(state.range(0));
    const auto parents = picks(net.handles, 5);
    std::vector<long_t> added;
    long i = 0;
    for (auto _ : state) {
        if (added.empty()) {
            state.PauseTiming();
            while (added.size() < batch)
                added.push_back(add_tree_only(net, parents, i));
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(net.frame->tv_deletetap(added.back(), false));
        added.pop_back();
    }
    remove_all(net, added);
}

// Every input of the network deleted as one action (the root's sub-inputs), on a fresh copy of
// its file each time; the counter gives the cost per deleted row.
void BM_delete_all_inputs(benchmark::State& state) {
    current_network.reset();
    const long n = state.range(0);
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        space().restore(n);
        auto net = std::make_unique<open_window>(n);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const long_t r = net->frame->tv_deletetap(net->frame->root_item(), true);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        if (r != 1 || net->db.totaltaps() != 0) state.SkipWithError("the inputs were not deleted");
        net.reset();
        space().restore(n);
        state.ResumeTiming();
    }
    state.counters["us_per_row"] =
        seconds * 1e6 / static_cast<double>(n) / static_cast<double>(state.iterations());
}

// Expanding and selecting show inputs for the first time: each call goes to a part of the
// network that the window has not shown yet, the same depth below the root at every size.
// One call on an input not shown yet, which `target` gives from it; the module above it closed
// again untimed.
template <class Call, class Target>
void first_showing(benchmark::State& state, unsigned seed, Target target, Call call) {
    auto& net = network(state.range(0));
    std::mt19937 rng(seed);
    for (auto _ : state) {
        state.PauseTiming();
        const long_t input = net.unshown_input(rng);
        const long_t h = target(*net.frame, input);
        state.ResumeTiming();
        call(*net.frame, h);
        state.PauseTiming();
        net.collapse_module(input);
        state.ResumeTiming();
    }
}

// The selector input above the input, as a window expands the parent of what it added.
void BM_tv_expanditem(benchmark::State& state) {
    first_showing(
        state, 6,
        [](tapmanager::w_main_frame& f, long_t input) {
            tap_data tap;
            f.tv_gettapdata(input, tap);
            return f.tv_finditem(tap.parent_group_no, tap.parent_tap_no);
        },
        [](tapmanager::w_main_frame& f, long_t h) { f.tv_expanditem(h); });
}

void BM_tv_selectitem(benchmark::State& state) {
    first_showing(
        state, 7, [](tapmanager::w_main_frame&, long_t input) { return input; },
        [](tapmanager::w_main_frame& f, long_t h) { f.tv_selectitem(h); });
}

void BM_tv_getkyvtap(benchmark::State& state) {
    auto& net = network(state.range(0));
    const auto selectors = picks(net.selectors, 8);
    std::size_t i = 0;
    pb::array<long_t> found;
    for (auto _ : state)
        benchmark::DoNotOptimize(net.frame->tv_getkyvtap(selectors[i++ % pick_count], found));
}

// Every input under a selector input, as a deletion of it reads them.
void BM_tv_getchildrentapitems(benchmark::State& state) {
    auto& net = network(state.range(0));
    const auto selectors = picks(net.selectors, 9);
    std::size_t i = 0;
    pb::array<long_t> found;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            net.frame->tv_getchildrentapitems(selectors[i++ % pick_count], found, true));
}

// The resident set of a process of its own that opens the network and shows the window, as the
// program does, and the heap that showing the window takes; in megabytes. The resident set alone
// hides what the window takes where it reuses what opening the database freed.
long resident_kb(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

int print_resident(long n) {
    int argc = 1;
    char name[] = "app-bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    inifile = space().ini_path(n);
    tabulon::db_adressable db;
    if (db.opendatabase() != 1) return 1;
    gestion_base = &db;
    {
        const std::size_t heap_before = mallinfo2().uordblks;
        auto frame = show_window();
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        std::printf("%ld %ld %zu\n", resident_kb("VmRSS:"), resident_kb("VmHWM:"),
                    (mallinfo2().uordblks - heap_before) / 1024);
    }
    gestion_base = nullptr;
    db.closedatabase();
    return 0;
}

void BM_window_memory(benchmark::State& state) {
    const std::string command = std::filesystem::read_symlink("/proc/self/exe").string() +
                                " --resident " + std::to_string(state.range(0));
    long rss = -1, peak = -1, window = -1;
    for (auto _ : state) {
        std::FILE* child = popen(command.c_str(), "r");
        if (!child || std::fscanf(child, "%ld %ld %ld", &rss, &peak, &window) != 3)
            state.SkipWithError("the measuring process gave no figure");
        if (child) pclose(child);
    }
    state.counters["rss_MB"] = static_cast<double>(rss) / 1024.0;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
    state.counters["window_MB"] = static_cast<double>(window) / 1024.0;
}

void sizes_of(benchmark::internal::Benchmark* b) {
    for (long n : sizes)
        b->Arg(n);
    b->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(BM_window_tree)->Name("window_tree")->Apply(sizes_of)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tv_finditem)->Name("tv_finditem")->Apply(sizes_of);
BENCHMARK(BM_tv_insertitem)->Name("tv_insertitem")->Apply(sizes_of);
BENCHMARK(BM_tv_settapdata)->Name("tv_settapdata")->Apply(sizes_of);
BENCHMARK(BM_tv_gettapdata)->Name("tv_gettapdata")->Apply(sizes_of);
BENCHMARK(BM_tv_deletetap)->Name("tv_deletetap")->Apply(sizes_of);
BENCHMARK(BM_tv_expanditem)->Name("tv_expanditem")->Apply(sizes_of);
BENCHMARK(BM_tv_selectitem)->Name("tv_selectitem")->Apply(sizes_of);
BENCHMARK(BM_tv_getkyvtap)->Name("tv_getkyvtap")->Apply(sizes_of);
BENCHMARK(BM_tv_getchildrentapitems)->Name("tv_getchildrentapitems")->Apply(sizes_of);
BENCHMARK(BM_delete_all_inputs)
    ->Name("delete_all_inputs")
    ->Arg(1000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_opendatabase)->Name("opendatabase")->Apply(sizes_of)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_window_memory)
    ->Name("window_memory")
    ->Apply(sizes_of)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The offscreen platform's note on every window shown says nothing about what is measured.
QtMessageHandler qt_messages = nullptr;

void quiet_offscreen(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String("propagateSizeHints"))) return;
    if (qt_messages)
        qt_messages(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

int main(int argc, char** argv) {
    qt_messages = qInstallMessageHandler(quiet_offscreen);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc == 3 && std::strcmp(argv[1], "--resident") == 0)
        return print_resident(std::atol(argv[2]));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // A run that skips opendatabase still holds a window, which must go before the application.
    current_network.reset();
    benchmark::Shutdown();
    return 0;
}
