#include "app/w_main_frame.h"

#include "communication/cmd_transmit.h"
#include "platform/globals.h"
#include "platform/runtime_error.h"
#include "tabulon/globals.h"
#include "widgets/window_units.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace tapmanager {

using pb::long_t;
using tabulon::tap_data;

namespace {

QString shown(const pb::nstring& s) {
    return s ? QString::fromStdString(*s) : QString();
}
QString shown(const pb::nlong& n) {
    return n ? QString::number(*n) : QString();
}

enum column { name_column, group_column, input_column, type_column, status_column, control_column };

std::uint64_t key_of(long_t group_no, long_t tap_no) {
    return (std::uint64_t{static_cast<std::uint32_t>(group_no)} << 32) |
           static_cast<std::uint32_t>(tap_no);
}

} // namespace

w_main_frame::w_main_frame(QWidget* parent) : QMainWindow(parent), tv_treeview(new QTreeWidget) {
    setWindowTitle(QStringLiteral("Tap Manager"));
    tv_treeview->setColumnCount(6);
    tv_treeview->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Group"),
                                  QStringLiteral("Input"), QStringLiteral("Type"),
                                  QStringLiteral("Status"), QStringLiteral("Control")});
    tv_treeview->setSelectionMode(QAbstractItemView::SingleSelection);
    tv_treeview->header()->setStretchLastSection(false);
    // Fixed widths: fitting the columns to their contents reads every row of a large network.
    tv_treeview->header()->setDefaultSectionSize(80);
    tv_treeview->header()->setSectionResizeMode(name_column, QHeaderView::Stretch);
    setCentralWidget(tv_treeview);
    resize(800, 600);

    build_tree();
    connect(tv_treeview, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { fill(handle_of(item)); });
    connect(tv_treeview, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { selection_moved(current); });
    tv_treeview->setCurrentItem(items_[static_cast<std::size_t>(root_)]);
    selection_moved(tv_treeview->currentItem());

    create_menus();
    ::w_main_frame = this;
}

w_main_frame::~w_main_frame() {
    if (::w_main_frame == this) ::w_main_frame = nullptr;
    // The tree is destroyed after this object's own members: it must not call back.
    QObject::disconnect(tv_treeview, nullptr, this, nullptr);
}

void w_main_frame::send_switch_commands() {
    std::vector<tap_data> pending;
    pending.swap(switched);
    std::stable_partition(pending.begin(), pending.end(),
                          [](const tap_data& t) { return t.status != pb::nstring("ON"); });
    for (const auto& tap : pending)
        pb::run_event("cmd_transmit", [&] { cmd_transmit(tap); });
}

// Each input is shown once, under the first parent that reaches it; stored cycles and inputs
// whose parent is missing are not reachable from the root and stay out of the tree. Inputs are
// numbered breadth first, the children of each parent in row order, as the children of each
// parent would be read one by one; only the keys of the rows are read before a record is needed.
void w_main_frame::build_tree() {
    auto& db = pb::deref(gestion_base, "gestion_base");
    tap_data root;
    if (db.gettapdata(0, 0, root) != 1) root = tap_data{};
    const auto& rows = pb::deref(db.gds_system_vmx.get(), "gds_system_vmx");
    const long_t count = rows.rowcount();
    tree_.reserve(static_cast<std::size_t>(count) + 1);
    root_ = tree_.add(0, root);

    // A key column read as a record has it: a null is -1.
    auto number = [&](long_t row, const char* column) {
        return rows.getitemnumber(row, column).value_or(-1);
    };
    const std::uint64_t root_key = key_of(0, 0);
    std::vector<std::uint64_t> keys(static_cast<std::size_t>(count) + 1);
    std::vector<long_t> next_row(static_cast<std::size_t>(count) + 1, 0);
    struct row_list {
        long_t first = 0, last = 0;
    };
    std::unordered_map<std::uint64_t, row_list> under;
    under.reserve(static_cast<std::size_t>(count) / 4 + 1);
    for (long_t row = 1; row <= count; ++row) {
        const auto k = key_of(number(row, "sys_group_no"), number(row, "sys_tap_no"));
        if (k == root_key) continue;
        keys[static_cast<std::size_t>(row)] = k;
        auto& list = under[key_of(number(row, "parent_kyv_qvr_group_no"),
                                  number(row, "parent_kyv_qvr_tap_no"))];
        (list.last ? next_row[static_cast<std::size_t>(list.last)] : list.first) = row;
        list.last = row;
    }

    std::unordered_set<std::uint64_t> seen{root_key};
    seen.reserve(static_cast<std::size_t>(count) + 1);
    std::vector<std::pair<long_t, std::uint64_t>> pending{{root_, root_key}};
    for (std::size_t at = 0; at < pending.size(); ++at) {
        const auto [parent, parent_key] = pending[at];
        auto children = under.find(parent_key);
        if (children == under.end()) continue;
        for (long_t row = children->second.first; row;
             row = next_row[static_cast<std::size_t>(row)]) {
            const auto k = keys[static_cast<std::size_t>(row)];
            if (!seen.insert(k).second) continue;
            tap_data child;
            db.extracttapdata(row, child);
            pending.emplace_back(tree_.add(parent, child), k);
        }
    }

    items_.assign(static_cast<std::size_t>(root_) + pending.size(), nullptr);
    filled_.assign(items_.size(), false);
    tv_treeview->addTopLevelItem(make_item(root_));
    fill(root_);
    items_[static_cast<std::size_t>(root_)]->setExpanded(true);
}

