#include "app/tree_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

namespace tapmanager {

using tabulon::tap_data;

namespace {

// Every field of a record but its handle, in the order they are packed; of several records at
// once, field by field.
template <class Visit, class... Tap> void each_field(Visit&& v, Tap&... t) {
    v(t.group_no...), v(t.tap_no...), v(t.tech_detail...), v(t.level...), v(t.weight...);
    v(t.last_update...), v(t.client_alias...), v(t.local_alias...), v(t.control...);
    v(t.address...), v(t.status...), v(t.parent_group_no...), v(t.parent_tap_no...);
    v(t.equipment_type...), v(t.couleur...), v(t.base_status...), v(t.user_field1...);
    v(t.user_field2...), v(t.user_field3...);
}
using field_set = std::uint32_t; // a bit for each field, in the order above
constexpr field_set all_fields = (field_set{1} << 19) - 1;
// What differs from input to input: its key, its parent's key and its two names. The rest (type,
// states, date, the other texts) most inputs share with many others, so a record names it as a
// shape that many records have.
constexpr field_set own_fields = 1u << 0 | 1u << 1 | 1u << 6 | 1u << 7 | 1u << 11 | 1u << 12;
constexpr field_set shape_fields = all_fields & ~own_fields;
constexpr std::size_t shape_limit = 4096; // shapes beyond it are packed into their records

constexpr std::size_t presence_bytes(field_set fields) {
    std::size_t n = 0;
    for (; fields; fields &= fields - 1)
        ++n;
    return (n + 7) / 8;
}

void put_varint(std::string& out, std::uint64_t v) {
    for (;; v >>= 7) {
        out.push_back(static_cast<char>((v & 0x7f) | (v > 0x7f ? 0x80 : 0)));
        if (v <= 0x7f) break;
    }
}

std::uint64_t get_varint(const char*& at) {
    std::uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        const auto b = static_cast<unsigned char>(*at++);
        v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
        if (!(b & 0x80)) return v;
    }
}

// The fields of a set packed: a bit for each that is not null, then the value of each of those:
// a number zigzagged in 7-bit groups (most are small), a date as it lies, a text as a head in
// 7-bit groups, twice its length, followed by its bytes, or the head 1 for a text the same as the
// text packed before it (an input's two names are often one).
class packer {
  public:
    packer(std::string& out, field_set fields) : out_(out), fields_(fields), presence_(out.size()) {
        out.append(presence_bytes(fields), '\0');
    }
    void operator()(const pb::nlong& n) {
        if (!present(n.has_value())) return;
        const auto v = static_cast<std::uint32_t>(*n);
        put_varint(out_, (v << 1) ^ (*n < 0 ? 0xFFFFFFFFu : 0u));
    }
    void operator()(const pb::ndate& d) {
        static_assert(std::is_trivially_copyable_v<pb::date>);
        if (present(d.has_value())) out_.append(reinterpret_cast<const char*>(&*d), sizeof(*d));
    }
    void operator()(const pb::nstring& s) {
        if (!present(s.has_value())) return;
        if (last_ && *last_ == *s) return put_varint(out_, 1);
        last_ = &*s;
        put_varint(out_, std::uint64_t{s->size()} * 2);
        out_ += *s;
    }

  private:
    bool present(bool there) {
        const field_set bit = field_set{1} << field_++;
        if (!(fields_ & bit)) return false;
        if (there) {
            char& bits = out_[presence_ + seen_ / 8];
            bits = static_cast<char>(bits | 1 << seen_ % 8);
        }
        ++seen_;
        return there;
    }
    std::string& out_;
    field_set fields_;
    std::size_t presence_;
    std::size_t field_ = 0, seen_ = 0;
    const std::string* last_ = nullptr;
};

// The fields of a set read back; the others are copied from the record beside them. Texts are
// written into the strings already there, so that a record read again and again into the same
// place costs no allocation.
class unpacker {
  public:
    unpacker(const char* at, field_set fields)
        : at_(at + presence_bytes(fields)), presence_(at), fields_(fields) {}
    void operator()(pb::nlong& n, const pb::nlong& other) {
        if (!packed()) return void(n = other);
        if (!present()) return n.reset();
        const auto v = static_cast<std::uint32_t>(get_varint(at_));
        n = static_cast<pb::long_t>((v >> 1) ^ (0u - (v & 1)));
    }
    void operator()(pb::ndate& d, const pb::ndate& other) {
        if (!packed()) return void(d = other);
        if (!present()) return d.reset();
        pb::date value;
        std::memcpy(&value, at_, sizeof(value));
        at_ += sizeof(value);
        d = value;
    }
    void operator()(pb::nstring& s, const pb::nstring& other) {
        if (!packed()) return assign(s, other);
        if (!present()) return s.reset();
        const auto head = static_cast<std::size_t>(get_varint(at_));
        if (head == 1) return assign(s, *last_);
        last_ = &s;
        if (s)
            s->assign(at_, head / 2);
        else
            s.emplace(at_, head / 2);
        at_ += head / 2;
    }

