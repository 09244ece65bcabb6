#include "app/tree_index.h"

#include <algorithm>
#include <cstring>
#include <string>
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

// A packed record: a flags byte, then each field as a presence byte and its value; a text's
// length goes in front of it in 7-bit groups.
class packer {
  public:
    void operator()(const pb::nlong& n) { fixed(n); }
    void operator()(const pb::ndate& d) { fixed(d); }
    void operator()(const pb::nstring& s) {
        out.push_back(s ? '\1' : '\0');
        if (!s) return;
        for (std::size_t len = s->size();; len >>= 7) {
            out.push_back(static_cast<char>((len & 0x7f) | (len > 0x7f ? 0x80 : 0)));
            if (len <= 0x7f) break;
        }
        out += *s;
    }
    std::string out;

  private:
    template <class T> void fixed(const std::optional<T>& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        out.push_back(v ? '\1' : '\0');
        if (v) out.append(reinterpret_cast<const char*>(&*v), sizeof(T));
    }
};

class unpacker {
  public:
    explicit unpacker(const std::byte* at) : at_(reinterpret_cast<const char*>(at)) {}
    void operator()(pb::nlong& n) { fixed(n); }
    void operator()(pb::ndate& d) { fixed(d); }
    void operator()(pb::nstring& s) {
        if (*at_++ == '\0') {
            s.reset();
            return;
        }
        std::size_t len = 0;
        for (int shift = 0;; shift += 7) {
            const auto b = static_cast<unsigned char>(*at_++);
            len |= static_cast<std::size_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) break;
        }
        s.emplace(at_, len);
        at_ += len;
    }
    char flags() { return *at_++; }

  private:
    template <class T> void fixed(std::optional<T>& v) {
        if (*at_++ == '\0') {
            v.reset();
            return;
        }
        T value;
        std::memcpy(&value, at_, sizeof(T));
        at_ += sizeof(T);
        v = value;
    }
    const char* at_;
};

std::unique_ptr<std::byte[]> pack(const tap_data& tap) {
    packer p;
    p.out.push_back(static_cast<char>((tap.changed ? 1 : 0) | (tap.from_database ? 2 : 0)));
    each_field(tap, p);
    auto bytes = std::make_unique_for_overwrite<std::byte[]>(p.out.size());
    std::memcpy(bytes.get(), p.out.data(), p.out.size());
    return bytes;
}

std::uint64_t key_of(pb::long_t group_no, pb::long_t tap_no) {
    return (std::uint64_t{static_cast<std::uint32_t>(group_no)} << 32) |
           static_cast<std::uint32_t>(tap_no);
}

const std::vector<tree_index::handle> no_children;

} // namespace

tree_index::tree_index() : nodes_(1) {}
tree_index::~tree_index() = default;

void tree_index::reserve(std::size_t nodes) {
    nodes_.reserve(nodes + 1);
    by_key_.reserve(nodes);
}

const tree_index::node* tree_index::live_node(handle h) const {
    if (h < 1 || static_cast<std::size_t>(h) >= nodes_.size()) return nullptr;
    const node& n = nodes_[static_cast<std::size_t>(h)];
    return n.live ? &n : nullptr;
}

bool tree_index::contains(handle h) const {
    return live_node(h) != nullptr;
}

tree_index::handle tree_index::add(handle parent, const tap_data& tap) {
    if (parent != 0 && !contains(parent)) return 0;
    const auto h = static_cast<handle>(nodes_.size());
    node& n = nodes_.emplace_back();
    n.parent = parent;
    n.live = true;
    n.group_no = tap.group_no;
    n.tap_no = tap.tap_no;
    n.record = pack(tap);
    index(h, n);
    if (parent != 0) nodes_[static_cast<std::size_t>(parent)].children.push_back(h);
    return h;
}

