#include "platform/row_numbering.h"

namespace pb {

void row_numbering::push(int alive) {
    tree_.push_back(0);
    std::size_t i = tree_.size() - 1;
    tree_[i] = alive + prefix(i - 1) - prefix(i - (i & (~i + 1)));
    total_ += alive;
}

void row_numbering::add(std::size_t id, int delta) {
    for (std::size_t i = id + 1; i < tree_.size(); i += i & (~i + 1))
        tree_[i] += delta;
    total_ += delta;
}

void row_numbering::clear() {
    tree_.assign(1, 0);
    total_ = 0;
}

} // namespace pb
