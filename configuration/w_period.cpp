/*
 * Edits the scan period in milliseconds: open_event derives it from scanning_period in seconds,
 * the edit keeps period in step, and OK checks the range, updates scanning_period, restarts a
 * running scan and stores the value under SequenceView.
 */
#include "configuration/w_period.h"

#include "main_window_interface/main_frame.h"
#include "platform/conversions.h"
#include "platform/globals.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "platform/runtime_error.h"
#include "widgets/window_units.h"

using pb::placed;

w_period::w_period(QWidget* parent)
    : pb::window({pb::window_type::response, true, true}, parent),
      sle_period(placed<pb::singlelineedit>(695, 69, 302, 101, this, "", false)),
      st_period(placed<QLabel>(74, 65, 549, 77, "Scan period (msec.)", this)),
      cb_cancel(placed<QPushButton>(723, 209, 247, 109, "Cancel", this)),
      cb_ok(placed<QPushButton>(266, 209, 247, 109, "OK", this)) {
    setWindowTitle(QStringLiteral("Active node period"));
    pb::place(*this, 1075, 485, 1139, 489);
    set_default_button(cb_ok);
    pb::tab_order({sle_period, cb_ok, cb_cancel});

    sle_period->modified = [this] { sle_period_modified(); };
    connect(cb_ok, &QPushButton::clicked, this,
            [this] { pb::run_event("clicked", [this] { cb_ok_clicked(); }); });
    connect(cb_cancel, &QPushButton::clicked, this, &w_period::cb_cancel_clicked);
}

void w_period::open_event() {
    // Single precision, as the period was stored: a period set here comes back unchanged.
    const float milliseconds = static_cast<float>(scanning_period) * 1000.0f;
    // The range test comes before the cast, since converting a float beyond a long is undefined; a
    // period that does not fit shows as 0. Example: 0.25 s gives 250.
    const bool fits = milliseconds >= -2147483648.0f && milliseconds < 2147483648.0f;
    period = fits ? static_cast<pb::long_t>(milliseconds) : 0;
    sle_period_displayupdate();
}

void w_period::sle_period_displayupdate() {
    sle_period->setText(QString::number(period));
}

void w_period::sle_period_modified() {
    period = pb::Integer(sle_period->Text());
}

void w_period::cb_ok_clicked() {
    if (period < 200 || period > 32000) {
        pb::MessageBox("PERIOD", "The scan period should be between 200 and 32000 msec.");
        return;
    }
    // Example: 250 stores 0.25f, which open_event turns back into 250.
    scanning_period = static_cast<float>(period) * 0.001f;
    // The restart takes the new period; a stopped scan stays stopped.
    if (scanning_started) pb::main_window().timerstart();
    // The new period runs from now on; the operator learns when it will not survive a restart.
    if (pb::SetProfileString(inifile, "SequenceView", "Scanning Period (msec)",
                             pb::String(period)) != 1)
        pb::MessageBox("PERIOD", "The scan period could not be stored in " + inifile);
    Close();
}

void w_period::cb_cancel_clicked() {
    Close();
}
