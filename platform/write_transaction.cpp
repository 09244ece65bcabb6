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

write_transaction::outcome write_transaction::commit() {
    if (rows_.update(false) > 0) {
        t_.commit();
        if (t_.SQLCode >= 0) {
            ended_ = true;
            rows_.resetupdate();
            return outcome::committed;
        }
        take_back(true);
        return outcome::failed;
    }
    if (t_.SQLCode < 0) {
        take_back(true);
        return outcome::failed;
    }
    take_back(false);
    return t_.SQLCode < 0 ? outcome::failed : outcome::refused;
}

} // namespace pb