long_t w_main_frame::handle_of(const QTreeWidgetItem* item) const {
    return item ? item->data(name_column, Qt::UserRole).toLongLong() : 0;
}

tap_data w_main_frame::record(long_t handle) const {
    tap_data tap;
    tree_.record(handle, tap);
    return tap;
}

QTreeWidgetItem* w_main_frame::item_of(long_t handle) const {
    const auto at = static_cast<std::size_t>(handle);
    return tree_.contains(handle) && at < items_.size() ? items_[at] : nullptr;
}

bool w_main_frame::filled(long_t handle) const {
    const auto at = static_cast<std::size_t>(handle);
    return tree_.contains(handle) && at < filled_.size() && filled_[at];
}

QTreeWidgetItem* w_main_frame::make_item(long_t handle) {
    if (items_.size() <= static_cast<std::size_t>(handle)) {
        items_.resize(static_cast<std::size_t>(handle) + 1, nullptr);
        filled_.resize(items_.size(), false);
    }
    auto* item = new QTreeWidgetItem;
    item->setData(name_column, Qt::UserRole, QVariant::fromValue<qlonglong>(handle));
    show_record(item, record(handle));
    items_[static_cast<std::size_t>(handle)] = item;
    show_expander(handle);
    return item;
}

// The item of a node, made with the items of its parent's children, and theirs up to the
// first node that already has one.
QTreeWidgetItem* w_main_frame::shown_item(long_t handle) {
    std::vector<long_t> path;
    for (long_t at = handle; !item_of(at); at = tree_.parent(at))
        path.push_back(at);
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        fill(tree_.parent(*it));
    return item_of(handle);
}

