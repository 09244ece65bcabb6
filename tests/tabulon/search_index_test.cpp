/*
 * Checks, over many random changes, that indexed searches on a system_vmx datastore return the
 * same rows in the same order as row-by-row scans with the matching condition. A seeded generator
 * inserts, deletes and edits rows, leaving key numbers or equipment types null now and then and
 * mixing letter case in the types. After each change, four probes compare five indexes with find:
 * the key pair, the parent pair, the group, and the kyv-filtered group and parent. The three
 * scenarios differ in how many key numbers occur and in whether the indexes are added only after
 * 1000 changes.
 */
#include "tabulon/dataobjects.h"
#include "tabulon/system_vmx_indexes.h"

#include <gtest/gtest.h>

#include <random>

namespace {

namespace ix = tabulon::system_vmx_indexes;
namespace col = tabulon::col;

// Every row from `first` on that a search answers, resuming behind each row found.
template <class Search>
std::vector<pb::long_t> all_rows(pb::long_t first, pb::long_t n, Search search) {
    // A row outside 1..n ends the search, which is how "no match" comes back. For matches at 3 and
    // 7 with n = 9, the searches from 1, 4 and 8 give {3, 7}; a first above n gives an empty list.
    std::vector<pb::long_t> rows;
    for (pb::long_t start = first; start <= n;) {
        pb::long_t row = search(start, n);
        if (row < 1 || row > n) break;
        rows.push_back(row);
        start = row + 1;
    }
    return rows;
}

pb::tribool has_kyv(const pb::row_ref& r) {
    return pb::contains(r.text(col::equipment_type), "kyv");
}

pb::tribool number_is(const pb::row_ref& r, int column, pb::long_t value) {
    return pb::equal(r.number(column), pb::nlong(value));
}

// How the rows and indexes come about: the range of the key numbers (a few keys shared by many
// rows, or many keys that make the tables grow and empty), and whether the indexes are built
// in bulk over rows that already went through changes.
struct scenario {
    const char* name;
    unsigned numbers;
    bool indexes_added_late;
};

void PrintTo(const scenario& s, std::ostream* out) {
    *out << s.name;
}

class RandomChanges : public ::testing::TestWithParam<scenario> {
  protected:
    RandomChanges() : ds(tabulon::d_system_vmx()) {
        if (!GetParam().indexes_added_late) add_indexes();
    }

    // The index numbers are kept for expect_agreement and stay -1 until this runs.
    void add_indexes() {
        key = ds.add_index({col::sys_group_no, col::sys_tap_no},
                           ix::number_pair(col::sys_group_no, col::sys_tap_no));
        parent =
            ds.add_index({col::parent_kyv_qvr_group_no, col::parent_kyv_qvr_tap_no},
                         ix::number_pair(col::parent_kyv_qvr_group_no, col::parent_kyv_qvr_tap_no));
        group = ds.add_index({col::sys_group_no}, ix::group());
        kyv_group = ds.add_index({col::sys_group_no, col::equipment_type}, ix::kyv_group());
        kyv_parent = ds.add_index(
            {col::parent_kyv_qvr_group_no, col::parent_kyv_qvr_tap_no, col::equipment_type},
            ix::kyv_parent());
    }

    pb::cell random_number() {
        // One number in ten is null, and the rest fall in 0 up to numbers - 1.
        if (rng() % 10 == 0) return {};
        return std::int64_t{static_cast<std::int64_t>(rng() % GetParam().numbers)};
    }
    pb::cell random_type() {
        static const char* types[] = {"kyv16",
                                      "xkyv",
                                      "qvm",
                                      "jex",
                                      "KYV16",
                                      "kyv",
                                      "a type name longer than a cell holds, with kyv"};
        // One type in eight is null; otherwise one of the seven is taken.
        if (rng() % 8 == 0) return {};
        return std::string(types[rng() % 7]);
    }
    // Needs at least one row, since the modulo would otherwise divide by zero; change and the
    // probes guard it.
    pb::long_t random_row() { return 1 + static_cast<pb::long_t>(rng() % ds.rowcount()); }

    void change() {
        pb::long_t n = ds.rowcount();
        // An empty row set always gets an insert, and otherwise two of the six cases insert, so
        // the rows tend to grow over the run.
        switch (n == 0 ? 0 : rng() % 6) {
        case 0:
        case 1: {
            pb::long_t row = ds.insertrow();
            for (int c : {col::sys_group_no, col::sys_tap_no, col::parent_kyv_qvr_group_no,
                          col::parent_kyv_qvr_tap_no})
                ds.setitem(row, c, random_number());
            ds.setitem(row, col::equipment_type, random_type());
            break;
        }
        case 2:
            ds.deleterow(random_row());
            break;
        case 3:
            ds.setitem(random_row(), rng() % 2 ? col::sys_group_no : col::sys_tap_no,
                       random_number());
            break;
        case 4:
            ds.setitem(random_row(),
                       rng() % 2 ? col::parent_kyv_qvr_group_no : col::parent_kyv_qvr_tap_no,
                       random_number());
            break;
        case 5:
            ds.setitem(random_row(), col::equipment_type, random_type());
            break;
        }
    }

