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

// Room in front of a packed record for its length.
constexpr std::size_t length_room = 5;

// Appends the packed record to `out`.
template <class Shared> void pack(const tap_data& tap, std::string& out, Shared& shared) {
    const std::size_t start = out.size();
    out.append(1 + presence_bytes, '\0');
    out[start] = static_cast<char>((tap.changed ? 1 : 0) | (tap.from_database ? 2 : 0));
    each_field(tap, packer(out, start, shared));
}

} // namespace

tree_index::tree_index() : where_(1, gone), nodes_(1), keys_(1), indexed_(1) {}
tree_index::~tree_index() = default;

void tree_index::reserve(std::size_t nodes) {
    where_.reserve(nodes + 1);
    nodes_.reserve(nodes + 1);
    keys_.reserve(nodes + 1);
    indexed_.reserve(nodes + 1);
    by_key_.reserve(nodes);
}

pb::index_key tree_index::group_of(std::uint32_t h) const {
    return {keys_[h].group_no, 0};
}

const tree_index::node* tree_index::live_node(handle h) const {
    return contains(h) ? &nodes_[static_cast<std::size_t>(h)] : nullptr;
}

bool tree_index::contains(handle h) const {
    return h >= 1 && static_cast<std::size_t>(h) < where_.size() &&
           where_[static_cast<std::size_t>(h)] != gone;
}

tree_index::handle tree_index::add(handle parent, const tap_data& tap) {
    if (parent != 0 && !contains(parent)) return 0;
    const auto h = static_cast<handle>(nodes_.size());
    where_.push_back(gone);
    nodes_.emplace_back();
    keys_.emplace_back();
    indexed_.push_back(0);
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
        dead_bytes_ += stored_size(at);
        const auto id = static_cast<std::size_t>(at);
        where_[id] = gone;
        nodes_[id] = node{};
        keys_[id] = key{};
        indexed_[id] = 0;
    }
    // A compaction walks every handle ever given: it waits until the gaps are as large as the
    // records kept and as the nodes, so that its cost stays a fraction of what was removed.
    if (dead_bytes_ > records_.size() / 2 && dead_bytes_ > nodes_.size() * sizeof(node)) compact();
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
    const char* at = records_.data() + where_[static_cast<std::size_t>(h)];
    get_varint(at);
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
                          indexed_[static_cast<std::size_t>(h)] == (has_group | has_key);
    if (!same_key) unindex(h);
    store(h, tap);
    if (!same_key) index(h);
}

std::size_t tree_index::stored_size(handle h) const {
    const char* start = records_.data() + where_[static_cast<std::size_t>(h)];
    const char* at = start;
    const auto body = get_varint(at);
    return static_cast<std::size_t>(at - start) + body;
}

// A record that fits where the last one lay takes its place; one that does not goes at the end.
// Each starts with its length in 7-bit groups.
void tree_index::store(handle h, const tap_data& tap) {
    key& k = keys_[static_cast<std::size_t>(h)];
    k.group_no = tap.group_no.value_or(0);
    k.tap_no = tap.tap_no.value_or(0);
    indexed_[static_cast<std::size_t>(h)] = static_cast<std::uint8_t>(
        (tap.group_no ? has_group : 0) | (tap.group_no && tap.tap_no ? has_key : 0));

    packed_.assign(length_room, '\0');
    pack(tap, packed_, shared_);
    std::string length;
    put_varint(length, packed_.size() - length_room);
    const std::size_t skip = length_room - length.size();
    packed_.replace(skip, length.size(), length);
    const char* bytes = packed_.data() + skip;
    const std::size_t size = packed_.size() - skip;

    std::uint32_t& where = where_[static_cast<std::size_t>(h)];
    if (where != gone) {
        const std::size_t old = stored_size(h);
        if (size <= old) {
            std::memcpy(records_.data() + where, bytes, size);
            dead_bytes_ += old - size;
            return;
        }
        dead_bytes_ += old;
    }
    if (records_.size() + size >= gone) compact();
    where = static_cast<std::uint32_t>(records_.size());
    records_.insert(records_.end(), bytes, bytes + size);
}

