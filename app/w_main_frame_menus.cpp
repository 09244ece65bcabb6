/*
 * Builds the main window's menu bar and keeps its items in step with the program's state. Every
 * click goes through add_item, so an object-model error ends that click and is reported. The
 * Lines, Settings and Input items are set from shared globals and from the tree's current item.
 * This happens on creation and, for Lines and Settings, again each time that menu opens.
 * create_input_menu reads tv_treeview's current item at its end, so the tree view must exist
 * before it runs.
 */
#include "app/w_main_frame.h"

#include "about/w_about.h"
#include "app/equipment_menu.h"
#include "communication/globals.h"
#include "configuration/w_comport.h"
#include "configuration/w_externalsync.h"
#include "configuration/w_period.h"
#include "platform/globals.h"
#include "platform/runtime_error.h"
#include "tabulon/globals.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

#include <cmath>
#include <utility>

namespace tapmanager {

using pb::long_t;

namespace {

// Builds the window on the stack as a child of `parent` and passes it to pb::Open; the window is
// destroyed when this returns.
template <class Window> void open_window(QWidget* parent) {
    Window w(parent);
    pb::Open(w);
}

// Port 1 picks the KYV line and any other number the NRV-7/9 line; the Settings items pass 1 and
// 2.
void open_comport(QWidget* parent, int port) {
    w_comport w(parent);
    pb::OpenWithParm(w, port);
    // An open line keeps the settings it opened with: it opens again with those just stored.
    line_handle* line = port == 1 ? static_cast<line_handle*>(kyvport) : nrvxport;
    // Reopens only when the dialog's returned number truncates to more than zero (1.7 gives 1, 0.9
    // gives 0) and the line exists, is open and closes; a failed close leaves the line as it is.
    if (std::trunc(message.DoubleParm) > 0 && line && line->is_opened() && line->close())
        line->open();
}

// A menu item's click is an event: an object-model error stops it and is reported.
template <class Event> QAction* add_item(QMenu* menu, const char* text, Event event) {
    // The event is copied into the slot, and the action is returned so that callers can keep it to
    // enable or check it later.
    return menu->addAction(QString::fromLatin1(text),
                           [event] { pb::run_event("clicked", [&] { event(); }); });
}

} // namespace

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
    // The toggle writes the global flag directly; update_line_items sets the check back from that
    // flag, so a change made elsewhere shows the next time the menu opens.
    m_fsk_mode = m_lines->addAction(QStringLiteral("FSK Mode"));
    m_fsk_mode->setCheckable(true);
    connect(m_fsk_mode, &QAction::toggled, this, [](bool on) { fsk_mode_active = on; });
    m_serialport_mode = m_lines->addAction(QStringLiteral("Serial Port Mode"));
    m_serialport_mode->setCheckable(true);
    connect(m_serialport_mode, &QAction::toggled, this,
            [](bool on) { serialport_mode_active = on; });
    // The lines can be opened or closed elsewhere, so their items are recomputed just before the
    // menu shows, and once now so they are right before the first opening.
    connect(m_lines, &QMenu::aboutToShow, this, [this] { update_line_items(); });
    update_line_items();

    m_settings = menuBar()->addMenu(QStringLiteral("&Settings"));
    add_item(m_settings, "KYV Serial Port...", [this] { open_comport(this, 1); });
    add_item(m_settings, "NRV-7/9 Serial Port...", [this] { open_comport(this, 2); });
    add_item(m_settings, "Scan Period...", [this] { open_window<w_period>(this); });
    add_item(m_settings, "Trigger...", [this] { open_window<w_externalsync>(this); });
    m_settings->addSeparator();
    // A click checks or unchecks an item by itself; what it shows is the switch.
    m_messages = add_item(m_settings, "Show Database Errors", [this] {
        // The database's own flag is switched, then the check is set from its reported status
        // rather than from the click.
        pb::deref(gestion_base, "gestion_base").messageactivetoggle();
        update_setting_items();
    });
    m_messages->setCheckable(true);
    m_unconnected = add_item(m_settings, "Show Unconnected Inputs", [this] {
        showunconnectedinput = !showunconnectedinput;
        show_unconnected();
        update_setting_items();
    });
    m_unconnected->setCheckable(true);
    connect(m_settings, &QMenu::aboutToShow, this, [this] { update_setting_items(); });
    update_setting_items();

    m_help = menuBar()->addMenu(QStringLiteral("&Help"));
    add_item(m_help, "&About...", [this] { open_window<w_about>(this); });
}

void w_main_frame::create_input_menu() {
    struct kind {
        const char* text;
        long_t list;
    };
    // The kind's list number times 100, plus the submenu's mode, is the code open_addnode
    // receives: Install Input with Quivera Module gives 3 * 100 + 2 = 302, and Add Input with Any
    // Equipment gives 0 * 100 + 1 = 1.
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
    // A null text marks a separator. on_root says whether the item stays enabled while the root is
    // selected; only the items where it is false are collected into m_not_on_root.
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

// The node of the unconnected inputs is no input: nothing of the menu applies to it.
void w_main_frame::update_input_items() {
    auto* current = tv_treeview->currentItem();
    const bool on_root = handle_of(current) == root_;
    for (QAction* action : m_not_on_root)
        action->setEnabled(!on_root);
    // With nothing selected the Input menu stays enabled; it is disabled only while the
    // unconnected-inputs node is current.
    if (m_input) m_input->menuAction()->setEnabled(!current || current != apart_item_);
}

void w_main_frame::update_setting_items() {
    // Unchecked while no database object is set.
    m_messages->setChecked(gestion_base && gestion_base->messageactivestatus());
    m_unconnected->setChecked(showunconnectedinput);
}

void w_main_frame::update_line_items() {
    // An open item is enabled only for an existing closed line, and a close item only for an open
    // one; both stay disabled while the line object is null.
    m_open_nrvx->setEnabled(nrvxport && !nrvxport->is_opened());
    m_close_nrvx->setEnabled(nrvxport && nrvxport->is_opened());
    m_open_kyv->setEnabled(kyvport && !kyvport->is_opened());
    m_close_kyv->setEnabled(kyvport && kyvport->is_opened());
    m_fsk_mode->setChecked(fsk_mode_active);
    m_serialport_mode->setChecked(serialport_mode_active);
}

} // namespace tapmanager
