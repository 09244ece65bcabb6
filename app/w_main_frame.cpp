#include "app/w_main_frame.h"

#include "about/w_about.h"
#include "app/equipment_menu.h"
#include "communication/cmd_transmit.h"
#include "communication/globals.h"
#include "configuration/w_comport.h"
#include "configuration/w_externalsync.h"
#include "configuration/w_period.h"
#include "platform/globals.h"
#include "platform/runtime_error.h"
#include "tabulon/globals.h"
#include "widgets/window_units.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>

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

template <class Window> void open_window(QWidget* parent) {
    Window w(parent);
    pb::Open(w);
}

void open_comport(QWidget* parent, int port) {
    w_comport w(parent);
    pb::OpenWithParm(w, port);
}

// A menu item's click is an event: an object-model error stops it and is reported.
template <class Event> QAction* add_item(QMenu* menu, const char* text, Event event) {
    return menu->addAction(QString::fromLatin1(text),
                           [event] { pb::run_event("clicked", [&] { event(); }); });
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
    connect(tv_treeview, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { selection_moved(current); });
    tv_treeview->setCurrentItem(nodes_.at(root_).item);
    selection_moved(tv_treeview->currentItem());

    create_menus();
    ::w_main_frame = this;
}

w_main_frame::~w_main_frame() {
    if (::w_main_frame == this) ::w_main_frame = nullptr;
    // The tree is destroyed after this object's own members: it must not call back.
    QObject::disconnect(tv_treeview, nullptr, this, nullptr);
}

void w_main_frame::create_menus() {
    m_file = menuBar()->addMenu(QStringLiteral("&File"));
    m_file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);

    m_input = menuBar()->addMenu(QStringLiteral("&Input"));
    create_input_menu();

    m_lines = menuBar()->addMenu(QStringLiteral("&Lines"));
    m_open_nrvx =
        add_item(m_lines, "Open NRV-7/9 Line", [] { pb::deref(nrvxport, "nrvxport").open(); });
    m_close_nrvx =
        add_item(m_lines, "Close NRV-7/9 Line", [] { pb::deref(nrvxport, "nrvxport").close(); });
    m_open_kyv = add_item(m_lines, "Open KYV Line", [] { pb::deref(kyvport, "kyvport").open(); });
    m_close_kyv =
        add_item(m_lines, "Close KYV Line", [] { pb::deref(kyvport, "kyvport").close(); });
    m_lines->addSeparator();
    m_fsk_mode = m_lines->addAction(QStringLiteral("FSK Mode"));
    m_fsk_mode->setCheckable(true);
    connect(m_fsk_mode, &QAction::toggled, this, [](bool on) { fsk_mode_active = on; });
    m_serialport_mode = m_lines->addAction(QStringLiteral("Serial Port Mode"));
    m_serialport_mode->setCheckable(true);
    connect(m_serialport_mode, &QAction::toggled, this,
            [](bool on) { serialport_mode_active = on; });
    connect(m_lines, &QMenu::aboutToShow, this, [this] { update_line_items(); });
    update_line_items();

    m_settings = menuBar()->addMenu(QStringLiteral("&Settings"));
    add_item(m_settings, "KYV Serial Port...", [this] { open_comport(this, 1); });
    add_item(m_settings, "NRV-7/9 Serial Port...", [this] { open_comport(this, 2); });
    add_item(m_settings, "Scan Period...", [this] { open_window<w_period>(this); });
    add_item(m_settings, "Trigger...", [this] { open_window<w_externalsync>(this); });

    m_help = menuBar()->addMenu(QStringLiteral("&Help"));
    add_item(m_help, "&About...", [this] { open_window<w_about>(this); });
}

