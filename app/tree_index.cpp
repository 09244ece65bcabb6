#include "app/tree_index.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace tapmanager {

using tabulon::tap_data;

namespace {

// Every field of a record but its handle, in the order they are packed.
template <class Tap, class Visit> void each_field(Tap& t, Visit&& v) {
    v(t.group_no), v(t.tap_no), v(t.tech_detail), v(t.level), v(t.weight), v(t.last_update);
    v(t.client_alias), v(t.local_alias), v(t.control), v(t.address), v(t.status);
    v(t.parent_group_no), v(t.parent_tap_no), v(t.equipment_type), v(t.couleur);
    v(t.base_status), v(t.user_field1), v(t.user_field2), v(t.user_field3);
}
constexpr std::size_t field_count = 19;
constexpr std::size_t presence_bytes = (field_count + 7) / 8;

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

// A packed record: a flags byte, a bit for each field that is not null, then the value of each
// of those: a number zigzagged in 7-bit groups (most are small), a date as it lies, a text as a
// head in 7-bit groups: twice its length followed by its bytes, or, for a text that others hold
// as well, twice the number it has among its field's shared texts and one.
constexpr std::size_t shared_limit = 64;  // per field: a number fits the head's one byte
constexpr std::size_t shared_length = 63; // longer texts are seldom shared

template <class Shared> class packer {
  public:
    packer(std::string& out, std::size_t start, Shared& shared)
        : out_(out), presence_(start + 1), shared_(shared) {}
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
        auto& table = shared_[text_++];
        if (!present(s.has_value())) return;
        if (s->size() <= shared_length) {
            auto at = table.ids.find(*s);
            if (at == table.ids.end() && table.texts.size() < shared_limit) {
                at = table.ids.emplace(*s, static_cast<std::uint32_t>(table.texts.size())).first;
                table.texts.push_back(*s);
            }
            if (at != table.ids.end()) return put_varint(out_, std::uint64_t{at->second} * 2 + 1);
        }
        put_varint(out_, std::uint64_t{s->size()} * 2);
        out_ += *s;
    }

  private:
    bool present(bool there) {
        if (there) {
            char& bits = out_[presence_ + field_ / 8];
            bits = static_cast<char>(bits | 1 << field_ % 8);
        }
        ++field_;
        return there;
    }
    std::string& out_;
    std::size_t presence_;
    Shared& shared_;
    std::size_t field_ = 0;
    std::size_t text_ = 0;
};

// Texts are written into the strings already there, so that a record read again and again into
// the same place costs no allocation.
template <class Shared> class unpacker {
  public:
    unpacker(const char* at, const Shared& shared) : at_(at), presence_(at + 1), shared_(shared) {
        at_ += 1 + presence_bytes;
    }
    void operator()(pb::nlong& n) {
        if (!present()) return n.reset();
        const auto v = static_cast<std::uint32_t>(get_varint(at_));
        n = static_cast<pb::long_t>((v >> 1) ^ (0u - (v & 1)));
    }
    void operator()(pb::ndate& d) {
        if (!present()) return d.reset();
        pb::date value;
        std::memcpy(&value, at_, sizeof(value));
        at_ += sizeof(value);
        d = value;
    }
    void operator()(pb::nstring& s) {
        const auto& table = shared_[text_++];
        if (!present()) return s.reset();
        const auto head = static_cast<std::size_t>(get_varint(at_));
        const char* text = at_;
        std::size_t len = head / 2;
        if (head & 1) {
            const std::string& known = table.texts[head / 2];
            text = known.data();
            len = known.size();
        } else {
            at_ += len;
        }
        if (s)
            s->assign(text, len);
        else
            s.emplace(text, len);
    }

  private:
    bool present() {
        const bool there = presence_[field_ / 8] & (1 << field_ % 8);
        ++field_;
        return there;
    }
    const char* at_;
    const char* presence_;
    const Shared& shared_;
    std::size_t field_ = 0;
    std::size_t text_ = 0;
};

// Appends the packed record to `out`.
template <class Shared> void pack(const tap_data& tap, std::string& out, Shared& shared) {
    const std::size_t start = out.size();
    out.append(1 + presence_bytes, '\0');
    out[start] = static_cast<char>((tap.changed ? 1 : 0) | (tap.from_database ? 2 : 0));
    each_field(tap, packer(out, start, shared));
}

} // namespace

tree_index::tree_index() : nodes_(1), keys_(1), flags_(1), lines_(1) {}
tree_index::~tree_index() = default;

