#include "app/tree_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using pb::long_t;
using tabulon::tap_data;
using tapmanager::tree_index;

namespace {

// What the index must answer, kept the plain way: every node in a map, every question a walk.
struct reference {
    struct node {
        long_t parent;
        std::vector<long_t> children;
        tap_data tap;
    };
    std::map<long_t, node> nodes;
    long_t next = 1;

    long_t add(long_t parent, tap_data tap) {
        if (parent != 0 && !nodes.count(parent)) return 0;
        const long_t h = next++;
        tap.tree_item = h;
        nodes[h] = node{parent, {}, tap};
        if (parent != 0) nodes[parent].children.push_back(h);
        return h;
    }
    void remove(long_t h) {
        auto it = nodes.find(h);
        if (it == nodes.end()) return;
        if (long_t p = it->second.parent) std::erase(nodes[p].children, h);
        std::vector<long_t> pending{h};
        while (!pending.empty()) {
            const long_t at = pending.back();
            pending.pop_back();
            for (long_t c : nodes[at].children)
                pending.push_back(c);
            nodes.erase(at);
        }
    }
    void below(long_t h, bool all, std::vector<long_t>& out) const {
        auto it = nodes.find(h);
        if (it == nodes.end()) return;
        for (long_t c : it->second.children) {
            out.push_back(c);
            if (all) below(c, all, out);
        }
    }
    long_t find(long_t g, long_t t) const {
        for (const auto& [h, n] : nodes)
            if (n.tap.group_no == g && n.tap.tap_no == t) return h;
        return 0;
    }
    std::vector<long_t> group(long_t g) const {
        std::vector<long_t> out;
        for (const auto& [h, n] : nodes)
            if (n.tap.group_no == g) out.push_back(h);
        return out;
    }
};

// A record with every field set, some of them null, texts short and long.
tap_data random_tap(std::mt19937& rng) {
    auto number = [&]() -> pb::nlong {
        if (rng() % 8 == 0) return std::nullopt;
        return static_cast<long_t>(rng() % 5) - 1;
    };
    auto text = [&]() -> pb::nstring {
        if (rng() % 8 == 0) return std::nullopt;
        return std::string(rng() % 3 == 0 ? 200 + rng() % 100 : rng() % 20, char('a' + rng() % 26));
    };
    tap_data t;
    t.changed = rng() % 2;
    t.from_database = rng() % 2;
    t.tree_item = static_cast<long_t>(rng());
    t.group_no = number();
    t.tap_no = number();
    t.tech_detail = text();
    t.level = static_cast<long_t>(rng());
    t.weight = number();
    if (rng() % 8 == 0)
        t.last_update = std::nullopt;
    else
        t.last_update = std::chrono::year_month_day{std::chrono::year(1990 + int(rng() % 60)),
                                                    std::chrono::month(1 + rng() % 12),
                                                    std::chrono::day(1 + rng() % 28)};
    for (auto* s :
         {&t.client_alias, &t.local_alias, &t.control, &t.address, &t.status, &t.equipment_type,
          &t.couleur, &t.base_status, &t.user_field1, &t.user_field2, &t.user_field3})
        *s = text();
    t.parent_group_no = number();
    t.parent_tap_no = number();
    return t;
}

void expect_same(const tree_index& index, const reference& ref, long_t highest) {
    for (long_t h = -1; h <= highest + 1; ++h) {
        SCOPED_TRACE("handle " + std::to_string(h));
        auto it = ref.nodes.find(h);
        const bool there = it != ref.nodes.end();
        ASSERT_EQ(index.contains(h), there);
        tap_data got;
        got.client_alias = "untouched";
        index.record(h, got);
        std::vector<long_t> all, direct, want_all, want_direct;
        index.below(h, true, all);
        index.below(h, false, direct);
        if (!there) {
            EXPECT_EQ(got.client_alias, "untouched");
            EXPECT_EQ(index.parent(h), 0);
            EXPECT_TRUE(index.children(h).empty());
            EXPECT_TRUE(all.empty());
            continue;
        }
        EXPECT_EQ(got, it->second.tap);
        EXPECT_EQ(index.parent(h), it->second.parent);
        EXPECT_EQ(index.children(h), it->second.children);
        ref.below(h, true, want_all);
        ref.below(h, false, want_direct);
        EXPECT_EQ(all, want_all);
        EXPECT_EQ(direct, want_direct);
    }
    for (long_t g = -2; g <= 4; ++g) {
        EXPECT_EQ(index.group(g), ref.group(g)) << "group " << g;
        const auto members = ref.group(g);
        EXPECT_EQ(index.first_of_group(g), members.empty() ? 0 : members.front()) << "group " << g;
        for (long_t t = -2; t <= 4; ++t)
            EXPECT_EQ(index.find(g, t), ref.find(g, t)) << g << "," << t;
    }
}

// Random adds under random nodes (and a few without parent), removals of whole subtrees and
// records replaced with other keys, against the reference after each step.
TEST(TreeIndex, AnswersAsThePlainReferenceUnderRandomOperations) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        tree_index index;
        reference ref;
        auto any_handle = [&]() -> long_t {
            // Mostly a live node, sometimes a removed one, none or the very next one.
            if (ref.nodes.empty() || rng() % 6 == 0)
                return static_cast<long_t>(rng() % (ref.next + 2)) - 1;
            auto it = ref.nodes.begin();
            std::advance(it, rng() % ref.nodes.size());
            return it->first;
        };
        for (int step = 0; step < 150; ++step) {
            const unsigned op = rng() % 10;
            if (op < 5) {
                const long_t parent = rng() % 20 == 0 ? 0 : any_handle();
                const tap_data tap = random_tap(rng);
                ASSERT_EQ(index.add(parent, tap), ref.add(parent, tap));
            } else if (op < 7) {
                const long_t h = any_handle();
                index.remove(h);
                ref.remove(h);
            } else {
                const long_t h = any_handle();
                tap_data tap = random_tap(rng);
                index.set_record(h, tap);
                if (auto it = ref.nodes.find(h); it != ref.nodes.end()) {
                    tap.tree_item = h;
                    it->second.tap = tap;
                }
            }
            expect_same(index, ref, ref.next);
            if (HasFatalFailure()) return;
        }
    }
}

