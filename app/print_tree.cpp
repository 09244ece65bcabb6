#include "app/print_tree.h"

#include <set>
#include <string>
#include <utility>

namespace tapmanager {

namespace {

std::string shown(const pb::nstring& s) {
    return s ? *s : "(null)";
}
std::string shown(const pb::nlong& n) {
    return n ? std::to_string(*n) : "(null)";
}

void print(std::FILE* out, const tabulon::tap_data& tap, int depth) {
    std::fprintf(out, "%*s(%s, %s) %s  %s  %s  %s\n", depth * 2, "", shown(tap.group_no).c_str(),
                 shown(tap.tap_no).c_str(), shown(tap.client_alias).c_str(),
                 shown(tap.equipment_type).c_str(), shown(tap.status).c_str(),
                 shown(tap.control).c_str());
}

// Stored parent keys may form a cycle: each input is printed once.
void print_children(std::FILE* out, tabulon::db_adressable& db, const tabulon::tap_data& parent,
                    int depth, std::set<std::pair<long, long>>& seen) {
    pb::array<tabulon::tap_data> children;
    long n = db.getchildrentap(parent.group_no, parent.tap_no, children);
    for (long i = 1; i <= n; ++i) {
        const auto& child = children[i];
        if (!seen.emplace(child.group_no.value_or(-1), child.tap_no.value_or(-1)).second) continue;
        print(out, child, depth);
        print_children(out, db, child, depth + 1, seen);
    }
}

} // namespace

void print_tree(tabulon::db_adressable& db, std::FILE* out) {
    tabulon::tap_data root;
    if (db.gettapdata(0, 0, root) == 1) print(out, root, 0);
    std::set<std::pair<long, long>> seen{{0, 0}};
    print_children(out, db, root, 1, seen);
    std::fprintf(out, "%ld inputs\n", static_cast<long>(db.totaltaps()));
}

} // namespace tapmanager
