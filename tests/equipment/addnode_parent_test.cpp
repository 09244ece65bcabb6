#include "addnode_fixture.h"

#include "platform/globals.h"

using strings = std::vector<std::string>;
using tabulon::tap_data;

namespace {

void ok(w_addnode& w) {
    w.cb_ok->click();
    run_posted();
}

// A selector inserted without "Connect All" has its ports in the tree only: an input installed
// under one would be stored under a parent without a row, and so never shown again.
TEST_F(addnode_test, InstallUnderAPortThatOnlyTheTreeHoldsIsRefused) {
    showunconnectedinput = false;
    connection_mode = 0;
    w_addnode& insert = open(206, 3, 1);
    type_into(*insert.sle_group, "51");
    ok(insert);
    ASSERT_TRUE(insert.is_closed());
    ASSERT_EQ(count("sys_group_no = 51"), "0");
    const auto port = tree.handle_of(51, 1);
    ASSERT_GT(port, 0);
    boxes();

    const std::string rows_before = count();
    tap_data selected = tree.tap_at(port);
    selected.tree_item = port;
    w_addnode& install = open(402, selected);
    // A selector's input under the port, as selector 20 stands under a port of selector 10.
    choose(*install.ddlb_equipment_type, "kyv32");
    type_into(*install.sle_group, "52");
    type_into(*install.sle_tap, "1");
    tree.calls.clear();
    ok(install);
    EXPECT_FALSE(install.is_closed()) << "the operator can choose another parent";
    const auto shown = boxes();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "ModifyTapData: The input is not written: its parent input (51, 1) "
                             "is not in the database.");
    EXPECT_EQ(count(), rows_before) << "nothing was written";
    EXPECT_EQ(count("parent_kyv_qvr_group_no = 51"), "0");
    EXPECT_EQ(db.totaltaps(), std::stol(rows_before) - 1) << "memory holds what the table holds";
}

} // namespace