// Enough records replaced by longer ones and subtrees removed that the block of records is
// rewritten without its gaps, more than once: every record, key and link stays as it was.
TEST(TreeIndex, KeepsEveryRecordWhenItsBlockIsRewritten) {
    std::mt19937 rng(7);
    tree_index index;
    reference ref;
    const long_t top = index.add(0, tap_data{});
    ref.add(0, tap_data{});
    for (int round = 0; round < 6; ++round) {
        std::vector<long_t> added;
        for (int i = 0; i < 400; ++i) {
            const long_t parent =
                added.empty() || rng() % 4 == 0 ? top : added[rng() % added.size()];
            const tap_data tap = random_tap(rng);
            added.push_back(index.add(parent, tap));
            ASSERT_EQ(added.back(), ref.add(parent, tap));
        }
        for (long_t h : added) {
            if (!ref.nodes.count(h) || rng() % 2) continue;
            tap_data tap = random_tap(rng);
            tap.user_field3 = std::string(300, 'z'); // longer than it was: moves to the end
            index.set_record(h, tap);
            tap.tree_item = h;
            ref.nodes[h].tap = tap;
        }
        for (int i = 0; i < 60; ++i) {
            const long_t h = added[rng() % added.size()];
            index.remove(h);
            ref.remove(h);
        }
    }
    expect_same(index, ref, ref.next);
}

// Inputs that share little: more distinct types, states and fields than the index keeps once,
// so that later records carry every field themselves; each still reads back as stored, also
// after it is changed across that line.
TEST(TreeIndex, RecordsThatShareNothingReadBackWhole) {
    std::mt19937 rng(11);
    tree_index index;
    const long_t top = index.add(0, tap_data{});
    std::vector<std::pair<long_t, tap_data>> stored;
    auto distinct = [&](int i) {
        tap_data tap = random_tap(rng);
        tap.user_field1 = "field " + std::to_string(i);
        if (i % 3 == 0) tap.local_alias = tap.client_alias;
        return tap;
    };
    for (int i = 0; i < 6000; ++i) {
        tap_data tap = distinct(i);
        const long_t h = index.add(top, tap);
        tap.tree_item = h;
        stored.emplace_back(h, tap);
    }
    for (int i = 0; i < 6000; i += 7) {
        tap_data tap = i % 2 ? distinct(10000 + i) : random_tap(rng);
        index.set_record(stored[i].first, tap);
        tap.tree_item = stored[i].first;
        stored[i].second = tap;
    }
    for (const auto& [h, tap] : stored) {
        tap_data read;
        index.record(h, read);
        ASSERT_EQ(read, tap) << "input " << h;
    }
}

// Records the same in everything but their flags and keys, as most inputs of a network are.
TEST(TreeIndex, RecordsThatShareTheirFieldsKeepTheirOwnFlags) {
    tree_index index;
    const long_t top = index.add(0, tap_data{});
    std::vector<tap_data> stored;
    for (int i = 0; i < 8; ++i) {
        tap_data tap;
        tap.changed = i & 1;
        tap.from_database = i & 2;
        tap.group_no = 7;
        tap.tap_no = i;
        tap.client_alias = tap.local_alias = "input";
        tap.status = "OFF";
        tap.tree_item = index.add(top, tap);
        stored.push_back(tap);
    }
    for (const tap_data& tap : stored) {
        tap_data read;
        index.record(tap.tree_item, read);
        EXPECT_EQ(read, tap) << "input " << tap.tree_item;
    }
}

