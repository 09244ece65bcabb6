/*
 * Checks the main window's tree against the system_vmx rows, against its own view, and against a
 * model kept by the test. TreeAgainstTheDatabase reads the database and the tree as maps from
 * (group, tap) key to parent key, alias and status, so the two can be compared whole. It also
 * walks the QTreeWidget to check each made item's texts and children. TreeOperations runs each
 * tree_case action with the fixture's helpers made public, comparing before, after, and after
 * every node is expanded. The random test drives 120 steps of inserts, edits, deletions,
 * expansions and selections, and after each step checks every handle from -1 to one past the
 * highest against the model.
 */
#include "main_frame_fixture.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the window shows and answers, against the rows of the database and against itself: every
// stored input once under its stored parent, every item made with its record's texts and, once
// its children are made, all of them in order; an item whose children are not made yet is closed
// and offers to open while it has any.
class TreeAgainstTheDatabase : public MainFrame {
  protected:
    using key = std::pair<long, long>;
    // What a key maps to on either side. The defaulted == lets the two maps be compared in one
    // expression.
    struct stored {
        key parent;
        std::string alias, status;
        bool operator==(const stored&) const = default;
    };

    // The root row (0, 0) is skipped because tree_rows lists only nodes below the root. Null alias
    // and status become "" to match the value_or("") on the tree side.
    std::map<key, stored> database_rows() {
        std::map<key, stored> out;
        for (const auto& r : net.sql().rows("SELECT sys_group_no, sys_tap_no, "
                                            "parent_kyv_qvr_group_no, parent_kyv_qvr_tap_no, "
                                            "sys_alias1, sys_status FROM system_vmx")) {
            auto number = [](const std::optional<std::string>& v) { return std::stol(*v); };
            const key k{number(r[0]), number(r[1])};
            if (k != key{0, 0})
                out[k] = {{number(r[2]), number(r[3])}, r[4].value_or(""), r[5].value_or("")};
        }
        return out;
    }
    // For each node below the root, the key comes from its own record and the parent key from the
    // record of the handle that parent_of finds.
    std::map<key, stored> tree_rows() {
        std::map<key, stored> out;
        for (long_t h : children(0, true)) {
            const auto tap = data(h);
            const auto above = data(parent_of(h));
            out[{*tap.group_no, *tap.tap_no}] = {{*above.group_no, *above.tap_no},
                                                 tap.client_alias.value_or(""),
                                                 tap.status.value_or("")};
        }
        return out;
    }
    // Depth-first search through the children lists, starting at 0. A match directly under 0
    // returns root_item(), so that data() reads the root's record. The result is -1 when no node
    // lists h.
    long_t parent_of(long_t h) {
        std::vector<long_t> pending{0};
        while (!pending.empty()) {
            const long_t at = pending.back();
            pending.pop_back();
            for (long_t c : children(at, false)) {
                if (c == h) return at == 0 ? frame->root_item() : at;
                pending.push_back(c);
            }
        }
        return -1;
    }
    // Searches the made items for one whose UserRole value is h. nullptr means the window has not
    // made an item for that node yet.
    QTreeWidgetItem* item_of(long_t h) {
        std::vector<QTreeWidgetItem*> pending{frame->tv_treeview->topLevelItem(0)};
        while (!pending.empty()) {
            auto* at = pending.back();
            pending.pop_back();
            if (at->data(0, Qt::UserRole).toLongLong() == h) return at;
            for (int i = 0; i < at->childCount(); ++i)
                pending.push_back(at->child(i));
        }
        return nullptr;
    }
    // Columns 0, 1, 2 and 4 hold alias, group, tap and status. The root's own handle is passed to
    // children() as 0.
    void expect_view_matches_tree() {
        ASSERT_EQ(frame->tv_treeview->topLevelItemCount(), 1);
        std::vector<QTreeWidgetItem*> pending{frame->tv_treeview->topLevelItem(0)};
        while (!pending.empty()) {
            auto* item = pending.back();
            pending.pop_back();
            const auto h = static_cast<long_t>(item->data(0, Qt::UserRole).toLongLong());
            const auto tap = data(h);
            // An item whose handle data() answers with "untouched" belongs to a node that no
            // longer exists.
            ASSERT_NE(tap.client_alias, "untouched") << "an item of a removed node " << h;
            EXPECT_EQ(item->text(0).toStdString(), tap.client_alias.value_or("")) << h;
            EXPECT_EQ(item->text(1).toStdString(), std::to_string(*tap.group_no)) << h;
            EXPECT_EQ(item->text(2).toStdString(), std::to_string(*tap.tap_no)) << h;
            EXPECT_EQ(item->text(4).toStdString(), tap.status.value_or("")) << h;
            const auto below = children(h == frame->root_item() ? 0 : h, false);
            std::vector<long_t> shown;
            for (int i = 0; i < item->childCount(); ++i) {
                shown.push_back(
                    static_cast<long_t>(item->child(i)->data(0, Qt::UserRole).toLongLong()));
                pending.push_back(item->child(i));
            }
            // An item whose children are not made yet must be closed and still show the expand
            // indicator. Otherwise the made children must equal the tree's children, in order; for
            // a leaf both lists are empty.
            if (shown.empty() && !below.empty()) {
                EXPECT_FALSE(item->isExpanded()) << h;
                EXPECT_EQ(item->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator) << h;
            } else {
                EXPECT_EQ(shown, below) << h;
            }
        }
    }
    // Expanding every node below the root makes all remaining items, so the next view check covers
    // the whole tree.
    void expand_all() {
        for (long_t h : children(0, true))
            frame->tv_expanditem(h);
    }
    // Builds a record keyed (g, t) under parent key (pg, pt), marked changed. tree_item is left
    // for the window to assign.
    tap_data new_input(long g, long t, long pg, long pt) {
        tap_data tap;
        tap.group_no = g;
        tap.tap_no = t;
        tap.parent_group_no = pg;
        tap.parent_tap_no = pt;
        tap.client_alias = "New";
        tap.equipment_type = "qvm";
        tap.status = "ON";
        tap.changed = true;
        return tap;
    }
};

