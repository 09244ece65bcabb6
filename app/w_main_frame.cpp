#include "app/w_main_frame.h"

#include "app/print_tree.h"
#include "app/w_main_frame_network.h"

#include "communication/cmd_transmit.h"
#include "communication/globals.h"
#include "platform/globals.h"
#include "platform/messagebox.h"
#include "platform/runtime_error.h"
#include "tabulon/globals.h"
#include "widgets/window_units.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <climits>
#include <cmath>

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

constexpr int depth_role = Qt::UserRole + 1;

enum column { name_column, group_column, input_column, type_column, status_column, control_column };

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
    tv_treeview->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tv_treeview->viewport()->installEventFilter(this);
    connect(tv_treeview->header(), &QHeaderView::sectionResized, this, [this](int column) {
        if (column != name_column) fit_name_column();
    });
    setCentralWidget(tv_treeview);
    resize(800, 600);

    // What the database refuses is shown, and no stored input is hidden.
    pb::deref(gestion_base, "gestion_base").messageactive(true);
    showunconnectedinput = true;

    build_tree();
    connect(tv_treeview, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (item == apart_item_)
            fill_apart();
        else
            fill(handle_of(item));
    });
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
    QObject::disconnect(tv_treeview->header(), nullptr, this, nullptr);
    tv_treeview->viewport()->removeEventFilter(this);
    while (tv_treeview->topLevelItemCount() > 0)
        delete_item(tv_treeview->topLevelItem(0));
}

namespace {

// The line that cmd_transmit takes for the input: none where no active mode commands it.
const tap_line* line_for(const tap_data& tap) {
    auto& db = pb::deref(gestion_base, "gestion_base");
    if (fsk_mode_active && pb::is_true(db.is_fsk(tap))) return &pb::deref(nrvxport, "nrvxport");
    if (serialport_mode_active && pb::is_true(db.is_rs232(tap)))
        return &pb::deref(kyvport, "kyvport");
    return nullptr;
}

} // namespace

void w_main_frame::send_switch_commands() {
    std::vector<tap_data> pending;
    pending.swap(switched);
    std::stable_partition(pending.begin(), pending.end(),
                          [](const tap_data& t) { return t.status != pb::nstring("ON"); });
    // A line that its mode needs but that is closed would take the change without a word.
    std::vector<const tap_line*> closed;
    for (const auto& tap : pending)
        pb::run_event("cmd_transmit", [&] {
            const tap_line* line = line_for(tap);
            if (!line || line->is_opened()) {
                cmd_transmit(tap);
                return;
            }
            if (std::find(closed.begin(), closed.end(), line) == closed.end())
                closed.push_back(line);
        });
    for (const tap_line* line : closed)
        pb::MessageBox(line->messagetitle, "The status change is stored but not sent:\n"
                                           "the line is not opened");
}

// Each input is shown once, under the first parent that reaches it, and the inputs that the
// root does not reach under a node of their own. Inputs are numbered breadth first, the children
// of each parent in row order, as the children of each parent would be read one by one.
void w_main_frame::build_tree() {
    auto& db = pb::deref(gestion_base, "gestion_base");
    tap_data root;
    if (db.gettapdata(0, 0, root) != 1) root = tap_data{};
    const auto layout = lay_out_network(pb::deref(db.gds_system_vmx.get(), "gds_system_vmx"));
    tree_.reserve(layout.connected.size() + layout.apart.size() + 1);
    root_ = tree_.add(0, root);

    auto add_all = [&](const std::vector<network_layout::place>& places, long_t top) {
        std::vector<long_t> handles(places.size());
        for (std::size_t i = 0; i < places.size(); ++i) {
            tap_data tap;
            db.extracttapdata(places[i].row, tap);
            const auto parent = places[i].parent;
            handles[i] = tree_.add(
                parent == network_layout::top ? top : handles[static_cast<std::size_t>(parent)],
                tap);
            if (parent == network_layout::top && top == 0) apart_.push_back(handles[i]);
        }
    };
    add_all(layout.connected, root_);
    add_all(layout.apart, 0);

    items_.assign(static_cast<std::size_t>(root_) + layout.connected.size() + layout.apart.size(),
                  nullptr);
    filled_.assign(items_.size(), false);
    tv_treeview->addTopLevelItem(make_item(root_, 0));
    fill(root_);
    items_[static_cast<std::size_t>(root_)]->setExpanded(true);
    if (apart_.empty()) return;
    apart_item_ = new QTreeWidgetItem;
    apart_item_->setText(name_column, QString::fromLatin1(unconnected_title));
    apart_item_->setData(name_column, Qt::UserRole, QVariant::fromValue<qlonglong>(-1));
    apart_item_->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    tv_treeview->addTopLevelItem(apart_item_);
    fill_apart();
    apart_item_->setExpanded(true);
}