// The records of the nodes still there, in handle order, without the gaps that replaced and
// removed ones left.
void tree_index::compact() {
    std::vector<char, pb::large_allocator<char>> kept;
    kept.reserve(records_.size() - dead_bytes_ + packed_.size());
    for (std::size_t h = 1; h < nodes_.size(); ++h) {
        if (where_[h] == gone) continue;
        const std::size_t size = stored_size(static_cast<handle>(h));
        const char* from = records_.data() + where_[h];
        where_[h] = static_cast<std::uint32_t>(kept.size());
        kept.insert(kept.end(), from, from + size);
    }
    records_.swap(kept);
    dead_bytes_ = 0;
}

void tree_index::index(handle h) {
    const auto id = static_cast<std::size_t>(h);
    const std::uint8_t indexed = indexed_[id];
    if (indexed & has_group)
        by_group_.add(group_of(static_cast<std::uint32_t>(h)), id,
                      [this](std::uint32_t i) { return group_of(i); });
    if (indexed & has_key) by_key_.add(keys_[id].group_no, keys_[id].tap_no, h);
}

void tree_index::unindex(handle h) {
    const auto id = static_cast<std::size_t>(h);
    const std::uint8_t indexed = indexed_[id];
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
    std::size_t size = 16;
    while (size * 4 < keys * 5)
        size *= 2;
    if (size > slots_.size()) grow(size);
}

std::size_t tree_index::first_by_key::home(pb::long_t group_no, pb::long_t tap_no) const {
    return pb::hash_of({group_no, tap_no}) & (slots_.size() - 1);
}

// Where the key stands, or the free place where it would.
std::size_t tree_index::first_by_key::place(pb::long_t group_no, pb::long_t tap_no) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = home(group_no, tap_no);
    while (slots_[at].first != 0 &&
           (slots_[at].group_no != group_no || slots_[at].tap_no != tap_no))
        at = (at + 1) & mask;
    return at;
}

void tree_index::first_by_key::grow(std::size_t size) {
    std::vector<slot, pb::large_allocator<slot>> old(size);
    old.swap(slots_);
    for (const slot& s : old)
        if (s.first != 0) slots_[place(s.group_no, s.tap_no)] = s;
}

tree_index::handle tree_index::first_by_key::find(pb::long_t group_no, pb::long_t tap_no) const {
    if (slots_.empty()) return 0;
    return slots_[place(group_no, tap_no)].first;
}

void tree_index::first_by_key::add(pb::long_t group_no, pb::long_t tap_no, handle h) {
    if ((used_ + 1) * 5 > slots_.size() * 4) grow(std::max<std::size_t>(16, slots_.size() * 2));
    slot& s = slots_[place(group_no, tap_no)];
    if (s.first == 0) {
        s = {group_no, tap_no, h};
        ++used_;
        return;
    }
    if (h == s.first) return;
    auto& more = more_[key_bits(group_no, tap_no)];
    if (h < s.first) std::swap(h, s.first);
    auto it = std::lower_bound(more.begin(), more.end(), h);
    if (it == more.end() || *it != h) more.insert(it, h);
}

// A key that keeps no handle leaves its place, and the keys after it that would have stood there
// move back, so that no search has to step over emptied places.
void tree_index::first_by_key::remove(pb::long_t group_no, pb::long_t tap_no, handle h) {
    if (slots_.empty()) return;
    std::size_t at = place(group_no, tap_no);
    slot& s = slots_[at];
    if (s.first == 0) return;
    auto more = more_.find(key_bits(group_no, tap_no));
    if (h != s.first) {
        if (more == more_.end()) return;
        auto it = std::lower_bound(more->second.begin(), more->second.end(), h);
        if (it != more->second.end() && *it == h) more->second.erase(it);
        if (more->second.empty()) more_.erase(more);
        return;
    }
    if (more != more_.end()) {
        s.first = more->second.front();
        more->second.erase(more->second.begin());
        if (more->second.empty()) more_.erase(more);
        return;
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t next = (at + 1) & mask; slots_[next].first != 0; next = (next + 1) & mask) {
        const std::size_t want = home(slots_[next].group_no, slots_[next].tap_no);
        // It stays when its home lies after the emptied place, up to where it stands.
        const bool stays = at <= next ? (at < want && want <= next) : (at < want || want <= next);
        if (stays) continue;
        slots_[at] = slots_[next];
        at = next;
    }
    slots_[at] = slot{};
    --used_;
}

} // namespace tapmanager
