#include "platform/write_transaction.h"

namespace pb {

write_transaction::~write_transaction() {
    if (!ended_) take_back(true);
}

void write_transaction::take_back(bool keep_state) {
    ended_ = true;
    const auto failure = t_.saved_state();
    if (t_.connected()) t_.rollback();
    rows_.undo_pending();
    if (keep_state) t_.restore(failure);
}

write_transaction::outcome write_transaction::settle(bool commit_sent) {
    ended_ = true;
    const auto failure = t_.saved_state();
    // Rolled back where it was written, the change is not in the table, and reading that back
    // would only meet again a lock that made the write fail.
    if (t_.recover()) {
        rows_.undo_pending();
        t_.restore(failure);
        return outcome::failed;
    }
    // Otherwise what the driver reported cannot be taken as what the table holds: it may have
    // stored a statement on its own, or a COMMIT that failed to answer may have been carried out.
    const auto held = rows_.reread_pending();
    if (held == datastore::held::stored) {
        t_.set_success();
        return outcome::committed;
    }
    if (held == datastore::held::unknown && !t_.connected())
        t_.set_unreachable(failure, !commit_sent && !t_.embedded());
    else
        t_.restore(failure);
    return outcome::failed;
}

write_transaction::outcome write_transaction::commit() {
    database_wait wait;
    if (!t_.ready_to_write()) {
        take_back(true);
        return outcome::failed;
    }
    if (rows_.update(false) > 0) {
        t_.commit();
        if (t_.SQLCode >= 0) {
            ended_ = true;
            rows_.resetupdate();
            return outcome::committed;
        }
        return settle(true);
    }
    if (t_.SQLCode < 0) return settle(false);
    take_back(false);
    return t_.SQLCode < 0 ? outcome::failed : outcome::refused;
}

} // namespace pb
