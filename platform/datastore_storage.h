#pragma once

#include "platform/datastore.h"
#include "platform/stored_cell.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pb {

// The parts of a row set that its reading, writing and bookkeeping all touch.
struct datastore::cell_vector : std::vector<stored_cell> {};

struct datastore::slot {
    std::unique_ptr<std::vector<stored_cell>> original; // as read, once a change is pending
    std::uint64_t changed_columns = 0;
    bool alive = true;
    bool is_new = false;
    bool pending_delete = false;
    std::optional<std::size_t> copy_of; // the id of the row that a new row is copied from

    bool pending() const { return is_new || pending_delete || changed_columns != 0; }
};

} // namespace pb
