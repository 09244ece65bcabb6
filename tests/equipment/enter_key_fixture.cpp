/*
 * Builds the enter-key tests' surroundings and windows. SetUp stops scanning and debug, and starts
 * a simulated selector. It points VAXEL9_COM1 at the simulator's slave path and keeps any earlier
 * value, so that TearDown can restore it or unset it. make replaces the shown window, and for
 * addnode and deletenode it first makes input (g, t) the application's current one. It records the
 * text of every button clicked into pressed.
 */
#include "enter_key_fixture.h"

#include "configuration/w_comport.h"
#include "configuration/w_externalsync.h"
#include "configuration/w_period.h"
#include "equipment/w_addnode.h"
#include "equipment/w_config_kyv.h"
#include "equipment/w_deletenode.h"
#include "platform/globals.h"
#include "platform/profile.h"
#include "tabulon/globals.h"
#include "tools/devicesim/device_simulator.h"

#include <cstdlib>

using tabulon::tap_data;

enter_key_test::enter_key_test() = default;
enter_key_test::~enter_key_test() = default;

void enter_key_test::SetUp() {
    addnode_test::SetUp();
    scanning_period = 1.0;
    scanning_started = false;
    debug_active = false;
    devicesim::DeviceOptions options;
    options.role = devicesim::DeviceRole::Selector;
    selector = std::make_unique<devicesim::DeviceSimulator>(options);
    selector->start();
    // Kept only when set, so that TearDown unsets a variable the test introduced instead of
    // leaving it empty.
    if (const char* port = std::getenv("VAXEL9_COM1")) saved_port_ = port;
    setenv("VAXEL9_COM1", selector->slavePath().c_str(), 1);
    ASSERT_EQ(pb::SetProfileString(inifile, "ZUN KO", "COM_PORT", "COM1"), 1);
}

void enter_key_test::TearDown() {
    // The window goes first, before the selector it may be talking to and before addnode_test
    // tears down the network.
    shown.reset();
    selector.reset();
    if (saved_port_)
        setenv("VAXEL9_COM1", saved_port_->c_str(), 1);
    else
        unsetenv("VAXEL9_COM1");
    addnode_test::TearDown();
}

pb::window& enter_key_test::make(window_kind kind, long g, long t) {
    switch (kind) {
    case window_kind::comport:
        shown = std::make_unique<w_comport>();
        break;
    case window_kind::period:
        shown = std::make_unique<w_period>();
        break;
    case window_kind::externalsync:
        shown = std::make_unique<w_externalsync>();
        break;
    case window_kind::addnode:
        shown = std::make_unique<w_addnode>();
        break;
    case window_kind::config_kyv:
        shown = std::make_unique<w_config_kyv>();
        break;
    case window_kind::deletenode:
        shown = std::make_unique<w_deletenode>();
        break;
    }
    // These two windows work on the application's current tap and tree item, so both are set here
    // as a selection in the tree would set them.
    if (kind == window_kind::addnode || kind == window_kind::deletenode) {
        tap_data selected = read(g, t);
        selected.tree_item = tree.handle_of(g, t);
        applicationcurrenttap = selected;
        applicationcurrentitem = selected.tree_item;
    }
    // Each connection has the window as its context, so the recording ends with the window and
    // pressed holds clicks of this window only.
    pressed.clear();
    for (auto* button : shown->findChildren<QPushButton*>())
        QObject::connect(button, &QPushButton::clicked, shown.get(),
                         [this, button] { pressed.push_back(button->text().toStdString()); });
    return *shown;
}
