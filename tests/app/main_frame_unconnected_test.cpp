#include "main_frame_fixture.h"

#include <QMenu>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class BrokenParents : public MainFrame {
  protected:
    BrokenParents()
        : MainFrame(row(0, 0, "root", 1, 1) + row(1, 1, "jex", 0, 0) + row(2, 1, "qvm", 3, 1) +
                    row(3, 1, "qvm", 2, 1) + row(4, 1, "qvm", 4, 1) + row(5, 1, "qvm", 9, 9) +
                    row(6, 1, "qvm", 5, 1) + row(7, 1, "qvm", 1, 1)) {}
};

// The keys under an item of the tree view, as shown, in order.
std::vector<std::pair<long, long>> shown_keys(QTreeWidgetItem* item) {
    std::vector<std::pair<long, long>> out;
    out.reserve(item->childCount());
    for (int i = 0; i < item->childCount(); ++i)
        out.emplace_back(item->child(i)->text(1).toLong(), item->child(i)->text(2).toLong());
    return out;
}

// A cycle, an input that is its own parent and inputs whose parent is missing are not reachable
// from the root, and the root stored under one of its own inputs is still the root: building
// ends, nothing shows twice, and the inputs that the root does not reach are shown apart, the
// children of missing parents first, then one of each cycle in row order.
TEST_F(BrokenParents, InputsTheRootDoesNotReachAreShownApartOnce) {
    EXPECT_EQ(keys(children(0, true)), (std::vector<std::pair<long, long>>{{1, 1}, {7, 1}}));
    ASSERT_EQ(frame->tv_treeview->topLevelItemCount(), 2);
    QTreeWidgetItem* apart = frame->tv_treeview->topLevelItem(1);
    EXPECT_EQ(apart, frame->unconnected_item());
    EXPECT_EQ(apart->text(0), "Inputs not connected to the root");
    EXPECT_FALSE(apart->isHidden());
    EXPECT_EQ(shown_keys(apart), (std::vector<std::pair<long, long>>{{5, 1}, {2, 1}, {4, 1}}));
    EXPECT_EQ(keys(children(item(5, 1), true)), (std::vector<std::pair<long, long>>{{6, 1}}));
    EXPECT_EQ(keys(children(item(2, 1), true)), (std::vector<std::pair<long, long>>{{3, 1}}));
    for (auto [g, t] : std::vector<std::pair<long, long>>{{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}) {
        const long_t h = item(g, t);
        ASSERT_GE(h, 1) << g << "," << t;
        EXPECT_EQ(data(h).group_no, g);
        EXPECT_TRUE(data(h).from_database);
    }
}

// The node of its own is no input: nothing takes it for one, and nothing of the input menu is
// offered on it.
TEST_F(BrokenParents, NodeApartIsNoInput) {
    QTreeWidgetItem* apart = frame->unconnected_item();
    ASSERT_NE(apart, nullptr);
    frame->tv_treeview->setCurrentItem(apart);
    EXPECT_EQ(applicationcurrentitem, -1);
    EXPECT_EQ(applicationcurrenttap, tap_data{});
    EXPECT_FALSE(frame->m_input->menuAction()->isEnabled());
    const auto h = static_cast<long_t>(apart->data(0, Qt::UserRole).toLongLong());
    EXPECT_EQ(data(h).client_alias, "untouched");
    pb::array<long_t> handles;
    EXPECT_LT(frame->tv_getchildrentapitems(h, handles, true), 1);
    EXPECT_LT(frame->tv_deletetap(h, false), 1);
    EXPECT_EQ(rows("1=1"), "8");
    for (const long_t null_key :
         {frame->tv_finditem(std::nullopt, std::nullopt), frame->tv_finditem(-1, -1)})
        EXPECT_LT(null_key, 1);

    frame->tv_selectitem(item(6, 1));
    EXPECT_EQ(selected(), item(6, 1));
    EXPECT_EQ(applicationcurrenttap.group_no, 6);
    EXPECT_TRUE(frame->m_input->menuAction()->isEnabled());
}

// Inputs apart are deleted like any other, with the inputs under them; the node goes with the
// last of them.
TEST_F(BrokenParents, InputsApartCanBeDeleted) {
    frame->tv_selectitem(item(6, 1));
    EXPECT_EQ(frame->tv_deletetap(item(5, 1), false), 1);
    EXPECT_EQ(rows("sys_group_no IN (5, 6)"), "0");
    EXPECT_LT(item(6, 1), 1);
    EXPECT_EQ(frame->tv_treeview->currentItem(), frame->unconnected_item());
    EXPECT_EQ(frame->tv_deletetap(item(2, 1), false), 1);
    EXPECT_EQ(rows("sys_group_no IN (2, 3)"), "0");
    EXPECT_EQ(frame->tv_deletetap(item(4, 1), false), 1);
    EXPECT_EQ(rows("1=1"), "3");
    EXPECT_TRUE(frame->unconnected_item()->isHidden());
    EXPECT_EQ(selected(), frame->root_item());
    EXPECT_EQ(keys(children(0, true)), (std::vector<std::pair<long, long>>{{1, 1}, {7, 1}}));
}

// The menu item shows the switch and switches it; inserting a selector switches it on.
TEST_F(BrokenParents, MenuSwitchesTheInputsApart) {
    EXPECT_TRUE(showunconnectedinput) << "on from the start";
    frame->m_settings->aboutToShow();
    EXPECT_TRUE(frame->m_unconnected->isChecked());
    frame->tv_treeview->setCurrentItem(frame->unconnected_item()->child(0));
    frame->m_unconnected->trigger();
    EXPECT_FALSE(showunconnectedinput);
    EXPECT_FALSE(frame->m_unconnected->isChecked());
    EXPECT_TRUE(frame->unconnected_item()->isHidden());
    EXPECT_EQ(selected(), frame->root_item()) << "the selection leaves what is hidden";
    EXPECT_GE(item(5, 1), 1) << "hidden, still found";
    frame->tv_selectitem(item(6, 1));
    EXPECT_EQ(selected(), item(6, 1));
    EXPECT_TRUE(showunconnectedinput) << "an input is selected where it is seen";
    EXPECT_FALSE(frame->unconnected_item()->isHidden());
    frame->m_unconnected->trigger();
    EXPECT_TRUE(frame->unconnected_item()->isHidden());
    showunconnectedinput = true;
    frame->show_unconnected();
    EXPECT_FALSE(frame->unconnected_item()->isHidden());
    frame->m_settings->aboutToShow();
    EXPECT_TRUE(frame->m_unconnected->isChecked());
}

} // namespace
