#include "platform/row_numbering.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The numbering against a vector of alive flags, over random appends, deaths, revivals and
// clears: every count, every number and every row's id as the plain scan gives them.
struct numbering_run {
    unsigned seed;
    int operations;
    int deaths_in_100;
    int revivals_in_100;
};

const numbering_run runs[] = {
    {1, 3000, 0, 0},   // no row ever dies: the shortcut alone
    {2, 3000, 5, 0},   // a few deaths among many appends
    {3, 3000, 40, 10}, // as many deaths as appends
    {4, 3000, 20, 20}, // rows come back
    {5, 20000, 30, 5}, // deep trees
};

void check_against(const pb::row_numbering& n, const std::vector<int>& alive, std::mt19937& rng) {
    ASSERT_EQ(n.size(), alive.size());
    pb::long_t live = 0;
    for (int a : alive)
        live += a;
    ASSERT_EQ(n.total(), live);
    if (alive.empty()) return;
    std::uniform_int_distribution<std::size_t> count(0, alive.size());
    for (int k = 0; k < 20; ++k) {
        const auto c = count(rng);
        pb::long_t expected = 0;
        for (std::size_t i = 0; i < c; ++i)
            expected += alive[i];
        ASSERT_EQ(n.prefix(c), expected) << "among the first " << c;
    }
    if (live == 0) return;
    std::uniform_int_distribution<pb::long_t> number(1, live);
    for (int k = 0; k < 20; ++k) {
        const auto r = number(rng);
        pb::long_t seen = 0;
        std::size_t id = 0;
        for (; id < alive.size(); ++id)
            if (alive[id] && ++seen == r) break;
        ASSERT_EQ(n.select(r), id) << "row " << r;
    }
    // The ends, where an off-by-one shows first.
    std::size_t last = alive.size();
    while (!alive[last - 1])
        --last;
    EXPECT_EQ(n.select(live), last - 1);
    std::size_t first = 0;
    while (!alive[first])
        ++first;
    EXPECT_EQ(n.select(1), first);
}

TEST(RowNumbering, AgreesWithAPlainScan) {
    for (const auto& run : runs) {
        SCOPED_TRACE("seed " + std::to_string(run.seed));
        std::mt19937 rng(run.seed);
        std::uniform_int_distribution<int> percent(0, 99);
        pb::row_numbering n;
        std::vector<int> alive;
        for (int op = 0; op < run.operations; ++op) {
            const int p = percent(rng);
            if (!alive.empty() && p < run.deaths_in_100 + run.revivals_in_100) {
                const bool revive = p >= run.deaths_in_100;
                std::uniform_int_distribution<std::size_t> pick(0, alive.size() - 1);
                const auto id = pick(rng);
                if (alive[id] == (revive ? 0 : 1)) {
                    n.add(id, revive ? 1 : -1);
                    alive[id] = revive ? 1 : 0;
                }
            } else if (p == 99 && op % 7 == 0 && run.deaths_in_100 > 0) {
                n.clear();
                alive.clear();
            } else {
                // Live rows, as reading gives them; where rows die, now and then a dead one.
                const int a = run.deaths_in_100 == 0 || percent(rng) < 95 ? 1 : 0;
                n.push(a);
                alive.push_back(a);
            }
            if (op % 50 == 0 || op == run.operations - 1) check_against(n, alive, rng);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

} // namespace