void tree_index::reserve(std::size_t nodes) {
    nodes_.reserve(nodes + 1);
    keys_.reserve(nodes + 1);
    flags_.reserve(nodes + 1);
    lines_.reserve(nodes + 1);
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
    keys_.emplace_back();
    flags_.push_back(live);
    lines_.emplace_back();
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
    if (p.first == 0) {
        p.first = h;
        n.prev = h;
        return;
    }
    node& first = nodes_[static_cast<std::size_t>(p.first)];
    n.prev = first.prev;
    nodes_[static_cast<std::size_t>(first.prev)].next = h;
    first.prev = h;
}

void tree_index::unlink(handle h) {
    node& n = nodes_[static_cast<std::size_t>(h)];
    if (n.parent == 0) return;
    node& p = nodes_[static_cast<std::size_t>(n.parent)];
    if (p.first == h) {
        p.first = n.next;
        if (n.next) nodes_[static_cast<std::size_t>(n.next)].prev = n.prev;
    } else {
        nodes_[static_cast<std::size_t>(n.prev)].next = n.next;
        node& after = nodes_[static_cast<std::size_t>(n.next ? n.next : p.first)];
        after.prev = n.prev;
    }
    n.parent = n.next = n.prev = 0;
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
    const char* at = lines_[id].bytes;
    if (flags_[id] & spilled) {
        at = spilled_.data() + spilled_at(h);
        get_varint(at);
    }
    unpacker u(at, shared_);
    tap.changed = *at & 1;
    tap.from_database = *at & 2;
    tap.tree_item = h;
    each_field(tap, u);
}

void tree_index::set_record(handle h, const tap_data& tap) {
    if (!contains(h)) return;
    const key before = keys_[static_cast<std::size_t>(h)];
    const bool same_key = pb::nlong(before.group_no) == tap.group_no &&
                          pb::nlong(before.tap_no) == tap.tap_no &&
                          (flags_[static_cast<std::size_t>(h)] & (has_group | has_key)) ==
                              (has_group | has_key);
    if (!same_key) unindex(h);
    store(h, tap);
    if (!same_key) index(h);
}

std::uint32_t tree_index::spilled_at(handle h) const {
    std::uint32_t at;
    std::memcpy(&at, lines_[static_cast<std::size_t>(h)].bytes, sizeof(at));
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
    flags = static_cast<std::uint8_t>((flags & (live | spilled)) |
                                      (tap.group_no ? has_group : 0) |
                                      (tap.group_no && tap.tap_no ? has_key : 0));

    packed_.clear();
    pack(tap, packed_, shared_);
    line& l = lines_[id];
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
        std::memcpy(lines_[h].bytes, &at, sizeof(at));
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

} // namespace

void tree_index::first_by_key::reserve(std::size_t keys) {
    std::size_t size = 4;
    while (size * width * 4 < keys * 5)
        size *= 2;
    if (size > buckets_.size()) grow(size);
}

std::pair<std::size_t, std::size_t> tree_index::first_by_key::locate(pb::long_t group_no,
                                                                     pb::long_t tap_no) const {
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

tree_index::handle tree_index::first_by_key::find(pb::long_t group_no, pb::long_t tap_no) const {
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

void tree_index::first_by_key::add(pb::long_t group_no, pb::long_t tap_no, handle h) {
    if ((used_ + 1) * 5 > buckets_.size() * width * 4)
        grow(std::max<std::size_t>(4, buckets_.size() * 2));
    const auto [at, i] = locate(group_no, tap_no);
    if (i == width) {
        put(group_no, tap_no, h);
        ++used_;
        return;
    }
    handle& first = buckets_[at].first[i];
    if (h == first) return;
    auto& more = more_[key_bits(group_no, tap_no)];
    if (h < first) std::swap(h, first);
    auto it = std::lower_bound(more.begin(), more.end(), h);
    if (it == more.end() || *it != h) more.insert(it, h);
}

// A key that keeps no handle leaves its place; the buckets it had passed count one key less.
void tree_index::first_by_key::remove(pb::long_t group_no, pb::long_t tap_no, handle h) {
    if (buckets_.empty()) return;
    const auto [at, i] = locate(group_no, tap_no);
    if (i == width) return;
    bucket& b = buckets_[at];
    auto more = more_.find(key_bits(group_no, tap_no));
    if (h != b.first[i]) {
        if (more == more_.end()) return;
        auto it = std::lower_bound(more->second.begin(), more->second.end(), h);
        if (it != more->second.end() && *it == h) more->second.erase(it);
        if (more->second.empty()) more_.erase(more);
        return;
    }
    if (more != more_.end()) {
        b.first[i] = more->second.front();
        more->second.erase(more->second.begin());
        if (more->second.empty()) more_.erase(more);
        return;
    }
    b.group_no[i] = b.tap_no[i] = 0;
    b.first[i] = 0;
    --used_;
    const std::size_t mask = buckets_.size() - 1;
    for (std::size_t from = home(group_no, tap_no); from != at; from = (from + 1) & mask)
        --buckets_[from].passed;
}

} // namespace tapmanager
