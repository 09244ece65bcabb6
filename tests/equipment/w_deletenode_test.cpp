/*
 * Tests the window that confirms deleting the selected input. Each test puts a recording main
 * frame and a fixed current input (group 7, input 3, alias "Hall", tree handle 42) into the
 * globals, which are saved in SetUp and put back in TearDown. Buttons are clicked from a
 * zero-delay timer while the modal window runs. Each row of the Yes table gives the equipment type
 * and the main frame's answers, and checks the exact sequence of tree calls, any box shown and the
 * current item afterwards.
 */
#include "equipment/w_deletenode.h"
#include "fake_main_frame.h"
#include "gui_fixture.h"
#include "platform/globals.h"
#include "platform/messagebox.h"
#include "tabulon/globals.h"
#include "widgets/window_units.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The window over a recording main window, with the selected input at tree handle 42.
class DeleteNodeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The four globals are saved as one tuple before being replaced, so TearDown can put them
        // all back with a single std::tie assignment.
        saved_ = {w_main_frame, gestion_base, applicationcurrenttap, applicationcurrentitem};
        w_main_frame = &frame;
        gestion_base = &base_;
        applicationcurrenttap.group_no = 7;
        applicationcurrenttap.tap_no = 3;
        applicationcurrenttap.client_alias = "Hall";
        applicationcurrenttap.equipment_type = "jex";
        applicationcurrentitem = 42;
        // Boxes go to the recorder instead of the screen. The previous service is kept so it can
        // be restored.
        previous_ = pb::set_message_service(&messages);
    }
    void TearDown() override {
        pb::set_message_service(previous_);
        std::tie(w_main_frame, gestion_base, applicationcurrenttap, applicationcurrentitem) =
            saved_;
    }

    // Opens the window and clicks a button once it shows.
    void openAndClick(QPushButton* w_deletenode::*button) {
        // A pointer to member lets the same helper click either Yes or No. The timer is set before
        // the blocking open so the click happens once the window shows.
        QTimer::singleShot(0, &window, [this, button] { (window.*button)->click(); });
        pb::Open(window);
    }

    fake_main_frame frame;
    pb::recording_message_service messages;
    w_deletenode window;

  private:
    tabulon::db_adressable base_;
    std::tuple<pb::main_frame*, tabulon::db_adressable*, tabulon::tap_data, pb::long_t> saved_;
    pb::message_service* previous_ = nullptr;
};

// Checks the texts, fonts and sizes in window units. Cancel is the default button.
TEST_F(DeleteNodeTest, ShowsTheSelectedInput) {
    QTimer::singleShot(0, &window, [this] {
        EXPECT_EQ(window.windowTitle(), "Delete Input");
        EXPECT_EQ(window.st_client_alias->text(), "Name :  Hall");
        EXPECT_EQ(window.st_group->text(), "Group:  7");
        EXPECT_EQ(window.st_tap->text(), "Input:  3");
        EXPECT_EQ(window.st_warning->text(), "This will DELETE the INPUT");
        EXPECT_EQ(window.st_warning_2->text(), "and all SUB-INPUTS");
        EXPECT_EQ(window.st_reallydelete->text(), "Do you really want to delete this input?");
        EXPECT_EQ(window.st_warning->font().pointSize(), 16);
        EXPECT_EQ(window.st_tap->font().pointSize(), 10);
        EXPECT_FALSE(window.st_tap->isEnabled());
        EXPECT_EQ(window.size(), QSize(pb::UnitsToPixels(1281, pb::axis::x),
                                       pb::UnitsToPixels(1117, pb::axis::y)));
        EXPECT_EQ(window.cb_ok->geometry(),
                  QRect(pb::UnitsToPixels(298, pb::axis::x), pb::UnitsToPixels(825, pb::axis::y),
                        pb::UnitsToPixels(243, pb::axis::x), pb::UnitsToPixels(109, pb::axis::y)));
        EXPECT_TRUE(window.cb_cancel->isDefault());
        window.cb_cancel->click();
    });
    pb::Open(window);
}

// The question runs onto a second line as a static text does, with nothing cut at the right.
TEST_F(DeleteNodeTest, QuestionWrapsOntoTwoLines) {
    // The window is only shown, not opened modally, so its label can be grabbed right away. The
    // rows of ink must form exactly two lines, neither touching the top or bottom edge and no ink
    // in the last column. The metrics check confirms the question is wider than the label, so the
    // wrap is required.
    window.show();
    const QImage picture = window.st_reallydelete->grab().toImage();
    const auto lines = ink_rows(picture, picture.rect());
    ASSERT_EQ(lines.size(), 2u) << "lines of text";
    EXPECT_GT(lines[0].first, 0);
    EXPECT_LT(lines[1].second, picture.height());
    EXPECT_LT(ink(picture, picture.rect()).right(), picture.width() - 1);
    const QFontMetrics metrics(window.st_reallydelete->font());
    EXPECT_GT(metrics.horizontalAdvance("Do you really want to delete this input?"),
              picture.width())
        << "the text needs two lines";
    window.Close();
}