void w_main_frame::fill_apart() {
    if (!apart_item_ || apart_filled_) return;
    apart_filled_ = true;
    QList<QTreeWidgetItem*> made;
    for (long_t top : apart_)
        made.push_back(make_item(top, 1));
    apart_item_->addChildren(made);
}

namespace {

// The item itself or one of the items above it is `ancestor`.
bool lies_under(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor) {
    for (auto* at = item; at; at = at->parent())
        if (at == ancestor) return true;
    return false;
}

} // namespace

void w_main_frame::show_unconnected() {
    if (!apart_item_) return;
    const bool hidden = !showunconnectedinput || apart_.empty();
    if (hidden == apart_item_->isHidden()) return;
    if (hidden && lies_under(tv_treeview->currentItem(), apart_item_))
        tv_treeview->setCurrentItem(items_[static_cast<std::size_t>(root_)]);
    apart_item_->setHidden(hidden);
}

// Qt deletes an item's children from its destructor, one level of recursion per level of the
// tree. Taken from the bottom up, every item is a leaf without parent when it goes.
void w_main_frame::delete_item(QTreeWidgetItem* item) {
    if (QTreeWidgetItem* parent = item->parent()) {
        // Mostly the last: a search from the front would make a long flat list slow to empty.
        const int last = parent->childCount() - 1;
        parent->takeChild(parent->child(last) == item ? last : parent->indexOfChild(item));
    } else if (QTreeWidget* view = item->treeWidget())
        view->takeTopLevelItem(view->indexOfTopLevelItem(item));
    std::vector<QTreeWidgetItem*> order{item};
    for (std::size_t at = 0; at < order.size(); ++at)
        for (int i = 0, n = order[at]->childCount(); i < n; ++i)
            order.push_back(order[at]->child(i));
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        qDeleteAll((*it)->takeChildren());
    delete item;
}

