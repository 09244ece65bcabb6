#pragma once

#include "platform/datastore.h"

#include <cstddef>
#include <vector>

namespace tapmanager {

// Where each stored input stands in the tree that the main window and the printed tree show.
// Each input stands once, under the first parent that reaches it. Inputs that the root does not
// reach (their parent has no row, or the parents form a cycle) stand apart, in a forest of their
// own, so that nothing stored is hidden: its tops are the inputs whose parent is missing, then,
// in row order, one input of each cycle that is still left.
struct network_layout {
    struct place {
        pb::long_t row;
        // Index of the parent's place in the same list; `top` for a child of the root (in
        // `connected`) or a top of the forest (in `apart`).
        long parent;
    };
    static constexpr long top = -1;

    // Breadth first from the root, each parent's children in row order.
    std::vector<place> connected;
    // Breadth first from each top in turn.
    std::vector<place> apart;
};

// How many levels of inputs show nested under the root; deeper ones show at that level, each
// with its depth: a chain of 100,000 would otherwise be as many levels deep.
inline constexpr std::size_t deepest_nesting = 32;

// Reads only the key columns of the rows; a row with the root's key is the root, not an input.
network_layout lay_out_network(const pb::datastore& rows);

} // namespace tapmanager