void tree_index::remove(handle h) {
    const node* top = live_node(h);
    if (!top) return;
    if (top->parent != 0) {
        auto& siblings = nodes_[static_cast<std::size_t>(top->parent)].children;
        // Subtrees go last child first: searching from the end finds it at once.
        for (auto it = siblings.end(); it != siblings.begin();) {
            if (*--it == h) {
                siblings.erase(it);
                break;
            }
        }
    }
    std::vector<handle> pending{h};
    while (!pending.empty()) {
        node& n = nodes_[static_cast<std::size_t>(pending.back())];
        unindex(pending.back(), n);
        pending.pop_back();
        pending.insert(pending.end(), n.children.begin(), n.children.end());
        n = node{};
    }
}

tree_index::handle tree_index::parent(handle h) const {
    const node* n = live_node(h);
    return n ? n->parent : 0;
}

const std::vector<tree_index::handle>& tree_index::children(handle h) const {
    const node* n = live_node(h);
    return n ? n->children : no_children;
}

void tree_index::below(handle h, bool all, std::vector<handle>& out) const {
    const auto& top = children(h);
    std::vector<handle> stack(top.rbegin(), top.rend());
    while (!stack.empty()) {
        const handle at = stack.back();
        stack.pop_back();
        out.push_back(at);
        if (!all) continue;
        const auto& under = nodes_[static_cast<std::size_t>(at)].children;
        stack.insert(stack.end(), under.rbegin(), under.rend());
    }
}

void tree_index::record(handle h, tap_data& tap) const {
    const node* n = live_node(h);
    if (!n) return;
    unpacker u(n->record.get());
    const char flags = u.flags();
    tap.changed = flags & 1;
    tap.from_database = flags & 2;
    tap.tree_item = h;
    each_field(tap, u);
}

void tree_index::set_record(handle h, const tap_data& tap) {
    if (!contains(h)) return;
    node& n = nodes_[static_cast<std::size_t>(h)];
    unindex(h, n);
    n.group_no = tap.group_no;
    n.tap_no = tap.tap_no;
    n.record = pack(tap);
    index(h, n);
}

void tree_index::handles::insert(handle h) {
    if (first == 0) {
        first = h;
        return;
    }
    if (h < first) std::swap(h, first);
    more.insert(std::upper_bound(more.begin(), more.end(), h), h);
}

void tree_index::handles::erase(handle h) {
    if (h == first) {
        first = more.empty() ? 0 : more.front();
        if (!more.empty()) more.erase(more.begin());
        return;
    }
    auto it = std::lower_bound(more.begin(), more.end(), h);
    if (it != more.end() && *it == h) more.erase(it);
}

namespace {

template <class Map, class Key> void erase_from(Map& map, const Key& key, tree_index::handle h) {
    auto at = map.find(key);
    if (at == map.end()) return;
    at->second.erase(h);
    if (at->second.first == 0) map.erase(at);
}

template <class Map, class Key> tree_index::handle first_in(const Map& map, const Key& key) {
    auto at = map.find(key);
    return at == map.end() ? 0 : at->second.first;
}

} // namespace

void tree_index::index(handle h, const node& n) {
    if (!n.group_no) return;
    by_group_[*n.group_no].insert(h);
    if (n.tap_no) by_key_[key_of(*n.group_no, *n.tap_no)].insert(h);
}

void tree_index::unindex(handle h, const node& n) {
    if (!n.group_no) return;
    erase_from(by_group_, *n.group_no, h);
    if (n.tap_no) erase_from(by_key_, key_of(*n.group_no, *n.tap_no), h);
}

tree_index::handle tree_index::find(pb::long_t group_no, pb::long_t tap_no) const {
    return first_in(by_key_, key_of(group_no, tap_no));
}

tree_index::handle tree_index::first_of_group(pb::long_t group_no) const {
    return first_in(by_group_, group_no);
}

std::vector<tree_index::handle> tree_index::group(pb::long_t group_no) const {
    auto g = by_group_.find(group_no);
    if (g == by_group_.end()) return {};
    std::vector<handle> out{g->second.first};
    out.insert(out.end(), g->second.more.begin(), g->second.more.end());
    return out;
}

} // namespace tapmanager
