#pragma once

#include "app/tree_index.h"
#include "main_window_interface/main_frame.h"
#include "tabulon/tap_data.h"

#include <QMainWindow>
#include <QTimer>

#include <vector>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace tapmanager {

// The main program's frame window: the tree of inputs read from gestion_base under the root,
// with the inputs that the root does not reach under a node of their own while
// showunconnectedinput is true; the menus that open the libraries' windows, and the scan timer.
// It is the main window (w_main_frame) from its construction to its destruction. The program
// starts with it: it switches the database's messages on and shows the unconnected inputs.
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
    // The node under which the inputs that the root does not reach stand; it is no input and
    // has no handle. Null while there are none.
    QTreeWidgetItem* unconnected_item() const { return apart_item_; }
    // Shows or hides that node as showunconnectedinput says.
    void show_unconnected();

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
    QMenu* m_input = nullptr;
    QMenu* m_lines;
    QMenu* m_settings;
    QMenu* m_help;
    QAction* m_open_nrvx;
    QAction* m_close_nrvx;
    QAction* m_open_kyv;
    QAction* m_close_kyv;
    QAction* m_fsk_mode;
    QAction* m_serialport_mode;
    QAction* m_messages;    // the database's message switch
    QAction* m_unconnected; // showunconnectedinput
    // Disabled while the root is selected.
    std::vector<QAction*> m_not_on_root;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // What the menus are made of and when their items are enabled: w_main_frame_menus.cpp.
    void create_menus();
    void create_input_menu();
    void update_line_items();
    void update_input_items();
    void update_setting_items();

    void build_tree();
    void fill_apart();
    // Deletes an item with its items under it, however deep, without the recursion of Qt's own.
    static void delete_item(QTreeWidgetItem* item);

    // A parent position: 0 names the root.
    pb::long_t parent_position(pb::long_t handle) const { return handle == 0 ? root_ : handle; }
    pb::long_t handle_of(const QTreeWidgetItem* item) const;
    tabulon::tap_data record(pb::long_t handle) const;

    // Items exist only for the children of expanded nodes (and for the root): a node's item
    // is made when its parent's children are first needed.
    QTreeWidgetItem* item_of(pb::long_t handle) const;
    bool filled(pb::long_t handle) const;
    QTreeWidgetItem* make_item(pb::long_t handle, int depth);
    static int depth_of(const QTreeWidgetItem* item);
    QTreeWidgetItem* shown_item(pb::long_t handle);
    void fill(pb::long_t handle);
    void show_record(QTreeWidgetItem* item, const tabulon::tap_data& tap);
    // The name column gives the deepest item made as much room as a top input has in the view:
    // deeper items are read through the horizontal scroll bar.
    void fit_name_column();
    // Scrolls the view sideways to the selected input's name where it is out of sight.
    void show_current_name();
    void show_expander(pb::long_t handle);

    // Removes a node that has no node under it; the selection moves to its parent first.
    void remove_node(pb::long_t handle);
    pb::long_t delete_input(pb::long_t handle);
    void selection_moved(QTreeWidgetItem* current);

    tree_index tree_;
    std::vector<QTreeWidgetItem*> items_; // by handle
    std::vector<bool> filled_;            // by handle: its children's items are made
    pb::long_t root_ = 0;
    // The tops of the inputs apart, in order, and the item under which they show.
    std::vector<pb::long_t> apart_;
    QTreeWidgetItem* apart_item_ = nullptr;
    bool apart_filled_ = false;
    int deepest_made_ = 0; // levels of indentation
    bool name_pending_ = false;
};

} // namespace tapmanager