  private:
    static void assign(pb::nstring& to, const pb::nstring& from) {
        if (!from)
            to.reset();
        else if (to)
            to->assign(*from);
        else
            to.emplace(*from);
    }
    bool packed() { return fields_ & field_set{1} << field_++; }
    bool present() {
        const bool there = presence_[seen_ / 8] & (1 << seen_ % 8);
        ++seen_;
        return there;
    }
    const char* at_;
    const char* presence_;
    field_set fields_;
    std::size_t field_ = 0, seen_ = 0;
    const pb::nstring* last_ = nullptr;
};

} // namespace

tree_index::tree_index() : nodes_(1), prev_(1), keys_(1), flags_(1), slots_(1) {}
tree_index::~tree_index() = default;

void tree_index::reserve(std::size_t nodes) {
    nodes_.reserve(nodes + 1);
    prev_.reserve(nodes + 1);
    keys_.reserve(nodes + 1);
    flags_.reserve(nodes + 1);
    slots_.reserve(nodes + 1);
    by_key_.reserve(nodes);
}

pb::index_key tree_index::group_of(std::uint32_t h) const {
    return {keys_[h].group_no, 0};
}

const tree_index::node* tree_index::live_node(handle h) const {
    return contains(h) ? &nodes_[static_cast<std::size_t>(h)] : nullptr;
}

bool tree_index::contains(handle h) const {
    return h >= 1 && static_cast<std::size_t>(h) < flags_.size() &&
           (flags_[static_cast<std::size_t>(h)] & live);
}

tree_index::handle tree_index::add(handle parent, const tap_data& tap) {
    if (parent != 0 && !contains(parent)) return 0;
    const auto h = static_cast<handle>(nodes_.size());
    nodes_.emplace_back();
    prev_.push_back(0);
    keys_.emplace_back();
    flags_.push_back(live);
    slots_.emplace_back();
    store(h, tap);
    index(h);
    if (parent != 0) link(parent, h);
    return h;
}

void tree_index::link(handle parent, handle h) {
    node& p = nodes_[static_cast<std::size_t>(parent)];
    node& n = nodes_[static_cast<std::size_t>(h)];
    n.parent = parent;
    n.next = 0;
    prev_[static_cast<std::size_t>(h)] = p.last;
    if (p.last)
        nodes_[static_cast<std::size_t>(p.last)].next = h;
    else
        p.first = h;
    p.last = h;
}

void tree_index::unlink(handle h) {
    const auto id = static_cast<std::size_t>(h);
    node& n = nodes_[id];
    if (n.parent == 0) return;
    node& p = nodes_[static_cast<std::size_t>(n.parent)];
    const handle before = prev_[id];
    if (before)
        nodes_[static_cast<std::size_t>(before)].next = n.next;
    else
        p.first = n.next;
    if (n.next)
        prev_[static_cast<std::size_t>(n.next)] = before;
    else
        p.last = before;
    n.parent = n.next = 0;
    prev_[id] = 0;
}

void tree_index::remove(handle h) {
    if (!contains(h)) return;
    unlink(h);
    std::vector<handle> gone_nodes{h};
    below(h, true, gone_nodes);
    for (handle at : gone_nodes) {
        unindex(at);
        unspill(at);
        const auto id = static_cast<std::size_t>(at);
        nodes_[id] = node{};
        prev_[id] = 0;
        keys_[id] = key{};
        flags_[id] = 0;
    }
    compact_if_sparse();
}