long_t w_main_frame::handle_of(const QTreeWidgetItem* item) const {
    // The item holds the handle that it was given, a long_t.
    return item ? static_cast<long_t>(item->data(name_column, Qt::UserRole).toLongLong()) : 0;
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

QTreeWidgetItem* w_main_frame::make_item(long_t handle, int depth) {
    if (items_.size() <= static_cast<std::size_t>(handle)) {
        items_.resize(static_cast<std::size_t>(handle) + 1, nullptr);
        filled_.resize(items_.size(), false);
    }
    auto* item = new QTreeWidgetItem;
    item->setData(name_column, Qt::UserRole, QVariant::fromValue<qlonglong>(handle));
    item->setData(name_column, depth_role, depth);
    // Below the deepest nesting the items stand one level under it.
    if (const int levels = std::min(depth, static_cast<int>(deepest_nesting) + 1);
        levels > deepest_made_) {
        deepest_made_ = levels;
        fit_name_column();
    }
    show_record(item, record(handle));
    items_[static_cast<std::size_t>(handle)] = item;
    show_expander(handle);
    return item;
}

// The item of a node, made with the items of its parent's children, and theirs up to the
// first node that already has one, or up to a top of the inputs apart.
QTreeWidgetItem* w_main_frame::shown_item(long_t handle) {
    std::vector<long_t> path;
    for (long_t at = handle; at && !item_of(at); at = tree_.parent(at))
        path.push_back(at);
    if (!path.empty() && !tree_.parent(path.back())) fill_apart();
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        if (long_t up = tree_.parent(*it)) fill(up);
    return item_of(handle);
}

namespace {

// From the top down: a collapsed item that opens lays out every open item under it, one level
// of recursion per level.
void expand_down_to(QTreeWidgetItem* item) {
    std::vector<QTreeWidgetItem*> path;
    for (auto* at = item; at; at = at->parent())
        path.push_back(at);
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        (*it)->setExpanded(true);
}

} // namespace

// Qt lays out the open items of a tree view with one level of recursion per level, so items
// nest only so deep: below the deepest nesting, a node's items stand flat under it, depth first,
// each saying its depth.
void w_main_frame::fill(long_t handle) {
    QTreeWidgetItem* item = item_of(handle);
    if (!item || filled(handle)) return;
    const int depth = depth_of(item);
    if (depth > static_cast<int>(deepest_nesting)) return; // made with its nesting node's
    filled_[static_cast<std::size_t>(handle)] = true;
    QList<QTreeWidgetItem*> made;
    if (depth < static_cast<int>(deepest_nesting)) {
        for (long_t child : tree_.children(handle))
            made.push_back(make_item(child, depth + 1));
    } else {
        std::vector<std::pair<long_t, int>> pending;
        auto push_children = [&](long_t h, int d) {
            const auto children = tree_.children(h);
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                pending.emplace_back(*it, d);
        };
        push_children(handle, depth + 1);
        while (!pending.empty()) {
            const auto [h, d] = pending.back();
            pending.pop_back();
            made.push_back(make_item(h, d));
            filled_[static_cast<std::size_t>(h)] = true;
            made.back()->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
            push_children(h, d + 1);
        }
    }
    item->addChildren(made);
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

int w_main_frame::depth_of(const QTreeWidgetItem* item) {
    return item->data(name_column, depth_role).toInt();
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
    const int depth = depth_of(item);
    item->setText(name_column,
                  depth > static_cast<int>(deepest_nesting)
                      ? QStringLiteral("[%1] %2").arg(depth).arg(shown(tap.client_alias))
                      : shown(tap.client_alias));
    item->setText(group_column, shown(tap.group_no));
    item->setText(input_column, shown(tap.tap_no));
    item->setText(type_column, shown(tap.equipment_type));
    item->setText(status_column, shown(tap.status));
    item->setText(control_column, shown(tap.control));
}

void w_main_frame::fit_name_column() {
    QHeaderView* header = tv_treeview->header();
    const int others = header->length() - header->sectionSize(name_column);
    const int room =
        std::max(tv_treeview->viewport()->width() - others, header->minimumSectionSize());
    header->resizeSection(name_column, room + tv_treeview->indentation() * deepest_made_);
}

void w_main_frame::show_current_name() {
    const QModelIndex at = tv_treeview->currentIndex().siblingAtColumn(name_column);
    if (!at.isValid()) return;
    const QRect name = tv_treeview->visualRect(at);
    const int text = tv_treeview->fontMetrics().horizontalAdvance(at.data().toString()) +
                     tv_treeview->indentation();
    if (name.left() >= 0 && name.left() + text <= tv_treeview->viewport()->width()) return;
    QScrollBar* bar = tv_treeview->horizontalScrollBar();
    bar->setValue(bar->value() + name.left() - tv_treeview->indentation());
}

bool w_main_frame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tv_treeview->viewport() && event->type() == QEvent::Resize) fit_name_column();
    return QMainWindow::eventFilter(watched, event);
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
    if (!filled(p)) {
        show_expander(p);
        return handle;
    }
    QTreeWidgetItem* parent_item = item_of(p);
    const int depth = depth_of(parent_item) + 1;
    if (depth <= static_cast<int>(deepest_nesting)) {
        parent_item->addChild(make_item(handle, depth));
        return handle;
    }
    // Flat under the nesting node, after what stands under its parent so far.
    std::vector<long_t> under;
    tree_.below(p, true, under);
    const long_t before = under.size() > 1 ? under[under.size() - 2] : p;
    QTreeWidgetItem* nesting =
        parent_item->parent() && depth_of(parent_item) > static_cast<int>(deepest_nesting)
            ? parent_item->parent()
            : parent_item;
    QTreeWidgetItem* item = make_item(handle, depth);
    filled_[static_cast<std::size_t>(handle)] = true;
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    nesting->insertChild(
        before == p && nesting == parent_item ? 0 : nesting->indexOfChild(item_of(before)) + 1,
        item);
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

// The rows go children first, in one transaction: all of them or none. The nodes leave the
// tree once the table no longer holds their rows.
long_t w_main_frame::tv_deletetap(long_t handle, bool childonly) {
    if (!tree_.contains(handle)) return -1;
    if (handle == root_ && !childonly) return 0;
    auto& db = pb::deref(gestion_base, "gestion_base");

    std::vector<long_t> order;
    if (!childonly) order.push_back(handle);
    tree_.below(handle, true, order);
    tabulon::write_action deletion(db);
    // Reversed pre-order: every node comes after all of its sub-inputs.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const long_t r = delete_input(*it);
        if (r < 1) return r;
    }
    if (const long_t r = deletion.end("DeleteTap"); r < 1) return r;
    if (!childonly) {
        remove_node(handle);
        return 1;
    }
    for (const long_t child : tree_.children(handle))
        remove_node(child);
    return 1;
}

