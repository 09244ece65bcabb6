#include "app/w_main_frame.h"
#include "deep_chain.h"
#include "platform/globals.h"
#include "tabulon/globals.h"
#include "test_network.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace testing_support;
using pb::long_t;
using tabulon::tap_data;

namespace {

constexpr long length = 100000;

// The main window over a network that is one chain of a hundred thousand inputs, each the child
// of the one before: every walk of the tree goes as deep.
class DeepNetwork : public ::testing::Test {
  protected:
    explicit DeepNetwork(const std::string& data = chain_network(length)) : net(data) {}

    void SetUp() override {
        ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
        gestion_base = &db;
        scanning_started = false;
        frame = std::make_unique<tapmanager::w_main_frame>();
    }
    void TearDown() override {
        frame.reset();
        gestion_base = nullptr;
        db.closedatabase();
    }
    long_t selected() const {
        auto* item = frame->tv_treeview->currentItem();
        return item ? static_cast<long_t>(item->data(0, Qt::UserRole).toLongLong()) : 0;
    }

    test_network net;
    tabulon::db_adressable db;
    std::unique_ptr<tapmanager::w_main_frame> frame;
};

// Built, opened down to the deepest input, shown and closed again.
TEST_F(DeepNetwork, WindowShowsTheDeepestInputAndCloses) {
    pb::array<long_t> handles;
    EXPECT_EQ(frame->tv_getchildrentapitems(0, handles, true), length);
    const long_t deepest = frame->tv_finditem(length, 1);
    ASSERT_GE(deepest, 1);
    frame->tv_selectitem(deepest);
    EXPECT_EQ(selected(), deepest);
    EXPECT_EQ(applicationcurrenttap.client_alias, "c" + std::to_string(length));
    frame->show();
    QApplication::processEvents();
    EXPECT_TRUE(frame->tv_treeview->currentItem()->parent()->isExpanded());

    // Below the deepest nesting, inputs stand flat and depth first, a new one after what stands
    // under its parent.
    QTreeWidgetItem* flat = frame->tv_treeview->currentItem()->parent();
    EXPECT_EQ(flat->text(0), "c32");
    ASSERT_EQ(flat->childCount(), length - 32);
    EXPECT_EQ(flat->child(0)->text(0), "[33] c33");
    tap_data tap;
    tap.group_no = length + 1;
    tap.tap_no = 1;
    tap.client_alias = "second under c50";
    frame->tv_insertitem(frame->tv_finditem(50, 1), tap);
    tap.tap_no = 2;
    tap.client_alias = "under the deepest";
    frame->tv_insertitem(deepest, tap);
    ASSERT_EQ(flat->childCount(), length - 30);
    EXPECT_EQ(flat->child(length - 33)->text(0), "[100000] c100000");
    EXPECT_EQ(flat->child(length - 32)->text(0), "[100001] under the deepest");
    EXPECT_EQ(flat->child(length - 31)->text(0), "[51] second under c50");
    frame.reset();
}

// A chain that the tree alone holds, so that the deletion walks as deep without a write per
// input; each input of the chain leaves the tree.
TEST_F(DeepNetwork, DeletingAChainOfAHundredThousandRemovesEveryNode) {
    long_t parent = frame->tv_finditem(1, 1);
    const long_t top_parent = parent;
    for (long i = 1; i <= length; ++i) {
        tap_data tap;
        tap.group_no = length + i;
        tap.tap_no = 1;
        tap.client_alias = "t" + std::to_string(i);
        parent = frame->tv_insertitem(parent, tap);
        ASSERT_GE(parent, 1);
    }
    frame->tv_selectitem(parent);
    EXPECT_EQ(selected(), parent);
    const long_t top = frame->tv_finditem(length + 1, 1);
    EXPECT_EQ(frame->tv_deletetap(top, false), 1);
    EXPECT_LT(frame->tv_finditem(length + 1, 1), 1);
    EXPECT_LT(frame->tv_finditem(2 * length, 1), 1);
    EXPECT_EQ(selected(), top_parent);
    pb::array<long_t> handles;
    EXPECT_EQ(frame->tv_getchildrentapitems(top_parent, handles, true), length - 1);
    EXPECT_EQ(net.sql().value("SELECT COUNT(*) FROM system_vmx"), std::to_string(length + 1));
}

// A chain deeper than the items nest, in the main window at its default size.
class DeepChainOnScreen : public DeepNetwork {
  protected:
    DeepChainOnScreen() : DeepNetwork(chain_network(40)) {}
    void SetUp() override {
        DeepNetwork::SetUp();
        frame->show();
        QApplication::processEvents();
    }
    // The selected input's name lies whole inside the name column and the view.
    ::testing::AssertionResult selected_name_readable() const {
        QTreeWidget& view = *frame->tv_treeview;
        const QModelIndex at = view.currentIndex().siblingAtColumn(0);
        const QString name = at.data().toString();
        const QRect cell = view.visualRect(at);
        const int text = view.fontMetrics().horizontalAdvance(name);
        if (cell.left() >= 0 && cell.width() >= text &&
            cell.left() + text <= view.viewport()->width())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << name.toStdString() << ": text " << text << " wide in a cell from " << cell.left()
               << ", " << cell.width() << " wide, in a view " << view.viewport()->width()
               << " wide";
    }
};

// Each input's name can be read where it is selected, by the program or with the arrow keys,
// the flat ones below the deepest nesting included.
TEST_F(DeepChainOnScreen, EveryNameIsReadableWhereItIsSelected) {
    EXPECT_EQ(frame->size(), QSize(800, 600));
    for (long i = 1; i <= 40; ++i) {
        frame->tv_selectitem(frame->tv_finditem(i, 1));
        QApplication::processEvents();
        EXPECT_TRUE(selected_name_readable()) << "selected by the program";
    }
    EXPECT_EQ(frame->tv_treeview->currentItem()->text(0), "[40] c40");
    frame->tv_selectitem(frame->root_item());
    for (long i = 1; i <= 40; ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(frame->tv_treeview, &down);
        QApplication::processEvents();
        EXPECT_TRUE(selected_name_readable()) << "reached with Down";
    }
    EXPECT_EQ(frame->tv_treeview->currentItem()->text(0), "[40] c40");
}

class DeepNetworkTopOff : public DeepNetwork {
  protected:
    DeepNetworkTopOff()
        : DeepNetwork(chain_network(length) +
                      "UPDATE system_vmx SET sys_status = 'OFF' WHERE sys_group_no = 1;\n") {}
};

// Switching ON what lies above the deepest input reaches the top of the chain.
TEST_F(DeepNetworkTopOff, StatusGoesUpToTheTop) {
    tap_data deepest;
    ASSERT_EQ(db.gettapdata(length, 1, deepest), 1);
    pb::array<tap_data> modified;
    ASSERT_EQ(db.updatetotopstatus(deepest, modified), 1);
    EXPECT_EQ(modified[1].group_no, 1);
    EXPECT_EQ(modified[1].status, "ON");
    EXPECT_EQ(net.sql().value("SELECT sys_status FROM system_vmx WHERE sys_group_no = 1"), "ON");
}

} // namespace