tree_index::handle tree_index::parent(handle h) const {
    const node* n = live_node(h);
    return n ? n->parent : 0;
}

std::vector<tree_index::handle> tree_index::children(handle h) const {
    std::vector<handle> out;
    below(h, false, out);
    return out;
}

bool tree_index::has_children(handle h) const {
    const node* n = live_node(h);
    return n && n->first != 0;
}

// Pre-order along the links, up again through the parents: no stack.
void tree_index::below(handle h, bool all, std::vector<handle>& out) const {
    const node* top = live_node(h);
    if (!top) return;
    for (handle at = top->first; at;) {
        out.push_back(at);
        const node* n = &nodes_[static_cast<std::size_t>(at)];
        if (all && n->first) {
            at = n->first;
            continue;
        }
        while (at != h && !n->next) {
            at = n->parent;
            n = &nodes_[static_cast<std::size_t>(at)];
        }
        at = at == h ? 0 : n->next;
    }
}

void tree_index::record(handle h, tap_data& tap) const {
    if (!contains(h)) return;
    const auto id = static_cast<std::size_t>(h);
    const char* at = slots_[id].bytes;
    if (flags_[id] & spilled) {
        at = spilled_.data() + spilled_at(h);
        get_varint(at);
    }
    tap.tree_item = h;
    if (const auto number = get_varint(at)) {
        const tap_data& shape = shapes_[number - 1];
        tap.changed = shape.changed;
        tap.from_database = shape.from_database;
        each_field(unpacker(at, own_fields), tap, shape);
    } else {
        tap.changed = *at & 1;
        tap.from_database = *at & 2;
        ++at;
        static const tap_data unused; // every field is packed
        each_field(unpacker(at, all_fields), tap, unused);
    }
}

void tree_index::set_record(handle h, const tap_data& tap) {
    if (!contains(h)) return;
    const key before = keys_[static_cast<std::size_t>(h)];
    const bool same_key =
        pb::nlong(before.group_no) == tap.group_no && pb::nlong(before.tap_no) == tap.tap_no &&
        (flags_[static_cast<std::size_t>(h)] & (has_group | has_key)) == (has_group | has_key);
    if (!same_key) unindex(h);
    store(h, tap);
    if (!same_key) index(h);
}

std::uint32_t tree_index::spilled_at(handle h) const {
    std::uint32_t at;
    std::memcpy(&at, slots_[static_cast<std::size_t>(h)].bytes, sizeof(at));
    return at;
}

std::size_t tree_index::spilled_size(std::uint32_t at) const {
    const char* start = spilled_.data() + at;
    const char* from = start;
    const auto body = get_varint(from);
    return static_cast<std::size_t>(from - start) + body;
}

// The node's spilled record, if any, becomes a gap.
void tree_index::unspill(handle h) {
    auto& flags = flags_[static_cast<std::size_t>(h)];
    if (!(flags & spilled)) return;
    dead_bytes_ += spilled_size(spilled_at(h));
    flags = static_cast<std::uint8_t>(flags & ~spilled);
}