// Keys as networks number them and as other programs may: groups filled tap by tap upwards
// and downwards, gaps, numbers at the ends of the range, the same key more than once, groups
// emptied and filled again, keys changed; each search against the keys as they stand.
TEST(TreeIndex, FindsEveryKeyHoweverItsGroupIsNumbered) {
    constexpr long_t lowest = std::numeric_limits<long_t>::min();
    constexpr long_t highest = std::numeric_limits<long_t>::max();
    const std::vector<long_t> groups{0, 1, 7, 1000, 1001, -3, lowest, highest};
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        tree_index index;
        const long_t top = index.add(0, tap_data{});
        std::map<std::pair<long_t, long_t>, std::set<long_t>> by_key{{{0, 0}, {top}}};
        std::map<long_t, std::pair<long_t, long_t>> key_of;   // the inputs under top
        std::map<long_t, std::pair<long_t, long_t>> next_tap; // each group's next up and down
        auto some_tap = [&](long_t g) -> long_t {
            auto& [up, down] = next_tap.try_emplace(g, 1, 0).first->second;
            switch (rng() % 10) {
            case 0:
                return static_cast<long_t>(rng()); // anywhere
            case 1:
                return rng() % 2 ? lowest + long_t(rng() % 3) : highest - long_t(rng() % 3);
            case 2:
                return down > lowest ? down-- : down;
            case 3:
                return up - 1 - long_t(rng() % 5); // again, or in a gap
            default:
                return up < highest ? up++ : up;
            }
        };
        auto check = [&](long_t g, long_t t) {
            auto it = by_key.find({g, t});
            const long_t want = it == by_key.end() ? 0 : *it->second.begin();
            ASSERT_EQ(index.find(g, t), want) << "key " << g << "," << t;
        };
        auto check_all = [&] {
            for (const auto& [key, handles] : by_key) {
                check(key.first, key.second);
                for (long_t near : {-1, 1})
                    if (long_t(key.second + std::int64_t{near}) == key.second + std::int64_t{near})
                        check(key.first, key.second + near);
            }
            for (long_t g : groups)
                for (long_t t : {lowest, -1, 0, 1, 2, 5000, highest})
                    check(g, t);
        };
        auto forget = [&](long_t h) {
            auto it = by_key.find(key_of.at(h));
            it->second.erase(h);
            if (it->second.empty()) by_key.erase(it);
        };
        for (int step = 0; step < 3000; ++step) {
            const unsigned op = rng() % 20;
            // Whole groups emptied now and then, so that runs are dropped and filled again.
            if (op == 0 && !key_of.empty()) {
                const long_t g = key_of.begin()->second.first;
                for (auto it = key_of.begin(); it != key_of.end();)
                    if (it->second.first == g) {
                        index.remove(it->first);
                        forget(it->first);
                        it = key_of.erase(it);
                    } else {
                        ++it;
                    }
                next_tap.erase(g);
            } else if (op < 8 && !key_of.empty()) {
                auto it = key_of.begin();
                std::advance(it, rng() % key_of.size());
                const long_t h = it->first;
                if (op < 5) {
                    index.remove(h);
                    forget(h);
                    key_of.erase(it);
                } else {
                    tap_data tap;
                    const long_t g = groups[rng() % groups.size()];
                    tap.group_no = g;
                    tap.tap_no = some_tap(g);
                    index.set_record(h, tap);
                    forget(h);
                    it->second = {g, *tap.tap_no};
                    by_key[it->second].insert(h);
                }
            } else {
                tap_data tap;
                const long_t g = groups[rng() % groups.size()];
                tap.group_no = g;
                tap.tap_no = some_tap(g);
                const long_t h = index.add(top, tap);
                key_of[h] = {g, *tap.tap_no};
                by_key[key_of[h]].insert(h);
            }
            if (step % 50 == 0) check_all();
            if (HasFatalFailure()) return;
        }
        check_all();
    }
}