void w_main_frame::create_input_menu() {
    struct kind {
        const char* text;
        long_t list;
    };
    static constexpr kind kinds[] = {{"Spectrum Analyser...", 1},
                                     {"Test Point Selector...", 2},
                                     {"Quivera Module...", 3},
                                     {"Any Equipment...", 0}};
    for (auto [title, mode] : {std::pair{"Add Input", 1}, std::pair{"Install Input", 2}}) {
        auto* sub = m_input->addMenu(QString::fromLatin1(title));
        for (const auto& k : kinds)
            add_item(sub, k.text,
                     [this, k, mode = mode] { open_addnode(*this, k.list * 100 + mode); });
    }
    // The root only takes new inputs under it: what edits or deletes the selected input itself
    // is not offered there.
    struct item {
        const char* text;
        void (*open)(w_main_frame&);
        bool on_root;
    };
    static constexpr item items[] = {
        {"Modify Input...", [](w_main_frame& f) { open_addnode(f, 3); }, false},
        {"Delete Input...", [](w_main_frame& f) { open_deletenode(f); }, false},
        {"Delete Input in the Edit Window...", [](w_main_frame& f) { open_addnode(f, 4); }, false},
        {"Change Status...", [](w_main_frame& f) { open_addnode(f, 5); }, false},
        {nullptr, nullptr, true},
        {"Insert Equipment...", [](w_main_frame& f) { open_addnode(f, 206); }, true},
        {"Modify Equipment...", [](w_main_frame& f) { open_addnode(f, 207); }, false},
        {"Configure Selector...", [](w_main_frame& f) { open_config_kyv(f); }, true},
    };
    for (const auto& i : items) {
        if (!i.text) {
            m_input->addSeparator();
            continue;
        }
        QAction* action = add_item(m_input, i.text, [this, open = i.open] { open(*this); });
        if (!i.on_root) m_not_on_root.push_back(action);
    }
    update_input_items();
}

void w_main_frame::update_input_items() {
    const bool on_root = handle_of(tv_treeview->currentItem()) == root_;
    for (QAction* action : m_not_on_root)
        action->setEnabled(!on_root);
}

void w_main_frame::send_switch_commands() {
    std::vector<tap_data> pending;
    pending.swap(switched);
    std::stable_partition(pending.begin(), pending.end(),
                          [](const tap_data& t) { return t.status != pb::nstring("ON"); });
    for (const auto& tap : pending)
        pb::run_event("cmd_transmit", [&] { cmd_transmit(tap); });
}

void w_main_frame::update_line_items() {
    m_open_nrvx->setEnabled(nrvxport && !nrvxport->is_opened());
    m_close_nrvx->setEnabled(nrvxport && nrvxport->is_opened());
    m_open_kyv->setEnabled(kyvport && !kyvport->is_opened());
    m_close_kyv->setEnabled(kyvport && kyvport->is_opened());
    m_fsk_mode->setChecked(fsk_mode_active);
    m_serialport_mode->setChecked(serialport_mode_active);
}

// Each input is shown once, under the first parent that reaches it; stored cycles and inputs
// whose parent is missing are not reachable from the root and stay out of the tree. The rows are
// read in one pass, in row order, as the children of each parent would be read one by one.
void w_main_frame::build_tree() {
    auto& db = pb::deref(gestion_base, "gestion_base");
    tap_data root;
    if (db.gettapdata(0, 0, root) != 1) root = tap_data{};
    root_ = add_node(nullptr, root);

    const key root_key{0, 0};
    std::map<key, std::vector<tap_data>> under;
    const long_t rows = pb::deref(db.gds_system_vmx.get(), "gds_system_vmx").rowcount();
    for (long_t row = 1; row <= rows; ++row) {
        tap_data tap;
        db.extracttapdata(row, tap);
        if (!tap.group_no || !tap.tap_no || !tap.parent_group_no || !tap.parent_tap_no) continue;
        if (key{*tap.group_no, *tap.tap_no} == root_key) continue;
        under[{*tap.parent_group_no, *tap.parent_tap_no}].push_back(std::move(tap));
    }

    std::set<key> seen{root_key};
    std::deque<std::pair<long_t, key>> pending{{root_, root_key}};
    while (!pending.empty()) {
        const auto [parent, parent_key] = pending.front();
        pending.pop_front();
        auto children = under.find(parent_key);
        if (children == under.end()) continue;
        for (const auto& child : children->second) {
            const key k{*child.group_no, *child.tap_no};
            if (seen.insert(k).second)
                pending.emplace_back(add_node(nodes_.at(parent).item, child), k);
        }
    }
    nodes_.at(root_).item->setExpanded(true);
}