void w_main_frame::fill(long_t handle) {
    QTreeWidgetItem* item = item_of(handle);
    if (!item || filled(handle)) return;
    filled_[static_cast<std::size_t>(handle)] = true;
    QList<QTreeWidgetItem*> made;
    for (long_t child : tree_.children(handle))
        made.push_back(make_item(child));
    item->addChildren(made);
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// A node whose children have no items yet shows that it can be expanded while it has any.
void w_main_frame::show_expander(long_t handle) {
    QTreeWidgetItem* item = item_of(handle);
    if (!item || filled(handle)) return;
    item->setChildIndicatorPolicy(tree_.has_children(handle)
                                      ? QTreeWidgetItem::ShowIndicator
                                      : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void w_main_frame::show_record(QTreeWidgetItem* item, const tap_data& tap) {
    item->setText(name_column, shown(tap.client_alias));
    item->setText(group_column, shown(tap.group_no));
    item->setText(input_column, shown(tap.tap_no));
    item->setText(type_column, shown(tap.equipment_type));
    item->setText(status_column, shown(tap.status));
    item->setText(control_column, shown(tap.control));
}

long_t w_main_frame::tv_finditem(pb::nlong group_no, pb::nlong tap_no) {
    if (!group_no || !tap_no) return -1;
    if (long_t h = tree_.find(*group_no, *tap_no)) return h;
    if (*tap_no == 0)
        if (long_t h = tree_.first_of_group(*group_no)) return h;
    return -1;
}

long_t w_main_frame::tv_insertitem(long_t parent, const tap_data& tap) {
    const long_t p = parent_position(parent);
    if (!tree_.contains(p)) return -1;
    const long_t handle = tree_.add(p, tap);
    if (filled(p))
        item_of(p)->addChild(make_item(handle));
    else
        show_expander(p);
    return handle;
}

void w_main_frame::tv_settapdata(long_t handle, const tap_data& tap) {
    if (!tree_.contains(handle)) return;
    if (record(handle).status != tap.status) switched.push_back(tap);
    tree_.set_record(handle, tap);
    QTreeWidgetItem* item = item_of(handle);
    if (item) show_record(item, record(handle));
    if (item && handle_of(tv_treeview->currentItem()) == handle) selection_moved(item);
}

void w_main_frame::tv_gettapdata(long_t handle, tap_data& tap) {
    tree_.record(handle, tap);
}

// The rows go children first, so that a refusal leaves no input in the database whose parent
// was deleted; the nodes whose rows went leave the tree, the others stay.
long_t w_main_frame::tv_deletetap(long_t handle, bool childonly) {
    if (!tree_.contains(handle)) return -1;
    if (handle == root_ && !childonly) return 0;
    pb::deref(gestion_base, "gestion_base");

    std::vector<long_t> order;
    if (!childonly) order.push_back(handle);
    tree_.below(handle, true, order);
    // Reversed pre-order: every node comes after all of its sub-inputs.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const long_t r = delete_input(*it);
        if (r < 1) return r;
    }
    return 1;
}

long_t w_main_frame::delete_input(long_t handle) {
    auto& db = *gestion_base;
    tap_data tap = record(handle);
    tap_data stored;
    // An input that exists only in the tree, or whose row is already gone, has nothing to delete.
    if (tap.from_database && db.gettapdata(tap.group_no, tap.tap_no, stored) == 1) {
        const long_t r = db.deletetap(tap);
        if (r < 1) return r;
    }
    remove_node(handle);
    return 1;
}

void w_main_frame::remove_node(long_t handle) {
    const long_t parent = tree_.parent(handle);
    if (QTreeWidgetItem* item = item_of(handle)) {
        for (auto* at = tv_treeview->currentItem(); at; at = at->parent())
            if (at == item) {
                tv_treeview->setCurrentItem(item->parent());
                break;
            }
        delete item;
    }
    std::vector<long_t> gone{handle};
    tree_.below(handle, true, gone);
    for (auto h : gone)
        if (static_cast<std::size_t>(h) < items_.size()) {
            items_[static_cast<std::size_t>(h)] = nullptr;
            filled_[static_cast<std::size_t>(h)] = false;
        }
    tree_.remove(handle);
    show_expander(parent);
}

void w_main_frame::tv_expanditem(long_t handle) {
    const long_t n = parent_position(handle);
    if (!tree_.contains(n)) return;
    QTreeWidgetItem* item = shown_item(n);
    fill(n);
    for (auto* at = item; at; at = at->parent())
        at->setExpanded(true);
}

// A handle that names no node leaves the selection where it is.
void w_main_frame::tv_selectitem(long_t handle) {
    if (!tree_.contains(handle)) return;
    QTreeWidgetItem* item = shown_item(handle);
    for (auto* at = item->parent(); at; at = at->parent())
        at->setExpanded(true);
    tv_treeview->setCurrentItem(item);
    tv_treeview->scrollToItem(item);
}

long_t w_main_frame::tv_getkyvtap(long_t handle, pb::array<long_t>& handles) {
    if (!tree_.contains(handle)) return 0;
    const tap_data tap = record(handle);
    if (!tap.group_no) return 0;
    auto& db = pb::deref(gestion_base, "gestion_base");
    if (!pb::is_true(db.is_kyv(tap))) return 0;
    std::vector<std::pair<long_t, long_t>> group; // tap_no, handle
    for (long_t h : tree_.group(*tap.group_no)) {
        const tap_data member = record(h);
        if (pb::is_true(db.is_kyv(member))) group.emplace_back(member.tap_no.value_or(0), h);
    }
    std::stable_sort(group.begin(), group.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    long_t count = 0;
    for (const auto& member : group)
        handles.set(++count, member.second);
    return count;
}

long_t w_main_frame::tv_getchildrentapitems(long_t handle, pb::array<long_t>& handles, bool all) {
    const long_t n = parent_position(handle);
    if (!tree_.contains(n)) return -1;
    std::vector<long_t> found;
    tree_.below(n, all, found);
    long_t count = 0;
    for (long_t h : found)
        handles.set(++count, h);
    return count;
}

long_t w_main_frame::x_units() const {
    return pb::PixelsToUnits(frameGeometry().x(), pb::axis::x);
}
long_t w_main_frame::y_units() const {
    return pb::PixelsToUnits(frameGeometry().y(), pb::axis::y);
}
long_t w_main_frame::width_units() const {
    return pb::PixelsToUnits(frameGeometry().width(), pb::axis::x);
}
long_t w_main_frame::height_units() const {
    return pb::PixelsToUnits(frameGeometry().height(), pb::axis::y);
}

void w_main_frame::timerstart() {
    if (!scanning_started) return;
    const double ms = std::round(scanning_period * 1000.0);
    scan_timer.start(std::isfinite(ms) ? static_cast<int>(std::clamp(ms, 1.0, double(INT_MAX)))
                                       : 1000);
}

void w_main_frame::selection_moved(QTreeWidgetItem* current) {
    update_input_items();
    const long_t handle = handle_of(current);
    if (!tree_.contains(handle)) return;
    applicationcurrenttap = record(handle);
    applicationcurrentitem = handle;
}

} // namespace tapmanager