// A long record that fits where the last one lay takes its place; one that does not goes at the
// end.
void tree_index::store(handle h, const tap_data& tap) {
    const auto id = static_cast<std::size_t>(h);
    key& k = keys_[id];
    k.group_no = tap.group_no.value_or(0);
    k.tap_no = tap.tap_no.value_or(0);
    auto& flags = flags_[id];
    flags = static_cast<std::uint8_t>((flags & (live | spilled)) | (tap.group_no ? has_group : 0) |
                                      (tap.group_no && tap.tap_no ? has_key : 0));

    packed_.clear();
    const char flags_byte = static_cast<char>((tap.changed ? 1 : 0) | (tap.from_database ? 2 : 0));
    shape_key_.assign(1, flags_byte);
    each_field(packer(shape_key_, shape_fields), tap);
    auto shape = shape_numbers_.find(shape_key_);
    if (shape == shape_numbers_.end() && shapes_.size() < shape_limit) {
        shapes_.push_back(tap);
        shape =
            shape_numbers_.emplace(shape_key_, static_cast<std::uint32_t>(shapes_.size())).first;
    }
    if (shape != shape_numbers_.end()) {
        put_varint(packed_, shape->second);
        each_field(packer(packed_, own_fields), tap);
    } else {
        put_varint(packed_, 0);
        packed_.push_back(flags_byte);
        each_field(packer(packed_, all_fields), tap);
    }
    slot& l = slots_[id];
    if (packed_.size() <= sizeof(l.bytes)) {
        unspill(h);
        std::memcpy(l.bytes, packed_.data(), packed_.size());
        return compact_if_sparse();
    }
    std::string length;
    put_varint(length, packed_.size());
    const std::size_t size = length.size() + packed_.size();
    if (flags & spilled) {
        const std::uint32_t at = spilled_at(h);
        const std::size_t old = spilled_size(at);
        if (size <= old) {
            std::memcpy(spilled_.data() + at, length.data(), length.size());
            std::memcpy(spilled_.data() + at + length.size(), packed_.data(), packed_.size());
            dead_bytes_ += old - size;
            return compact_if_sparse();
        }
        unspill(h);
    }
    if (spilled_.size() + size > 0xFFFFFFFFu) compact();
    const auto at = static_cast<std::uint32_t>(spilled_.size());
    spilled_.insert(spilled_.end(), length.begin(), length.end());
    spilled_.insert(spilled_.end(), packed_.begin(), packed_.end());
    std::memcpy(l.bytes, &at, sizeof(at));
    flags = static_cast<std::uint8_t>(flags | spilled);
    compact_if_sparse();
}

// A compaction walks every handle ever given: it waits until the gaps are as large as the
// records kept and as the nodes, so that its cost stays a fraction of what was removed.
void tree_index::compact_if_sparse() {
    if (dead_bytes_ > spilled_.size() / 2 && dead_bytes_ > nodes_.size() * sizeof(node)) compact();
}

// The spilled records of the nodes still there, in handle order, without the gaps that replaced
// and removed ones left.
void tree_index::compact() {
    std::vector<char, pb::large_allocator<char>> kept;
    kept.reserve(spilled_.size() - dead_bytes_);
    for (std::size_t h = 1; h < nodes_.size(); ++h) {
        if (!(flags_[h] & spilled)) continue;
        const std::uint32_t from = spilled_at(static_cast<handle>(h));
        const std::size_t size = spilled_size(from);
        const auto at = static_cast<std::uint32_t>(kept.size());
        kept.insert(kept.end(), spilled_.data() + from, spilled_.data() + from + size);
        std::memcpy(slots_[h].bytes, &at, sizeof(at));
    }
    spilled_.swap(kept);
    dead_bytes_ = 0;
}

void tree_index::index(handle h) {
    const auto id = static_cast<std::size_t>(h);
    const std::uint8_t indexed = flags_[id];
    if (indexed & has_group)
        by_group_.add(group_of(static_cast<std::uint32_t>(h)), id,
                      [this](std::uint32_t i) { return group_of(i); });
    if (indexed & has_key) by_key_.add(keys_[id].group_no, keys_[id].tap_no, h);
}

void tree_index::unindex(handle h) {
    const auto id = static_cast<std::size_t>(h);
    const std::uint8_t indexed = flags_[id];
    if (indexed & has_group)
        by_group_.remove(group_of(static_cast<std::uint32_t>(h)), id,
                         [this](std::uint32_t i) { return group_of(i); });
    if (indexed & has_key) by_key_.remove(keys_[id].group_no, keys_[id].tap_no, h);
}

tree_index::handle tree_index::find(pb::long_t group_no, pb::long_t tap_no) const {
    return by_key_.find(group_no, tap_no);
}

tree_index::handle tree_index::first_of_group(pb::long_t group_no) const {
    const auto at = by_group_.find({group_no, 0}, [this](std::uint32_t i) { return group_of(i); });
    return at == pb::key_table::npos ? 0 : static_cast<handle>(by_group_.front(at));
}

