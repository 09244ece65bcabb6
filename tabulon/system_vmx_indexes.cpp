#include "tabulon/system_vmx_indexes.h"

#include "tabulon/dataobjects.h"

namespace tabulon::system_vmx_indexes {

namespace {

bool is_kyv_row(const pb::row_ref& r) {
    return pb::is_true(pb::contains(r.text(col::equipment_type), "kyv"));
}

pb::datastore::key_function group_key(bool kyv_only) {
    return [kyv_only](const pb::row_ref& r) -> std::optional<std::string> {
        auto g = r.number(col::sys_group_no);
        if (!g || (kyv_only && !is_kyv_row(r))) return std::nullopt;
        return key(*g);
    };
}

} // namespace

pb::datastore::key_function group() {
    return group_key(false);
}
pb::datastore::key_function kyv_group() {
    return group_key(true);
}

pb::datastore::key_function kyv_parent() {
    return [](const pb::row_ref& r) -> std::optional<std::string> {
        auto pg = r.number(col::parent_kyv_qvr_group_no);
        auto pt = r.number(col::parent_kyv_qvr_tap_no);
        if (!pg || !pt || !is_kyv_row(r)) return std::nullopt;
        return key(*pg, *pt);
    };
}

std::string key(pb::long_t group_no) {
    return pb::key_of({std::int64_t{group_no}});
}
std::string key(pb::long_t first, pb::long_t second) {
    return pb::key_of({std::int64_t{first}, std::int64_t{second}});
}

} // namespace tabulon::system_vmx_indexes
