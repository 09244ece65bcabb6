/*
 * Fixture for the window tests: SetUp opens the database, points the globals gestion_base and
 * w_main_frame at the fixture's db and fake tree, fills the tree from the root down and drains
 * pending message boxes. open puts the selection in applicationcurrenttap and
 * applicationcurrentitem and the mode in message.DoubleParm before calling open_event, as the main
 * program does. The operator helpers change a widget, emit the signal or event a real user would
 * cause, then run posted events so deferred handlers finish before any assertion. TearDown drops
 * the window, runs what is left, closes the database and clears the globals.
 */
#include "addnode_fixture.h"

#include "platform/globals.h"
#include "tabulon/globals.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QTest>

using tabulon::tap_data;

namespace {

// These globals outlive a single test; clearing them before and after each one keeps a selection,
// mode or message number from leaking into the next test.
void reset_globals() {
    gestion_base = nullptr;
    w_main_frame = nullptr;
    applicationcurrenttap = tap_data{};
    applicationcurrentitem = 0;
    debug_active = false;
    showunconnectedinput = false;
    serialport_mode_active = false;
    fsk_mode_active = false;
    connection_mode = 0;
    message.DoubleParm = 0;
}

} // namespace

void addnode_test::SetUp() {
    reset_globals();
    ASSERT_EQ(db.opendatabase(), 1) << sqlca.SQLErrText;
    gestion_base = &db;
    w_main_frame = &tree;
    // Starts from tree node 0 with the root input (0,0), so every input ends up under its parent's
    // node.
    load_children(0, 0, 0);
    // Called only for its side effect: boxes_seen_ moves past any box shown during setup, so a
    // test's first boxes() returns only its own messages.
    boxes();
}

void addnode_test::TearDown() {
    // The window is dropped before the database closes, so its teardown and posted events still
    // run against an open db.
    window.reset();
    run_posted();
    db.closedatabase();
    reset_globals();
}

// getchildrentap fills a 1-based array, hence the loop from 1 to n. The root row names (0,0) as
// its own parent, so it comes back among the children of (0,0); skipping a child equal to its
// parent keeps the recursion from looping on it.
void addnode_test::load_children(pb::long_t parent_node, long g, long t) {
    pb::array<tap_data> children;
    const auto n = db.getchildrentap(g, t, children);
    for (pb::long_t i = 1; i <= n; ++i) {
        const tap_data& child = children[i];
        if (child.group_no == g && child.tap_no == t) continue;
        const auto handle = tree.add(parent_node, child);
        load_children(handle, *child.group_no, *child.tap_no);
    }
}

w_addnode& addnode_test::open(double parm, long g, long t) {
    // The record comes from the database while tree_item is the fake tree's handle, so the window
    // edits the node the tree actually holds.
    tap_data selected = read(g, t);
    selected.tree_item = tree.handle_of(g, t);
    return open(parm, selected);
}

w_addnode& addnode_test::open(double parm, const tap_data& selected) {
    applicationcurrenttap = selected;
    applicationcurrentitem = selected.tree_item;
    window = std::make_unique<w_addnode>();
    // The mode number must be set before open_event, which reads it to pick the window's mode.
    message.DoubleParm = parm;
    window->open_event();
    run_posted();
    return *window;
}

tap_data addnode_test::read(long g, long t) {
    tap_data tap;
    // gettapdata returns 1 when the row is found; on any other result the failure is recorded but
    // the default record is still returned.
    EXPECT_EQ(db.gettapdata(g, t, tap), 1) << g << "," << t;
    return tap;
}

std::optional<std::string> addnode_test::stored(const std::string& column, long g, long t) {
    return net.sql().value("SELECT " + column + " FROM system_vmx WHERE sys_group_no = " +
                           std::to_string(g) + " AND sys_tap_no = " + std::to_string(t));
}

// The where text is pasted into the SQL as given; "?" stands in when the query yields no value.
std::string addnode_test::count(const std::string& where) {
    return net.sql().value("SELECT COUNT(*) FROM system_vmx WHERE " + where).value_or("?");
}

std::vector<std::string> addnode_test::boxes() {
    std::vector<std::string> out;
    const auto& shown = net.messages.shown;
    for (; boxes_seen_ < shown.size(); ++boxes_seen_)
        out.push_back(shown[boxes_seen_].title + ": " + shown[boxes_seen_].text);
    return out;
}

// Select all first so the typed text replaces the old text; an empty string is typed as Delete,
// which clears it. editingFinished is emitted by hand because no focus change happens in the test.
void type_into(pb::singlelineedit& edit, const std::string& text) {
    edit.selectAll();
    if (text.empty())
        QTest::keyClick(&edit, Qt::Key_Delete);
    else
        QTest::keyClicks(&edit, QString::fromStdString(text));
    // Leaving the edit.
    emit edit.editingFinished();
    run_posted();
}

// The multi-line edit reacts to losing focus, so a FocusOut event is sent instead of a signal.
void type_into(pb::multilineedit& edit, const std::string& text) {
    edit.selectAll();
    QTest::keyClicks(&edit, QString::fromStdString(text));
    QFocusEvent leave(QEvent::FocusOut);
    QCoreApplication::sendEvent(&edit, &leave);
    run_posted();
}

void choose(pb::dropdownlist& list, const std::string& item) {
    const int index = list.findText(QString::fromStdString(item));
    // ASSERT_GE in a void helper only returns from this helper; the calling test goes on, with the
    // failure recorded.
    ASSERT_GE(index, 0) << item;
    list.setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so it
    // is emitted here to reach the window's handler.
    emit list.activated(index);
    run_posted();
}

std::vector<std::string> items(const pb::dropdownlist& list) {
    std::vector<std::string> out;
    out.reserve(list.count());
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list.itemText(i).toStdString());
    return out;
}

void run_posted() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