std::vector<tree_index::handle> tree_index::group(pb::long_t group_no) const {
    const auto at = by_group_.find({group_no, 0}, [this](std::uint32_t i) { return group_of(i); });
    if (at == pb::key_table::npos) return {};
    const auto& rest = by_group_.rest(at);
    std::vector<handle> out;
    out.reserve(1 + rest.size());
    out.push_back(static_cast<handle>(by_group_.front(at)));
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

namespace {

std::uint64_t key_bits(pb::long_t group_no, pb::long_t tap_no) {
    return (std::uint64_t{static_cast<std::uint32_t>(group_no)} << 32) |
           static_cast<std::uint32_t>(tap_no);
}

constexpr std::size_t npos = static_cast<std::size_t>(-1);

} // namespace

void tree_index::first_by_key::reserve(std::size_t keys) {
    runs_.reserve(keys);
}

std::size_t tree_index::first_by_key::group_at(pb::long_t group_no) const {
    if (groups_.empty()) return npos;
    const std::size_t mask = groups_.size() - 1;
    for (std::size_t e = group_home(group_no);; e = (e + 1) & mask) {
        if (groups_[e].at == free_entry) return npos;
        if (groups_[e].group_no == group_no) return e;
    }
}

tree_index::handle tree_index::first_by_key::find(pb::long_t group_no, pb::long_t tap_no) const {
    const std::size_t e = group_at(group_no);
    if (e == npos) return 0;
    const group_entry& g = groups_[e];
    if (g.span == 0) return find_in_buckets(group_no, tap_no);
    const handle* place = run_place(g, tap_no);
    return place ? *place : 0;
}

std::size_t tree_index::first_by_key::free_place(pb::long_t group_no) const {
    const std::size_t mask = groups_.size() - 1;
    std::size_t e = group_home(group_no);
    while (groups_[e].at != free_entry)
        e = (e + 1) & mask;
    return e;
}

void tree_index::first_by_key::add(pb::long_t group_no, pb::long_t tap_no, handle h) {
    std::size_t e = group_at(group_no);
    if (e == npos) e = add_group(group_no, tap_no);
    if (groups_[e].span != 0 && !run_place(groups_[e], tap_no)) widen(e, tap_no);
    handle* first = nullptr;
    if (const group_entry& g = groups_[e]; g.span != 0) {
        first = run_place(g, tap_no);
        if (*first == 0) {
            *first = h;
            ++counts_[e];
            return;
        }
    } else {
        const auto [at, i] = locate(group_no, tap_no);
        if (i == width) {
            insert_in_buckets(group_no, tap_no, h);
            ++counts_[e];
            return;
        }
        first = &buckets_[at].first[i];
    }
    if (h == *first) return;
    auto& more = more_[key_bits(group_no, tap_no)];
    if (h < *first) std::swap(h, *first);
    auto it = std::lower_bound(more.begin(), more.end(), h);
    if (it == more.end() || *it != h) more.insert(it, h);
}

// A key that keeps no handle leaves its place, and a group without keys its entry.
void tree_index::first_by_key::remove(pb::long_t group_no, pb::long_t tap_no, handle h) {
    const std::size_t e = group_at(group_no);
    if (e == npos) return;
    const group_entry& g = groups_[e];
    handle* first = nullptr;
    std::pair<std::size_t, std::size_t> place{0, width};
    if (g.span != 0) {
        first = run_place(g, tap_no);
        if (!first || *first == 0) return;
    } else {
        place = locate(group_no, tap_no);
        if (place.second == width) return;
        first = &buckets_[place.first].first[place.second];
    }
    auto more = more_.find(key_bits(group_no, tap_no));
    if (h != *first) {
        if (more == more_.end()) return;
        auto it = std::lower_bound(more->second.begin(), more->second.end(), h);
        if (it != more->second.end() && *it == h) more->second.erase(it);
        if (more->second.empty()) more_.erase(more);
        return;
    }
    if (more != more_.end()) {
        *first = more->second.front();
        more->second.erase(more->second.begin());
        if (more->second.empty()) more_.erase(more);
        return;
    }
    if (g.span != 0)
        *first = 0;
    else
        erase_from_buckets(group_no, tap_no, place.first, place.second);
    if (--counts_[e] == 0) erase_group(e);
}

// A new group starts as a run of one place.
std::size_t tree_index::first_by_key::add_group(pb::long_t group_no, pb::long_t tap_no) {
    if ((groups_used_ + 1) * 2 > groups_.size()) grow_groups();
    const std::size_t e = free_place(group_no);
    ++groups_used_;
    counts_[e] = 0;
    compact_runs_if_sparse();
    if (runs_.size() >= free_entry - 1) {
        groups_[e] = {group_no, 0, 0, 0};
        return e;
    }
    groups_[e] = {group_no, tap_no, 1, static_cast<std::uint32_t>(runs_.size())};
    runs_.push_back(0);
    return e;
}

// Linear probing without tombstones: the entries after the freed one that may move back do.
void tree_index::first_by_key::erase_group(std::size_t e) {
    drop_run(e);
    const std::size_t mask = groups_.size() - 1;
    for (std::size_t j = (e + 1) & mask; groups_[j].at != free_entry; j = (j + 1) & mask) {
        const std::size_t from_home = (j - group_home(groups_[j].group_no)) & mask;
        if (from_home >= ((j - e) & mask)) {
            groups_[e] = groups_[j];
            counts_[e] = counts_[j];
            e = j;
        }
    }
    groups_[e] = group_entry{};
    counts_[e] = 0;
    --groups_used_;
}

void tree_index::first_by_key::grow_groups() {
    std::vector<group_entry> old(std::max<std::size_t>(8, groups_.size() * 2));
    std::vector<std::uint32_t> old_counts(old.size());
    old.swap(groups_);
    old_counts.swap(counts_);
    group_shift_ = 64 - static_cast<unsigned>(std::countr_zero(groups_.size()));
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (old[i].at == free_entry) continue;
        const std::size_t e = free_place(old[i].group_no);
        groups_[e] = old[i];
        counts_[e] = old_counts[i];
    }
}

