/*
 * Keeps the parts of key_table behind its templates. A key's further ids live in rests_, numbered
 * from 1 so that 0 means none; released lists go on free_rests_ for reuse. grow rebuilds the
 * probes from each entry's stored full hash.
 */
#include "platform/key_table.h"

namespace pb {

void key_table::clear() {
    probes_.clear();
    details_.clear();
    rests_.clear();
    free_rests_.clear();
    used_ = 0;
}

void key_table::release_rest(std::uint32_t& r) {
    rests_[r - 1] = {};
    free_rests_.push_back(r);
    r = 0;
}

// Keeps the lowest id in front and the rest ascending, each once: with front 7 and rest {9},
// adding 4 gives front 4 and rest {4's old front 7, 9}.
void key_table::add_to(std::size_t at, id i) {
    auto& p = probes_[at];
    auto& r = details_[at].rest;
    if (i == p.front) return;
    if (!r) {
        if (free_rests_.empty()) {
            rests_.emplace_back();
            r = static_cast<std::uint32_t>(rests_.size());
        } else {
            r = free_rests_.back();
            free_rests_.pop_back();
        }
    }
    auto& more = rests_[r - 1];
    if (i < p.front) {
        more.insert(more.begin(), p.front);
        p.front = i;
    } else if (more.empty() || more.back() < i) {
        // Rows mostly arrive in id order, so most additions go to the end.
        more.push_back(i);
    } else {
        auto it = std::lower_bound(more.begin(), more.end(), i);
        if (*it != i) more.insert(it, i);
    }
}

// Emptied keys are dropped; the size is the least power of two from 16 keeping live keys at most
// half: 40 live gives 128.
void key_table::grow() {
    std::size_t live = 0;
    for (const auto& p : probes_)
        live += p.front < emptied;
    std::size_t size = 16;
    while ((live + 1) * 2 > size)
        size *= 2;
    std::vector<probe, large_allocator<probe>> old_probes(size);
    std::vector<detail, large_allocator<detail>> old_details(size);
    old_probes.swap(probes_);
    old_details.swap(details_);
    used_ = 0;
    for (std::size_t k = 0; k < old_probes.size(); ++k) {
        if (old_probes[k].front >= emptied) continue;
        std::size_t at = old_details[k].hash & mask();
        while (probes_[at].front != unused)
            at = (at + 1) & mask();
        probes_[at] = old_probes[k];
        details_[at] = old_details[k];
        ++used_;
    }
}

} // namespace pb
