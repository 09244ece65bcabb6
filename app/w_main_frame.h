#pragma once

#include "frame/main_frame.h"
#include "tabulon/tap_data.h"

#include <QMainWindow>
#include <QTimer>

#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace tapmanager {

// The main program's frame window: the tree of inputs read from gestion_base under the root,
// the menus that open the libraries' windows, and the scan timer. It is the main window
// (w_main_frame) from its construction to its destruction.
class w_main_frame : public QMainWindow, public pb::main_frame {
  public:
    explicit w_main_frame(QWidget* parent = nullptr);
    ~w_main_frame() override;
    w_main_frame(const w_main_frame&) = delete;
    w_main_frame& operator=(const w_main_frame&) = delete;

    pb::long_t tv_finditem(pb::nlong group_no, pb::nlong tap_no) override;
    pb::long_t tv_insertitem(pb::long_t parent, const tabulon::tap_data& tap) override;
    void tv_settapdata(pb::long_t handle, const tabulon::tap_data& tap) override;
    void tv_gettapdata(pb::long_t handle, tabulon::tap_data& tap) override;
    pb::long_t tv_deletetap(pb::long_t handle, bool childonly) override;
    void tv_expanditem(pb::long_t handle) override;
    void tv_selectitem(pb::long_t handle) override;
    pb::long_t tv_getkyvtap(pb::long_t handle, pb::array<pb::long_t>& handles) override;
    pb::long_t tv_getchildrentapitems(pb::long_t handle, pb::array<pb::long_t>& handles,
                                      bool all) override;

    pb::long_t x_units() const override;
    pb::long_t y_units() const override;
    pb::long_t width_units() const override;
    pb::long_t height_units() const override;

    void timerstart() override;

    // The handle of the root's node, which the functions also take as 0 in place of a parent.
    pb::long_t root_item() const { return root_; }

    // The records whose status a window changed through tv_settapdata, in order.
    std::vector<tabulon::tap_data> switched;
    // Sends the command of each switched input through cmd_transmit and forgets them: those
    // switched OFF or ATT first, then those switched ON, so that a selector's OFF, which clears
    // its whole group, never undoes the ON of the same change.
    void send_switch_commands();

    QTreeWidget* tv_treeview;
    // Runs at scanning_period while scanning; no scan work is attached to it yet.
    QTimer scan_timer;

    QMenu* m_file;
    QMenu* m_input;
    QMenu* m_lines;
    QMenu* m_settings;
    QMenu* m_help;
    QAction* m_open_nrvx;
    QAction* m_close_nrvx;
    QAction* m_open_kyv;
    QAction* m_close_kyv;
    QAction* m_fsk_mode;
    QAction* m_serialport_mode;
    // Disabled while the root is selected.
    std::vector<QAction*> m_not_on_root;

  private:
    struct node {
        QTreeWidgetItem* item;
        tabulon::tap_data tap;
    };
    using key = std::pair<pb::long_t, pb::long_t>;

    void create_menus();
    void create_input_menu();
    void update_line_items();
    void update_input_items();
    void build_tree();

    node* find(pb::long_t handle);
    // A parent position: 0 names the root.
    node* find_parent(pb::long_t handle);
    pb::long_t handle_of(const QTreeWidgetItem* item) const;
    pb::long_t add_node(QTreeWidgetItem* parent_item, const tabulon::tap_data& tap);
    void store(pb::long_t handle, node& n, const tabulon::tap_data& tap);
    void index(pb::long_t handle, const tabulon::tap_data& tap);
    void unindex(pb::long_t handle, const tabulon::tap_data& tap);
    void show_record(node& n);
    // Removes a node with every node under it; the selection moves to its parent first.
    void remove_node(pb::long_t handle);
    void forget(QTreeWidgetItem* item);
    pb::long_t delete_input(pb::long_t handle);
    pb::long_t delete_rows_below(const tabulon::tap_data& parent, std::set<key>& seen);
    void collect_children(const QTreeWidgetItem* item, bool all,
                          std::vector<pb::long_t>& out) const;
    void selection_moved(QTreeWidgetItem* current);

    std::unordered_map<pb::long_t, node> nodes_;
    std::map<key, std::set<pb::long_t>> by_key_;
    std::map<pb::long_t, std::set<pb::long_t>> by_group_;
    pb::long_t next_handle_ = 1;
    pb::long_t root_ = 0;
};

} // namespace tapmanager
