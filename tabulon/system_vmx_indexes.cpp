/*
 * Builds the key functions that index the system_vmx row set, and the keys that searches look up.
 * A key function reads numbers from a row and returns no key when one is null, or, for the kyv
 * variants, when equipment_type lacks "kyv"; such rows never enter that index. key() builds search
 * keys of the same shape the functions return, with a lone group padded by 0.
 */
#include "tabulon/system_vmx_indexes.h"

#include "tabulon/dataobjects.h"

namespace tabulon::system_vmx_indexes {

namespace {

// As Pos(equipment_type,'kyv')>0, without a copy of the type: indexes ask it of every row.
bool is_kyv_row(const pb::row_ref& r) {
    const auto type = r.text_view(col::equipment_type);
    return type && type->find("kyv") != std::string_view::npos;
}

pb::datastore::key_function group_key(bool kyv_only) {
    return [kyv_only](const pb::row_ref& r) -> std::optional<pb::index_key> {
        auto g = r.number(col::sys_group_no);
        if (!g || (kyv_only && !is_kyv_row(r))) return std::nullopt;
        return key(*g);
    };
}

} // namespace

pb::datastore::key_function number_pair(int first_column, int second_column) {
    return [first_column, second_column](const pb::row_ref& r) -> std::optional<pb::index_key> {
        // Reads both columns with whole() rather than number(), and a pair missing either part
        // gets no key.
        auto x = r.whole(first_column), y = r.whole(second_column);
        if (!x || !y) return std::nullopt;
        return pb::index_key{*x, *y};
    };
}

pb::datastore::key_function group() {
    return group_key(false);
}
pb::datastore::key_function kyv_group() {
    return group_key(true);
}

pb::datastore::key_function kyv_parent() {
    return [](const pb::row_ref& r) -> std::optional<pb::index_key> {
        auto pg = r.number(col::parent_kyv_qvr_group_no);
        auto pt = r.number(col::parent_kyv_qvr_tap_no);
        if (!pg || !pt || !is_kyv_row(r)) return std::nullopt;
        return key(*pg, *pt);
    };
}

pb::index_key key(pb::long_t group_no) {
    // Padding with 0 lets a search for a group match the keys that group_key builds through this
    // same function.
    return {group_no, 0};
}
pb::index_key key(pb::long_t first, pb::long_t second) {
    return {first, second};
}

} // namespace tabulon::system_vmx_indexes