// A run may stand at most half empty, with a few places to spare for small groups; it grows
// to twice its length at once, so that a group added tap by tap is moved a few times only.
void tree_index::first_by_key::widen(std::size_t e, pb::long_t tap_no) {
    const group_entry g = groups_[e];
    const std::int64_t from = std::min<std::int64_t>(g.tap_from, tap_no);
    const std::int64_t to = std::max<std::int64_t>(std::int64_t{g.tap_from} + g.span, tap_no + 1LL);
    const std::int64_t limit = 2 * (std::int64_t{counts_[e]} + 1) + 16;
    if (to - from > limit || runs_.size() + std::size_t(limit) >= free_entry) return to_buckets(e);
    const std::int64_t span = std::min(std::max(to - from, 2 * std::int64_t{g.span}), limit);
    // Spare places go the way the group grows.
    const std::int64_t start =
        tap_no < g.tap_from
            ? std::max<std::int64_t>(to - span, std::numeric_limits<pb::long_t>::min())
            : from;
    const std::size_t at = runs_.size();
    runs_.resize(at + static_cast<std::size_t>(span));
    std::copy_n(runs_.begin() + g.at, g.span, runs_.begin() + at + (g.tap_from - start));
    dead_ += g.span;
    groups_[e] = {g.group_no, static_cast<pb::long_t>(start), static_cast<std::uint32_t>(span),
                  static_cast<std::uint32_t>(at)};
    compact_runs_if_sparse();
}

void tree_index::first_by_key::to_buckets(std::size_t e) {
    const group_entry g = groups_[e];
    for (std::uint32_t i = 0; i < g.span; ++i)
        if (const handle h = runs_[g.at + i])
            insert_in_buckets(g.group_no, static_cast<pb::long_t>(g.tap_from + std::int64_t{i}), h);
    drop_run(e);
    groups_[e].at = 0;
}

void tree_index::first_by_key::drop_run(std::size_t e) {
    dead_ += groups_[e].span;
    groups_[e].span = 0;
}

// Rewriting the runs walks every group: it waits until the places left behind are as many as
// those in use, so that its cost stays a fraction of the moves and removals that left them.
void tree_index::first_by_key::compact_runs_if_sparse() {
    if (dead_ > runs_.size() / 2 && dead_ >= 4096) compact_runs();
}