// Groups filled tap by tap, upwards and downwards, side by side, so that their runs move many
// times; then a group emptied and others thinned, and all filled again: the runs are rewritten
// without the places left behind, and every key is still found.
TEST(TreeIndex, FindsEveryKeyAfterItsRunsAreRewritten) {
    std::mt19937 rng(5);
    tree_index index;
    const long_t top = index.add(0, tap_data{});
    std::map<std::pair<long_t, long_t>, long_t> want;
    for (int round = 0; round < 4; ++round) {
        for (long_t step = 0; step < 2000; ++step)
            for (long_t g = 1; g <= 4; ++g) {
                const long_t t = g == 4 ? -step : step + 1;
                if (want.count({g, t})) continue;
                tap_data tap;
                tap.group_no = g;
                tap.tap_no = t;
                want[{g, t}] = index.add(top, tap);
            }
        for (auto it = want.begin(); it != want.end();)
            if (it->first.first == round + 1 || rng() % 2) {
                index.remove(it->second);
                it = want.erase(it);
            } else {
                ++it;
            }
        for (long_t g = 1; g <= 5; ++g)
            for (long_t t = -2001; t <= 2001; ++t) {
                auto it = want.find({g, t});
                ASSERT_EQ(index.find(g, t), it == want.end() ? 0 : it->second)
                    << "round " << round << " key " << g << "," << t;
            }
    }
}

// Inputs that hold the same texts, as most do: each keeps its own when another changes its texts
// or goes, also the input stored last, whose texts the next input may share.
TEST(TreeIndex, TextsThatInputsShareStayWithEachWhenOthersChangeOrGo) {
    tree_index index;
    const long_t top = index.add(0, tap_data{});
    auto input = [](long_t tap, const char* status) {
        tap_data t;
        t.group_no = 5;
        t.tap_no = tap;
        t.status = status;
        t.client_alias = t.local_alias = "port " + std::to_string(tap);
        t.user_field1 = std::nullopt;
        return t;
    };
    std::map<long_t, tap_data> want;
    auto add = [&](long_t tap, const char* status) {
        tap_data t = input(tap, status);
        t.tree_item = index.add(top, t);
        want[t.tree_item] = t;
        return t.tree_item;
    };
    const long_t a = add(1, "OFF"), b = add(2, "OFF"), c = add(3, "OFF");
    index.remove(c); // the one stored last
    const long_t d = add(4, "OFF");
    tap_data changed = input(2, "ON");
    changed.client_alias = "port 1";
    changed.user_field1 = "OFF";
    index.set_record(b, changed);
    changed.tree_item = b;
    want[b] = changed;
    index.remove(a);
    want.erase(a);
    const long_t e = add(5, "ON");
    for (long_t h : {b, d, e}) {
        tap_data read;
        index.record(h, read);
        EXPECT_EQ(read, want[h]) << "input " << h;
    }
}

// Each input the only child of the one before, as deep as a large network is wide: walking down
// and back, cutting the chain and removing what is left need no stack that grows with the depth.
TEST(TreeIndex, WalksAndRemovesAChainOfAHundredThousandInputs) {
    constexpr long_t depth = 100000;
    tree_index index;
    std::vector<long_t> chain{index.add(0, tap_data{})};
    for (long_t i = 1; i <= depth; ++i) {
        tap_data tap;
        tap.group_no = 1;
        tap.tap_no = i;
        chain.push_back(index.add(chain.back(), tap));
    }
    std::vector<long_t> all;
    index.below(chain.front(), true, all);
    ASSERT_EQ(all, std::vector<long_t>(chain.begin() + 1, chain.end()));
    EXPECT_EQ(index.parent(chain.back()), chain[depth - 1]);
    EXPECT_EQ(index.find(1, depth), chain.back());

    const long_t cut = depth / 2;
    index.remove(chain[cut]);
    EXPECT_FALSE(index.contains(chain.back()));
    EXPECT_FALSE(index.has_children(chain[cut - 1]));
    EXPECT_EQ(index.find(1, depth), 0);
    EXPECT_EQ(index.find(1, cut - 1), chain[cut - 1]);
    EXPECT_EQ(index.group(1), std::vector<long_t>(chain.begin() + 1, chain.begin() + cut));
    all.clear();
    index.below(chain.front(), true, all);
    EXPECT_EQ(all.size(), std::size_t{cut - 1});

    index.remove(chain.front());
    EXPECT_TRUE(
        std::none_of(chain.begin(), chain.end(), [&](long_t h) { return index.contains(h); }));
    EXPECT_TRUE(index.group(1).empty());
}

TEST(TreeIndex, HandlesAreNeverGivenAgain) {
    tree_index index;
    tap_data tap;
    const long_t root = index.add(0, tap);
    const long_t first = index.add(root, tap);
    index.remove(first);
    const long_t second = index.add(root, tap);
    EXPECT_EQ(root, 1);
    EXPECT_GT(second, first);
    EXPECT_FALSE(index.contains(first));
    EXPECT_EQ(index.add(first, tap), 0) << "under a removed node";
}

} // namespace