w_main_frame::node* w_main_frame::find(long_t handle) {
    auto it = nodes_.find(handle);
    return it == nodes_.end() ? nullptr : &it->second;
}

w_main_frame::node* w_main_frame::find_parent(long_t handle) {
    return find(handle == 0 ? root_ : handle);
}

long_t w_main_frame::handle_of(const QTreeWidgetItem* item) const {
    return item ? item->data(name_column, Qt::UserRole).toLongLong() : 0;
}

long_t w_main_frame::add_node(QTreeWidgetItem* parent_item, const tap_data& tap) {
    const long_t handle = next_handle_++;
    auto* item = parent_item ? new QTreeWidgetItem(parent_item) : new QTreeWidgetItem(tv_treeview);
    item->setData(name_column, Qt::UserRole, QVariant::fromValue<qlonglong>(handle));
    auto& n = nodes_.emplace(handle, node{item, {}}).first->second;
    store(handle, n, tap);
    return handle;
}

void w_main_frame::store(long_t handle, node& n, const tap_data& tap) {
    unindex(handle, n.tap);
    n.tap = tap;
    n.tap.tree_item = handle;
    index(handle, n.tap);
    show_record(n);
}

void w_main_frame::index(long_t handle, const tap_data& tap) {
    if (!tap.group_no) return;
    by_group_[*tap.group_no].insert(handle);
    if (tap.tap_no) by_key_[{*tap.group_no, *tap.tap_no}].insert(handle);
}

void w_main_frame::unindex(long_t handle, const tap_data& tap) {
    if (!tap.group_no) return;
    if (auto g = by_group_.find(*tap.group_no); g != by_group_.end()) {
        g->second.erase(handle);
        if (g->second.empty()) by_group_.erase(g);
    }
    if (!tap.tap_no) return;
    if (auto k = by_key_.find({*tap.group_no, *tap.tap_no}); k != by_key_.end()) {
        k->second.erase(handle);
        if (k->second.empty()) by_key_.erase(k);
    }
}

void w_main_frame::show_record(node& n) {
    n.item->setText(name_column, shown(n.tap.client_alias));
    n.item->setText(group_column, shown(n.tap.group_no));
    n.item->setText(input_column, shown(n.tap.tap_no));
    n.item->setText(type_column, shown(n.tap.equipment_type));
    n.item->setText(status_column, shown(n.tap.status));
    n.item->setText(control_column, shown(n.tap.control));
}

long_t w_main_frame::tv_finditem(pb::nlong group_no, pb::nlong tap_no) {
    if (!group_no || !tap_no) return -1;
    if (auto k = by_key_.find({*group_no, *tap_no}); k != by_key_.end()) return *k->second.begin();
    if (*tap_no == 0)
        if (auto g = by_group_.find(*group_no); g != by_group_.end()) return *g->second.begin();
    return -1;
}

long_t w_main_frame::tv_insertitem(long_t parent, const tap_data& tap) {
    node* p = find_parent(parent);
    if (!p) return -1;
    return add_node(p->item, tap);
}

void w_main_frame::tv_settapdata(long_t handle, const tap_data& tap) {
    node* n = find(handle);
    if (!n) return;
    if (n->tap.status != tap.status) switched.push_back(tap);
    store(handle, *n, tap);
    if (handle_of(tv_treeview->currentItem()) == handle) selection_moved(n->item);
}

void w_main_frame::tv_gettapdata(long_t handle, tap_data& tap) {
    if (node* n = find(handle)) tap = n->tap;
}