class TreeOperations;

struct tree_case {
    const char* name;
    std::function<void(TreeOperations&)> act;
};

void PrintTo(const tree_case& c, std::ostream* os) {
    *os << c.name;
}

// The using-declarations make protected fixture members public, so the tree_case lambdas, which
// take the fixture by reference, can call them.
class TreeOperations : public TreeAgainstTheDatabase,
                       public ::testing::WithParamInterface<tree_case> {
  public:
    using TreeAgainstTheDatabase::children;
    using TreeAgainstTheDatabase::data;
    using TreeAgainstTheDatabase::db;
    using TreeAgainstTheDatabase::frame;
    using TreeAgainstTheDatabase::item;
    using TreeAgainstTheDatabase::item_of;
    using TreeAgainstTheDatabase::new_input;
    using TreeAgainstTheDatabase::selected;
};

// Each operation as an editing window makes it, on inputs that the window has not shown: the
// tree answers as the database holds, at once and after everything is opened.
TEST_P(TreeOperations, KeepTheTreeAsTheDatabaseHoldsIt) {
    // Asserting agreement first means any later mismatch comes from the action.
    ASSERT_EQ(tree_rows(), database_rows());
    GetParam().act(*this);
    EXPECT_EQ(tree_rows(), database_rows());
    expect_view_matches_tree();
    expand_all();
    EXPECT_EQ(tree_rows(), database_rows());
    expect_view_matches_tree();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TreeOperations,
    ::testing::Values(
        tree_case{"InsertUnderANodeNeverShown",
                  [](TreeOperations& fixture) {
                      // (20, 5) has no item yet. The row is written with inserttap before the tree
                      // insert, so rows and tree still agree afterwards.
                      const long_t parent = fixture.item(20, 5);
                      ASSERT_EQ(fixture.item_of(parent), nullptr);
                      auto tap = fixture.new_input(40, 1, 20, 5);
                      ASSERT_EQ(fixture.db.inserttap(tap), 1);
                      const long_t h = fixture.frame->tv_insertitem(parent, tap);
                      ASSERT_GE(h, 1);
                      EXPECT_EQ(fixture.item(40, 1), h);
                      EXPECT_EQ(fixture.children(parent, false), std::vector<long_t>{h});
                      // Inserting does not make an item; selecting makes the path down to the new
                      // node.
                      EXPECT_EQ(fixture.item_of(h), nullptr);
                      fixture.frame->tv_selectitem(h);
                      ASSERT_NE(fixture.item_of(h), nullptr);
                      EXPECT_EQ(fixture.item_of(h)->text(0), "New");
                      EXPECT_EQ(fixture.selected(), h);
                  }},
        tree_case{"SetDataOfAHiddenInput",
                  [](TreeOperations& fixture) {
                      // (20, 7) has no item yet. The row is rewritten first, then the tree record
                      // through the handle.
                      const long_t h = fixture.item(20, 7);
                      ASSERT_EQ(fixture.item_of(h), nullptr);
                      auto tap = fixture.data(h);
                      tap.client_alias = "Renamed";
                      tap.status = "ON";
                      tap.changed = true;
                      ASSERT_EQ(fixture.db.settap(tap), 1);
                      fixture.frame->tv_settapdata(h, tap);
                      EXPECT_EQ(fixture.data(h).client_alias, "Renamed");
                      // The frame's switched holds one entry after the change.
                      EXPECT_EQ(fixture.frame->switched.size(), 1u);
                      // Expanding the parent (10, 3) makes the item, and it shows the new texts.
                      fixture.frame->tv_expanditem(fixture.item(10, 3));
                      ASSERT_NE(fixture.item_of(h), nullptr);
                      EXPECT_EQ(fixture.item_of(h)->text(0), "Renamed");
                      EXPECT_EQ(fixture.item_of(h)->text(4), "ON");
                  }},
        tree_case{"DeleteASubtreePartlyShown",
                  [](TreeOperations& fixture) {
                      // The path to one selector port is shown, its neighbours are not.
                      fixture.frame->tv_selectitem(fixture.item(20, 5));
                      ASSERT_NE(fixture.item_of(fixture.item(10, 3)), nullptr);
                      ASSERT_EQ(fixture.item_of(fixture.item(20, 5))->childCount(), 0);
                      // Deleting (2, 1) removes groups 10 and 20 beneath it, including the item
                      // already shown for (20, 5). The selection falls back to (1, 1), which then
                      // has nothing below it.
                      const long_t module = fixture.item(2, 1);
                      EXPECT_EQ(fixture.frame->tv_deletetap(module, false), 1);
                      EXPECT_LT(fixture.item(2, 1), 1);
                      EXPECT_LT(fixture.item(10, 0), 1);
                      EXPECT_LT(fixture.item(20, 0), 1);
                      EXPECT_EQ(fixture.selected(), fixture.item(1, 1));
                      EXPECT_EQ(applicationcurrentitem, fixture.item(1, 1));
                      EXPECT_TRUE(fixture.children(fixture.item(1, 1), true).empty());
                  }},
        tree_case{"FindAnInputNeverShown",
                  [](TreeOperations& fixture) {
                      // Lookups, record reads and the group-port query all answer for a node that
                      // has no item, and none of them makes one.
                      const long_t h = fixture.item(20, 17);
                      ASSERT_GE(h, 1);
                      EXPECT_EQ(fixture.item_of(h), nullptr);
                      tap_data stored;
                      ASSERT_EQ(fixture.db.gettapdata(20, 17, stored), 1);
                      // The tree's record equals the stored row once tree_item is set to the
                      // handle.
                      stored.tree_item = h;
                      EXPECT_EQ(fixture.data(h), stored);
                      pb::array<long_t> port;
                      EXPECT_EQ(fixture.frame->tv_getkyvtap(h, port), 32);
                      EXPECT_EQ(port[17], h);
                      EXPECT_EQ(fixture.item_of(h), nullptr) << "answering shows nothing";
                  }},
        tree_case{"ExpandAfterChanges",
                  [](TreeOperations& fixture) {
                      // The insert under (20, 9), its rename and the deletion of (20, 10) all
                      // happen before any item exists for (20, 9) or its siblings.
                      const long_t port = fixture.item(20, 9);
                      auto tap = fixture.new_input(41, 1, 20, 9);
                      ASSERT_EQ(fixture.db.inserttap(tap), 1);
                      const long_t added = fixture.frame->tv_insertitem(port, tap);
                      auto renamed = fixture.data(port);
                      renamed.client_alias = "Port nine";
                      renamed.changed = true;
                      ASSERT_EQ(fixture.db.settap(renamed), 1);
                      fixture.frame->tv_settapdata(port, renamed);
                      EXPECT_EQ(fixture.frame->tv_deletetap(fixture.item(20, 10), false), 1);
                      ASSERT_EQ(fixture.item_of(port), nullptr);
                      fixture.frame->tv_expanditem(port);
                      ASSERT_NE(fixture.item_of(port), nullptr);
                      EXPECT_TRUE(fixture.item_of(port)->isExpanded());
                      EXPECT_EQ(fixture.item_of(port)->text(0), "Port nine");
                      ASSERT_EQ(fixture.item_of(port)->childCount(), 1);
                      EXPECT_EQ(fixture.item_of(port)->child(0)->data(0, Qt::UserRole).toLongLong(),
                                added);
                      // After the deletion, (10, 3) shows 31 of its former 32 children.
                      EXPECT_EQ(fixture.item_of(fixture.item(10, 3))->childCount(), 31);
                  }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The handles that the editing windows hold, under random inserts, changes, deletions, openings
// and selections: each keeps naming its node, a removed one names nothing, and the tree and
// its view answer as a plain model of it does.
TEST_F(TreeAgainstTheDatabase, HandlesKeepTheirMeaningUnderRandomOperations) {
    // A copy of the tree kept by the test: parent handle, children in order, and the record data()
    // should answer.
    struct model_node {
        long_t parent;
        std::vector<long_t> children;
        tap_data tap;
    };
    // Built from the tree itself: records first, with each node's children given their parent. The
    // root's direct children get the root as parent, then each node's children list is copied, the
    // root's read through 0.
    std::map<long_t, model_node> model;
    const long_t root = frame->root_item();
    model[root] = {0, {}, data(root)};
    for (long_t h : children(0, true)) {
        model[h].tap = data(h);
        for (long_t c : children(h, false))
            model[c].parent = h;
    }
    for (long_t h : children(0, false))
        model[h].parent = root;
    for (auto& [h, n] : model)
        n.children = children(h == root ? 0 : h, false);
    // std::map keeps its keys ordered, so this is the largest handle. Inserts must go beyond it,
    // and the per-step checks probe up to one past it.
    long_t highest = model.rbegin()->first;

    // Children are pushed in reverse so they come off the stack in order. That gives the preorder
    // list that each step compares with children(h, true); h itself is left out.
    auto below = [&](long_t h) {
        std::vector<long_t> out, pending{h};
        while (!pending.empty()) {
            const long_t at = pending.back();
            pending.pop_back();
            const auto& c = model[at].children;
            for (auto it = c.rbegin(); it != c.rend(); ++it)
                pending.push_back(*it);
            if (at != h) out.push_back(at);
        }
        return out;
    };
    // Drops the whole subtree from the model and unlinks h from its parent's list. The parent is
    // read before h is erased.
    auto forget = [&](long_t h) {
        for (long_t c : below(h))
            model.erase(c);
        std::erase(model[model[h].parent].children, h);
        model.erase(h);
    };

    // A fixed seed per backend gives a repeatable sequence of steps.
    std::mt19937 rng(current_backend() == backend::sqlite ? 11 : 12);
    // One draw in eight gives any number from -1 to highest + 1; for example, with highest 70,
    // rng() % 73 - 1 spans -1 to 71. That range includes 0, removed handles and never-used ones.
    // Otherwise it picks a live handle.
    auto any = [&]() -> long_t {
        if (rng() % 8 == 0) return static_cast<long_t>(rng() % (highest + 3)) - 1;
        auto it = model.begin();
        std::advance(it, rng() % model.size());
        return it->first;
    };
    for (int step = 0; step < 120; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const long_t h = any();
        const bool live = model.count(h) > 0;
        // Cases 0 to 3 insert, change, delete and expand; 4 and 5 both select, so selection comes
        // twice as often.
        switch (rng() % 6) {
        case 0: {
            // Groups 50 to 52 with taps 1 to 4 make repeated keys likely, which the lookup check
            // below depends on.
            auto tap = new_input(50 + long(rng() % 3), 1 + long(rng() % 4), 0, 0);
            const long_t added = frame->tv_insertitem(h, tap);
            const long_t parent = h == 0 ? root : h;
            // A removed or never-used parent handle must make the insert fail.
            if (!model.count(parent)) {
                EXPECT_LT(added, 1);
                break;
            }
            // Each new handle exceeds every earlier one, so a removed handle is never given out
            // again.
            ASSERT_GT(added, highest);
            highest = added;
            tap.tree_item = added;
            model[added] = {parent, {}, tap};
            model[parent].children.push_back(added);
            break;
        }
        case 1: {
            if (!live) break;
            auto tap = model[h].tap;
            tap.client_alias = "changed " + std::to_string(step);
            // One change in three also moves the key to another tap.
            if (rng() % 3 == 0) tap.tap_no = 1 + long(rng() % 4);
            frame->tv_settapdata(h, tap);
            // Whatever tree_item the record carries, the window keeps h there.
            tap.tree_item = h;
            model[h].tap = tap;
            break;
        }
        case 2: {
            // Inputs that only the tree holds, so that the rows stay as they are.
            if (!live || h == root || model[h].tap.from_database) break;
            bool stored_below = false;
            for (long_t c : below(h))
                stored_below = stored_below || model[c].tap.from_database;
            if (stored_below) break;
            EXPECT_EQ(frame->tv_deletetap(h, false), 1);
            forget(h);
            break;
        }
        case 3:
            frame->tv_expanditem(h);
            break;
        default: {
            const long_t before = applicationcurrentitem;
            frame->tv_selectitem(h);
            // Absent handles leave the selection alone; a live one, the root included, becomes
            // both the globals' item and the view's selection.
            EXPECT_EQ(applicationcurrentitem, live ? h : before);
            if (live) {
                EXPECT_EQ(selected(), h);
            }
        }
        }

        // Every handle in range is checked: absent ones must read "untouched", and live ones must
        // match the model's record, children and preorder.
        for (long_t at = -1; at <= highest + 1; ++at) {
            const auto it = model.find(at);
            const auto got = data(at);
            if (it == model.end()) {
                ASSERT_EQ(got.client_alias, "untouched") << at;
                continue;
            }
            ASSERT_EQ(got, it->second.tap) << at;
            ASSERT_EQ(children(at == root ? 0 : at, false), it->second.children) << at;
            ASSERT_EQ(children(at == root ? 0 : at, true), below(at)) << at;
            const long_t found = item(*got.group_no, *got.tap_no);
            // Map order is ascending, so first is the lowest handle holding the key. The lookup
            // must answer that one when inserts or key changes give a key more than one node.
            long_t first = 0;
            for (const auto& [m, n] : model)
                if (n.tap.group_no == got.group_no && n.tap.tap_no == got.tap_no) {
                    first = m;
                    break;
                }
            ASSERT_EQ(found, first) << at;
        }
        expect_view_matches_tree();
        // An ASSERT inside the view helper only returns from the helper, so the test stops here
        // instead.
        if (HasFatalFailure()) return;
    }
    // No step wrote a row, so all 70 remain.
    EXPECT_EQ(rows("1=1"), "70");
}

} // namespace
