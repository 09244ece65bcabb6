#include "app/tree_index.h"

namespace tapmanager {

using tabulon::tap_data;

namespace {

// The record's fields as the stored form holds them, in these orders.
constexpr std::array<pb::nlong tap_data::*, 6> number_fields{
    &tap_data::group_no, &tap_data::tap_no,          &tap_data::level,
    &tap_data::weight,   &tap_data::parent_group_no, &tap_data::parent_tap_no};
constexpr std::array<pb::nstring tap_data::*, 12> text_fields{
    &tap_data::tech_detail,    &tap_data::client_alias, &tap_data::local_alias,
    &tap_data::control,        &tap_data::address,      &tap_data::status,
    &tap_data::equipment_type, &tap_data::couleur,      &tap_data::base_status,
    &tap_data::user_field1,    &tap_data::user_field2,  &tap_data::user_field3};
constexpr std::size_t group_field = 0, tap_field = 1;

} // namespace

void tree_index::reserve(std::size_t nodes) {
    nodes_.reserve(nodes + 1);
    texts_.reserve(nodes);
}

const tree_index::node* tree_index::live_node(handle h) const {
    return contains(h) ? &nodes_[static_cast<std::size_t>(h)] : nullptr;
}

bool tree_index::contains(handle h) const {
    return h >= 1 && static_cast<std::size_t>(h) < nodes_.size() &&
           nodes_[static_cast<std::size_t>(h)].record;
}

tree_index::handle tree_index::add(handle parent, const tap_data& tap) {
    if (parent != 0 && !contains(parent)) return 0;
    const auto h = static_cast<handle>(nodes_.size());
    nodes_.push_back(node{.record = std::make_unique<stored>()});
    store(h, tap);
    index(h, true);
    if (parent != 0) link(parent, h);
    return h;
}

void tree_index::link(handle parent, handle h) {
    node& p = nodes_[static_cast<std::size_t>(parent)];
    node& n = nodes_[static_cast<std::size_t>(h)];
    n.parent = parent;
    n.next = 0;
    n.prev = p.last;
    (p.last ? nodes_[static_cast<std::size_t>(p.last)].next : p.first) = h;
    p.last = h;
}

void tree_index::unlink(handle h) {
    node& n = nodes_[static_cast<std::size_t>(h)];
    if (n.parent == 0) return;
    node& p = nodes_[static_cast<std::size_t>(n.parent)];
    (n.prev ? nodes_[static_cast<std::size_t>(n.prev)].next : p.first) = n.next;
    (n.next ? nodes_[static_cast<std::size_t>(n.next)].prev : p.last) = n.prev;
    n.parent = n.next = n.prev = 0;
}

void tree_index::remove(handle h) {
    if (!contains(h)) return;
    unlink(h);
    std::vector<handle> gone{h};
    below(h, true, gone);
    for (handle at : gone)
        forget(at);
}

void tree_index::forget(handle h) {
    index(h, false);
    for (text t : nodes_[static_cast<std::size_t>(h)].record->texts)
        release(t);
    nodes_[static_cast<std::size_t>(h)] = node{};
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

// Pre-order along the links, up again through the parents: no stack, whatever the depth.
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

// Texts are written into the strings already there, so that a record read again and again into
// the same place costs no allocation.
void tree_index::record(handle h, tap_data& tap) const {
    if (!contains(h)) return;
    const stored& r = *nodes_[static_cast<std::size_t>(h)].record;
    tap.changed = r.changed;
    tap.from_database = r.from_database;
    tap.tree_item = h;
    for (std::size_t i = 0; i < number_count; ++i)
        tap.*number_fields[i] = r.numbers[i];
    tap.last_update = r.last_update;
    for (std::size_t i = 0; i < text_count; ++i) {
        pb::nstring& s = tap.*text_fields[i];
        if (r.texts[i])
            s = r.texts[i]->first;
        else
            s.reset();
    }
}

void tree_index::set_record(handle h, const tap_data& tap) {
    if (!contains(h)) return;
    const stored& r = *nodes_[static_cast<std::size_t>(h)].record;
    const bool same_key =
        r.numbers[group_field] == tap.group_no && r.numbers[tap_field] == tap.tap_no;
    if (!same_key) index(h, false);
    store(h, tap);
    if (!same_key) index(h, true);
}

tree_index::text tree_index::share(const pb::nstring& s) {
    if (!s) return nullptr;
    return &*texts_.try_emplace(*s, 0).first;
}

void tree_index::release(text t) {
    if (t && --t->second == 0) texts_.erase(t->first);
}

// A text the same as the one the field holds keeps its place in the pool untouched; one the same
// as the last record stored holds shares that record's place without a search, as records stored
// one after another mostly share their type, states and codes.
void tree_index::store(handle h, const tap_data& tap) {
    static_assert(number_fields.size() == number_count && text_fields.size() == text_count);
    stored& r = *nodes_[static_cast<std::size_t>(h)].record;
    static const stored none;
    const stored& before =
        contains(last_stored_) ? *nodes_[static_cast<std::size_t>(last_stored_)].record : none;
    r.changed = tap.changed;
    r.from_database = tap.from_database;
    for (std::size_t i = 0; i < number_count; ++i)
        r.numbers[i] = tap.*number_fields[i];
    r.last_update = tap.last_update;
    for (std::size_t i = 0; i < text_count; ++i) {
        const pb::nstring& s = tap.*text_fields[i];
        text& t = r.texts[i];
        if (t ? s && *s == t->first : !s) continue;
        const text old = t;
        t = before.texts[i] && s && *s == before.texts[i]->first ? before.texts[i] : share(s);
        if (t) ++t->second;
        release(old);
    }
    last_stored_ = h;
}

// Only the nodes whose key has both numbers stand under it; a node with a group stands in it.
// A handle is positive and no wider than an id, so it stands in the index as it is.
void tree_index::index(handle h, bool enter) {
    const stored& r = *nodes_[static_cast<std::size_t>(h)].record;
    const pb::nlong& g = r.numbers[group_field];
    const pb::nlong& t = r.numbers[tap_field];
    if (!g) return;
    const auto id = static_cast<pb::row_index::id>(h);
    auto update = [&](pb::row_index& by, const pb::index_key& k) {
        enter ? by.add(k, id) : by.remove(k, id);
    };
    update(by_group_, {*g, 0});
    if (t) update(by_key_, {*g, *t});
}

tree_index::handle tree_index::find(pb::long_t group_no, pb::long_t tap_no) const {
    return static_cast<handle>(by_key_.front({group_no, tap_no}).value_or(0));
}

tree_index::handle tree_index::first_of_group(pb::long_t group_no) const {
    return static_cast<handle>(by_group_.front({group_no, 0}).value_or(0));
}

std::vector<tree_index::handle> tree_index::group(pb::long_t group_no) const {
    std::vector<handle> out;
    const pb::index_key k{group_no, 0};
    const auto first = by_group_.front(k);
    if (!first) return out;
    out.push_back(static_cast<handle>(*first));
    for (const auto id : by_group_.rest(k))
        out.push_back(static_cast<handle>(id));
    return out;
}

} // namespace tapmanager