// The rows go children first, so that a refusal leaves no input in the database whose parent
// was deleted; the nodes whose rows went leave the tree, the others stay.
long_t w_main_frame::tv_deletetap(long_t handle, bool childonly) {
    node* n = find(handle);
    if (!n) return -1;
    if (handle == root_ && !childonly) return 0;
    pb::deref(gestion_base, "gestion_base");

    std::vector<QTreeWidgetItem*> order;
    std::vector<QTreeWidgetItem*> stack;
    if (childonly)
        for (int i = n->item->childCount(); i-- > 0;)
            stack.push_back(n->item->child(i));
    else
        stack.push_back(n->item);
    while (!stack.empty()) {
        auto* item = stack.back();
        stack.pop_back();
        order.push_back(item);
        for (int i = item->childCount(); i-- > 0;)
            stack.push_back(item->child(i));
    }
    // Reversed pre-order: every node comes after all of its sub-inputs.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const long_t r = delete_input(handle_of(*it));
        if (r < 1) return r;
    }
    return 1;
}

long_t w_main_frame::delete_input(long_t handle) {
    auto& db = *gestion_base;
    tap_data& tap = nodes_.at(handle).tap;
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
    QTreeWidgetItem* item = nodes_.at(handle).item;
    for (auto* at = tv_treeview->currentItem(); at; at = at->parent())
        if (at == item) {
            tv_treeview->setCurrentItem(item->parent());
            break;
        }
    forget(item);
    delete item;
}

void w_main_frame::forget(QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i)
        forget(item->child(i));
    const long_t handle = handle_of(item);
    unindex(handle, nodes_.at(handle).tap);
    nodes_.erase(handle);
}

void w_main_frame::tv_expanditem(long_t handle) {
    node* n = find_parent(handle);
    if (!n) return;
    for (auto* at = n->item; at; at = at->parent())
        at->setExpanded(true);
}

// A handle that names no node leaves the selection where it is.
void w_main_frame::tv_selectitem(long_t handle) {
    node* n = find(handle);
    if (!n) return;
    for (auto* at = n->item->parent(); at; at = at->parent())
        at->setExpanded(true);
    tv_treeview->setCurrentItem(n->item);
    tv_treeview->scrollToItem(n->item);
}

long_t w_main_frame::tv_getkyvtap(long_t handle, pb::array<long_t>& handles) {
    node* n = find(handle);
    if (!n || !n->tap.group_no) return 0;
    auto& db = pb::deref(gestion_base, "gestion_base");
    if (!pb::is_true(db.is_kyv(n->tap))) return 0;
    std::vector<long_t> group;
    for (long_t h : by_group_.at(*n->tap.group_no))
        if (pb::is_true(db.is_kyv(nodes_.at(h).tap))) group.push_back(h);
    std::stable_sort(group.begin(), group.end(), [this](long_t a, long_t b) {
        return nodes_.at(a).tap.tap_no.value_or(0) < nodes_.at(b).tap.tap_no.value_or(0);
    });
    long_t count = 0;
    for (long_t h : group)
        handles.set(++count, h);
    return count;
}

void w_main_frame::collect_children(const QTreeWidgetItem* item, bool all,
                                    std::vector<long_t>& out) const {
    std::vector<const QTreeWidgetItem*> stack;
    for (int i = item->childCount(); i-- > 0;)
        stack.push_back(item->child(i));
    while (!stack.empty()) {
        const auto* at = stack.back();
        stack.pop_back();
        out.push_back(handle_of(at));
        if (all)
            for (int i = at->childCount(); i-- > 0;)
                stack.push_back(at->child(i));
    }
}

long_t w_main_frame::tv_getchildrentapitems(long_t handle, pb::array<long_t>& handles, bool all) {
    node* n = find_parent(handle);
    if (!n) return -1;
    std::vector<long_t> found;
    collect_children(n->item, all, found);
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
    node* n = find(handle_of(current));
    if (!n) return;
    applicationcurrenttap = n->tap;
    applicationcurrentitem = handle_of(current);
}

} // namespace tapmanager