long_t w_main_frame::delete_input(long_t handle) {
    auto& db = *gestion_base;
    tap_data tap = record(handle);
    tap_data stored;
    // An input that exists only in the tree, or whose row is already gone, has nothing to delete.
    if (tap.from_database && db.gettapdata(tap.group_no, tap.tap_no, stored) == 1)
        return db.deletetap(tap);
    return 1;
}

void w_main_frame::remove_node(long_t handle) {
    const long_t parent = tree_.parent(handle);
    if (QTreeWidgetItem* item = item_of(handle)) {
        if (lies_under(tv_treeview->currentItem(), item)) {
            QTreeWidgetItem* up = item_of(parent);
            tv_treeview->setCurrentItem(up ? up : item->parent());
        }
    }
    // Deepest first: below the deepest nesting the items of the nodes under it are its siblings.
    std::vector<long_t> gone{handle};
    tree_.below(handle, true, gone);
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
        const auto at = static_cast<std::size_t>(*it);
        if (at >= items_.size()) continue;
        if (items_[at]) delete_item(items_[at]);
        items_[at] = nullptr;
        filled_[at] = false;
    }
    tree_.remove(handle);
    show_expander(parent);
    if (parent == 0 && handle != root_) {
        if (auto at = std::find(apart_.begin(), apart_.end(), handle); at != apart_.end())
            apart_.erase(at);
        show_unconnected();
    }
}

void w_main_frame::tv_expanditem(long_t handle) {
    const long_t n = parent_position(handle);
    if (!tree_.contains(n)) return;
    QTreeWidgetItem* item = shown_item(n);
    fill(n);
    if (item) expand_down_to(item);
}

// A handle that names no node leaves the selection where it is.
void w_main_frame::tv_selectitem(long_t handle) {
    if (!tree_.contains(handle)) return;
    QTreeWidgetItem* item = shown_item(handle);
    if (!item) return;
    // An input selected where it cannot be seen would have the menus act on it unseen.
    if (apart_item_ && apart_item_->isHidden() && lies_under(item, apart_item_)) {
        showunconnectedinput = true;
        show_unconnected();
    }
    if (item->parent()) expand_down_to(item->parent());
    tv_treeview->setCurrentItem(item);
    tv_treeview->scrollToItem(item);
    show_current_name();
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
    // The view scrolls to the start of the name column when the selection moves. Once it has
    // settled: a deletion moves it once per node removed, and each look lays out the view.
    if (!name_pending_) {
        name_pending_ = true;
        QTimer::singleShot(0, this, [this] {
            name_pending_ = false;
            show_current_name();
        });
    }
    if (current && current == apart_item_) {
        applicationcurrenttap = tap_data{};
        applicationcurrentitem = -1;
        return;
    }
    const long_t handle = handle_of(current);
    if (!tree_.contains(handle)) return;
    applicationcurrenttap = record(handle);
    applicationcurrentitem = handle;
}

} // namespace tapmanager
