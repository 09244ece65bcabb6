/*
 * Builds the trigger window with three trigger-mode buttons and a delay field; nothing entered is
 * read, and OK and Cancel both just close it.
 */
#include "configuration/w_externalsync.h"

#include "widgets/radiobutton.h"
#include "widgets/window_units.h"

using pb::placed;

namespace {

// A radio button with its label to the left, out of the Tab order.
QRadioButton* radio(QRadioButton* button) {
    // Click focus alone keeps the buttons out of Tab, in line with the tab order set in the
    // constructor, which lists only OK, the delay and Cancel.
    button->setFocusPolicy(Qt::ClickFocus);
    return button;
}

} // namespace

w_externalsync::w_externalsync(QWidget* parent)
    : pb::window({pb::window_type::response, true, true}, parent),
      sle_triggerdelay(placed<pb::singlelineedit>(737, 253, 247, 93, this, "0", false)),
      st_delay(placed<QLabel>(74, 253, 618, 77, "Delay after trig (msec.)", this)),
      rb_fallingedge(radio(placed<pb::radiobutton>(1386, 65, 412, 77, this, "Falling Edge", true))),
      rb_raisingedge(radio(placed<pb::radiobutton>(860, 65, 435, 77, this, "Raising Edge", true))),
      rb_none(radio(placed<pb::radiobutton>(522, 65, 247, 77, this, "None", true))),
      st_triggermode(placed<QLabel>(69, 69, 357, 77, "Trigger mode", this)),
      cb_cancel(placed<QPushButton>(1939, 233, 247, 109, "Cancel", this)),
      cb_ok(placed<QPushButton>(1939, 65, 247, 109, "OK", this)) {
    setWindowTitle(QStringLiteral("Trigger configuration"));
    pb::place(*this, 1075, 485, 2268, 513);
    // None starts checked; no stored mode is read to replace it.
    rb_none->setChecked(true);
    set_default_button(cb_ok);
    pb::tab_order({cb_ok, sle_triggerdelay, cb_cancel});

    connect(cb_ok, &QPushButton::clicked, this, &w_externalsync::cb_ok_clicked);
    connect(cb_cancel, &QPushButton::clicked, this, &w_externalsync::cb_cancel_clicked);
}

void w_externalsync::cb_ok_clicked() {
    // Nothing entered is kept.
    Close();
}

void w_externalsync::cb_cancel_clicked() {
    Close();
}
