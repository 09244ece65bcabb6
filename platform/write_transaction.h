#pragma once

#include "platform/datastore.h"
#include "platform/transaction.h"

#include <functional>
#include <optional>
#include <vector>

namespace pb {

// One write of a row set: its pending changes are sent and committed, or else rolled back, and
// the row set then shows again what the table holds. Whatever way the writer leaves, no
// transaction stays open and no change stays pending for a later write to carry along.
class write_transaction {
  public:
    enum class outcome {
        committed, // the table holds the change
        failed,    // the database reported an error and the table does not hold the change, or
                   // it cannot be reached to tell; the transaction's state holds the error
        refused,   // the database refused without an error (the row no longer holds what was
                   // read); the state is the ROLLBACK's
        vetoed,    // the check before the COMMIT found a rule broken: rolled back, no error
    };

    write_transaction(datastore& rows, transaction& t) : rows_(rows), t_(t) {}
    ~write_transaction();
    write_transaction(const write_transaction&) = delete;
    write_transaction& operator=(const write_transaction&) = delete;

    // `check` runs after the changes were sent and before the COMMIT, inside the same
    // transaction, so that what it reads cannot go stale before the change is stored; false
    // when a rule is broken, or, with the state set to an error, when it could not read.
    outcome commit(const std::function<bool()>& check = {});

  private:
    // Rolls back and puts the rows back; the state of the failure that led here is kept.
    void take_back(bool keep_state);
    // After an error: the connection brought back to a known state, and the rows to what the
    // table holds; committed when the table turns out to hold the change after all. Until
    // `commit_sent`, a server has stored nothing of a transaction whose connection broke.
    outcome settle(bool commit_sent);

    datastore& rows_;
    transaction& t_;
    bool ended_ = false;
};

// Whether the table holds a row of these key values, in key column order, as the open
// transaction sees it. On a server the row is also kept from being deleted or re-keyed by
// another session until the transaction ends. Nothing, with the state set, when the read fails.
std::optional<bool> holds_key(transaction& t, const dataobject& object,
                              const std::vector<cell>& key);

} // namespace pb