TEST_F(DeleteNodeTest, EmptyNameShowsNothingAfterTheLabel) {
    // With no alias, the label shows nothing at all, not even the "Name :" prefix.
    applicationcurrenttap.client_alias.reset();
    QTimer::singleShot(0, &window, [this] {
        EXPECT_EQ(window.st_client_alias->text(), "");
        window.cb_cancel->click();
    });
    pb::Open(window);
}

// One Yes case: the equipment type (none when null), the main frame's deletion answer, the
// children added under the root and under handle 42, the expected tree calls, the expected box
// text, and the current item expected afterwards.
struct yes_case {
    const char* name;
    const char* type;
    pb::long_t delete_result;
    pb::long_t root_children;
    std::vector<std::string> calls;
    const char* message; // none when null
    pb::long_t item_after;
    int sub_inputs = 0;
};

void PrintTo(const yes_case& c, std::ostream* os) {
    *os << c.name;
}

class Yes : public DeleteNodeTest, public ::testing::WithParamInterface<yes_case> {};

TEST_P(Yes, HasTheMainWindowDeleteAndCloses) {
    const yes_case& c = GetParam();
    // A null type clears the field, to check that an unknown type is not treated as a selector.
    if (c.type)
        applicationcurrenttap.equipment_type = c.type;
    else
        applicationcurrenttap.equipment_type.reset();
    frame.delete_answer = c.delete_result;
    for (pb::long_t i = 0; i < c.root_children; ++i)
        frame.add(0, {});
    for (int i = 0; i < c.sub_inputs; ++i)
        frame.add(42, {});
    showunconnectedinput = false;
    openAndClick(&w_deletenode::cb_ok);
    EXPECT_TRUE(window.is_closed());
    EXPECT_EQ(frame.calls, c.calls);
    if (c.message) {
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].title, "Delete Input");
        EXPECT_EQ(messages.shown[0].text, c.message);
    } else {
        EXPECT_TRUE(messages.shown.empty());
    }
    EXPECT_EQ(applicationcurrentitem, c.item_after);
    EXPECT_EQ(applicationcurrenttap.client_alias, "Hall");
}

// A kyv16 selector input stays and loses only its sub-inputs; without any, only the children query
// is made and a box explains this. A refused deletion still closes the window after its box. With
// no children left under the root, the current item becomes -1.
INSTANTIATE_TEST_SUITE_P(
    Table, Yes,
    ::testing::Values(yes_case{"OtherInputWithItsSubInputs",
                               "jex",
                               1,
                               2,
                               {"deletetreeitem 42", "deletetap 42", "getchildrentapitems 0 all"},
                               nullptr,
                               42},
                      yes_case{"SelectorInputLosesOnlyItsSubInputs",
                               "kyv16",
                               1,
                               2,
                               {"getchildrentapitems 42", "deletetreeitem 42",
                                "deletetap 42 childonly", "selectionchanged 42 42",
                                "getchildrentapitems 0 all"},
                               nullptr,
                               42,
                               1},
                      yes_case{"SelectorInputWithoutSubInputsSaysNothingGoes",
                               "kyv16",
                               1,
                               2,
                               {"getchildrentapitems 42"},
                               "Nothing was deleted: a selector input stays, only its sub-inputs "
                               "are deleted, and it has none",
                               42},
                      yes_case{"LastInputUnderTheRootLeavesNoSelection",
                               "jex",
                               1,
                               0,
                               {"deletetreeitem 42", "deletetap 42", "getchildrentapitems 0 all"},
                               nullptr,
                               -1},
                      yes_case{"RefusedDeletionIsShownAndTheWindowStillCloses",
                               "qvm2",
                               0,
                               1,
                               {"deletetreeitem 42", "deletetap 42", "getchildrentapitems 0 all"},
                               "Unable to delete the Input",
                               42},
                      yes_case{"UnknownTypeIsNoSelector",
                               nullptr,
                               1,
                               1,
                               {"deletetreeitem 42", "deletetap 42", "getchildrentapitems 0 all"},
                               nullptr,
                               42}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// No closes the window without a single tree call and keeps item 42 selected.
TEST_F(DeleteNodeTest, NoDeletesNothing) {
    openAndClick(&w_deletenode::cb_cancel);
    EXPECT_TRUE(window.is_closed());
    EXPECT_TRUE(frame.calls.empty());
    EXPECT_EQ(applicationcurrentitem, 42);
}

// No is the default button, so Return deletes nothing.
TEST_F(DeleteNodeTest, EnterPressesNo) {
    QTimer::singleShot(0, &window, [this] { QTest::keyClick(&window, Qt::Key_Return); });
    pb::Open(window);
    EXPECT_TRUE(window.is_closed());
    EXPECT_TRUE(frame.calls.empty());
}

// Without a main window, Yes raises an execution error and leaves the window open, so Cancel is
// clicked to end the run. The selection stays at 42.
TEST_F(DeleteNodeTest, WithoutAMainWindowYesIsAReportedError) {
    w_main_frame = nullptr;
    QTimer::singleShot(0, &window, [this] {
        window.cb_ok->click();
        EXPECT_FALSE(window.is_closed());
        window.cb_cancel->click();
    });
    pb::Open(window);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, "Application Execution Error");
    EXPECT_EQ(applicationcurrentitem, 42);
}

} // namespace