    void expect_agreement() {
        pb::long_t n = ds.rowcount();
        // Searches start at a random row so that resuming mid-set is tested. When the set is
        // empty, first = 1 exceeds n = 0 and both sides come back empty.
        pb::long_t first = n == 0 ? 1 : random_row();
        pb::long_t a = random_key_number(col::sys_group_no), b = random_key_number(col::sys_tap_no);
        auto indexed = [&](int index, pb::index_key k, const pb::condition& also = {}) {
            return all_rows(first, n, [&](pb::long_t s, pb::long_t l) {
                return ds.find_indexed(index, k, s, l, also);
            });
        };
        auto scanned = [&](const pb::condition& c) {
            return all_rows(first, n, [&](pb::long_t s, pb::long_t l) { return ds.find(c, s, l); });
        };
        EXPECT_EQ(indexed(key, ix::key(a, b)), scanned([&](const pb::row_ref& r) {
                      return pb::tri_and(number_is(r, col::sys_group_no, a),
                                         number_is(r, col::sys_tap_no, b));
                  }));
        pb::long_t pa = random_key_number(col::parent_kyv_qvr_group_no),
                   pb_ = random_key_number(col::parent_kyv_qvr_tap_no);
        EXPECT_EQ(indexed(parent, ix::key(pa, pb_)), scanned([&](const pb::row_ref& r) {
                      return pb::tri_and(number_is(r, col::parent_kyv_qvr_group_no, pa),
                                         number_is(r, col::parent_kyv_qvr_tap_no, pb_));
                  }));
        EXPECT_EQ(indexed(group, ix::key(a)), scanned([&](const pb::row_ref& r) {
                      return number_is(r, col::sys_group_no, a);
                  }));
        EXPECT_EQ(indexed(kyv_group, ix::key(a)), scanned([&](const pb::row_ref& r) {
                      return pb::tri_and(number_is(r, col::sys_group_no, a), has_kyv(r));
                  }));
        EXPECT_EQ(indexed(kyv_parent, ix::key(pa, pb_)), scanned([&](const pb::row_ref& r) {
                      return pb::tri_and(pb::tri_and(number_is(r, col::parent_kyv_qvr_group_no, pa),
                                                     number_is(r, col::parent_kyv_qvr_tap_no, pb_)),
                                         has_kyv(r));
                  }));
    }

    // Half of the probes look for a key that some row holds, even among many keys.
    pb::long_t random_key_number(int column) {
        pb::long_t n = ds.rowcount();
        // Half the time the number is taken from a random row, when that row holds one, so a probe
        // hits even with 400 numbers, where a random number would mostly match nothing.
        if (n > 0 && rng() % 2 == 0)
            if (auto v = ds.getitemnumber(random_row(), ds.object().columns[column - 1].name))
                return *v;
        return static_cast<pb::long_t>(rng() % GetParam().numbers);
    }

    // The fixed seed repeats the same changes and probes on every run.
    std::mt19937 rng{20261216};
    pb::datastore ds;
    int key = -1, parent = -1, group = -1, kyv_group = -1, kyv_parent = -1;
};

TEST_P(RandomChanges, IndexedSearchesAgreeWithRowOrderScans) {
    // In the late scenario the first 1000 steps only change rows; the indexes are then built over
    // those rows before the first probe.
    const int late = GetParam().indexes_added_late ? 1000 : 0;
    for (int step = 0; step < 3000; ++step) {
        change();
        if (step < late) continue;
        if (step == late && late > 0) add_indexes();
        // No row was ever sent, so undoing the pending changes empties the set, and the indexes
        // must agree on the empty set as well as on the rows inserted after it.
        if (step == 1500) {
            ds.undo_pending();
            EXPECT_EQ(ds.rowcount(), 0) << "rows never sent are taken back";
        }
        for (int probe = 0; probe < 4; ++probe)
            expect_agreement();
        // Stops at the first step that fails so that the report names it.
        if (HasFailure()) FAIL() << "after step " << step;
    }
    EXPECT_GT(ds.rowcount(), 100);
    // Every remaining row is an unsent insert and counts as modified, while deleting unsent rows
    // leaves nothing to delete.
    EXPECT_EQ(ds.modifiedcount(), ds.rowcount());
    EXPECT_EQ(ds.deletedcount(), 0) << "rows never sent leave nothing to delete";
}

const scenario scenarios[] = {
    {"FewKeysManyRowsEach", 6, false},
    {"ManyKeysFewRowsEach", 400, false},
    {"IndexesBuiltOverChangedRows", 6, true},
};

INSTANTIATE_TEST_SUITE_P(Indexes, RandomChanges, ::testing::ValuesIn(scenarios),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