// The runs still used, without the places that moved or emptied groups left.
void tree_index::first_by_key::compact_runs() {
    std::vector<handle, pb::large_allocator<handle>> kept;
    kept.reserve(runs_.size() - dead_);
    for (group_entry& g : groups_) {
        if (g.at == free_entry || g.span == 0) continue;
        const auto at = static_cast<std::uint32_t>(kept.size());
        kept.insert(kept.end(), runs_.begin() + g.at, runs_.begin() + g.at + g.span);
        g.at = at;
    }
    runs_.swap(kept);
    dead_ = 0;
}

std::pair<std::size_t, std::size_t> tree_index::first_by_key::locate(pb::long_t group_no,
                                                                     pb::long_t tap_no) const {
    if (buckets_.empty()) return {0, width};
    const std::size_t mask = buckets_.size() - 1;
    std::size_t at = home(group_no, tap_no);
    for (std::size_t step = 0; step < buckets_.size(); ++step, at = (at + 1) & mask) {
        const bucket& b = buckets_[at];
        std::size_t found = width;
        for (std::size_t i = 0; i < width; ++i)
            if (b.first[i] != 0 && b.group_no[i] == group_no && b.tap_no[i] == tap_no) found = i;
        if (found != width || b.passed == 0) return {at, found};
    }
    return {at, width};
}

// The same walk as locate(), kept apart: adding up the handles of the places that match costs a
// search half the time of choosing the place that matches.
tree_index::handle tree_index::first_by_key::find_in_buckets(pb::long_t group_no,
                                                             pb::long_t tap_no) const {
    if (buckets_.empty()) return 0;
    const std::size_t mask = buckets_.size() - 1;
    std::size_t at = home(group_no, tap_no);
    for (std::size_t step = 0; step < buckets_.size(); ++step, at = (at + 1) & mask) {
        const bucket& b = buckets_[at];
        // A free place holds 0, so it adds nothing whatever key it shows.
        handle found = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const auto same = static_cast<std::uint32_t>(b.group_no[i] == group_no) &
                              static_cast<std::uint32_t>(b.tap_no[i] == tap_no);
            found |= b.first[i] & static_cast<handle>(0u - same);
        }
        if (found != 0 || b.passed == 0) return found;
    }
    return 0;
}

void tree_index::first_by_key::insert_in_buckets(pb::long_t group_no, pb::long_t tap_no, handle h) {
    if ((used_ + 1) * 5 > buckets_.size() * width * 4)
        grow(std::max<std::size_t>(4, buckets_.size() * 2));
    put(group_no, tap_no, h);
    ++used_;
}

// The buckets the key had passed count one key less.
void tree_index::first_by_key::erase_from_buckets(pb::long_t group_no, pb::long_t tap_no,
                                                  std::size_t at, std::size_t i) {
    bucket& b = buckets_[at];
    b.group_no[i] = b.tap_no[i] = 0;
    b.first[i] = 0;
    --used_;
    const std::size_t mask = buckets_.size() - 1;
    for (std::size_t from = home(group_no, tap_no); from != at; from = (from + 1) & mask)
        --buckets_[from].passed;
}

void tree_index::first_by_key::put(pb::long_t group_no, pb::long_t tap_no, handle h) {
    const std::size_t mask = buckets_.size() - 1;
    for (std::size_t at = home(group_no, tap_no);; at = (at + 1) & mask) {
        bucket& b = buckets_[at];
        for (std::size_t i = 0; i < width; ++i)
            if (b.first[i] == 0) {
                b.group_no[i] = group_no;
                b.tap_no[i] = tap_no;
                b.first[i] = h;
                return;
            }
        ++b.passed;
    }
}

void tree_index::first_by_key::grow(std::size_t buckets) {
    std::vector<bucket, pb::large_allocator<bucket>> old(buckets);
    old.swap(buckets_);
    for (const bucket& b : old)
        for (std::size_t i = 0; i < width; ++i)
            if (b.first[i] != 0) put(b.group_no[i], b.tap_no[i], b.first[i]);
}

} // namespace tapmanager
