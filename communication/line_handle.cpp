/*
 * open and close run the subclass's settings, open_port and close_port hooks and keep the result
 * in comm_id, which is positive only while the line is open and -1 after a successful close. Every
 * refusal or failure is shown through message under the line's title.
 */
#include "communication/line_handle.h"

#include "platform/messagebox.h"

#include <utility>

line_handle::line_handle(std::string title, pb::long_t first_erreur, std::string cannot_open,
                         std::string (*cannot_close)(pb::long_t erreur))
    : erreur(first_erreur), messagetitle(std::move(title)), cannot_open_(std::move(cannot_open)),
      cannot_close_(cannot_close) {}

bool line_handle::open() {
    if (comm_id > 0) {
        message("Port already Opened");
        return false;
    }
    // No settings means the subclass has already said why, so no further message is shown.
    const std::optional<serial_settings> s = settings();
    if (!s) return false;
    comm_id = open_port(*s);
    if (comm_id <= 0) {
        message(cannot_open_);
        return false;
    }
    // The port name is recorded only after the library returns a positive handle.
    held_port_ = s->port;
    return true;
}

bool line_handle::close() {
    if (comm_id <= 0) {
        message("Port not opened");
        return false;
    }
    // The library's answer is kept in erreur; only a positive answer counts as closed. Otherwise
    // comm_id is left as it was, so the line still reads as open.
    erreur = close_port(comm_id);
    if (erreur > 0) {
        comm_id = -1;
        held_port_.clear();
        return true;
    }
    message(cannot_close_(erreur));
    return false;
}

bool line_handle::is_opened() const {
    return comm_id > 0;
}

void line_handle::message(const std::string& text) const {
    pb::MessageBox(messagetitle, text);
}
