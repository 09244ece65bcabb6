#include "platform/globals.h"
#include "tabulon/globals.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

namespace {

std::string default_ini_file() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::string(config) + "/tapmanager/tapmanager.ini";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/.config/tapmanager/tapmanager.ini";
}

std::string shown(const pb::nstring& s) { return s ? *s : "(null)"; }
std::string shown(const pb::nlong& n) { return n ? std::to_string(*n) : "(null)"; }

void print(const tabulon::tap_data& tap, int depth) {
    std::printf("%*s(%s, %s) %s  %s  %s  %s\n", depth * 2, "", shown(tap.group_no).c_str(),
                shown(tap.tap_no).c_str(), shown(tap.client_alias).c_str(),
                shown(tap.equipment_type).c_str(), shown(tap.status).c_str(),
                shown(tap.control).c_str());
}

// Stored parent keys may form a cycle: each input is printed once.
void print_children(tabulon::db_adressable& db, const tabulon::tap_data& parent, int depth,
                    std::set<std::pair<long, long>>& seen) {
    pb::array<tabulon::tap_data> children;
    long n = db.getchildrentap(parent.group_no, parent.tap_no, children);
    for (long i = 1; i <= n; ++i) {
        const auto& child = children[i];
        if (!seen.emplace(child.group_no.value_or(-1), child.tap_no.value_or(-1)).second) continue;
        print(child, depth);
        print_children(db, child, depth + 1, seen);
    }
}

} // namespace

int main(int argc, char** argv) {
    inifile = argc > 1 ? argv[1] : default_ini_file();
    tabulon::db_adressable db;
    gestion_base = &db;
    if (db.opendatabase() < 1) {
        std::fprintf(stderr, "tapmanager: cannot open the network database: %s\n",
                     sqlca.SQLErrText.c_str());
        return 1;
    }
    tabulon::tap_data root;
    if (db.gettapdata(0, 0, root) == 1) print(root, 0);
    std::set<std::pair<long, long>> seen{{0, 0}};
    print_children(db, root, 1, seen);
    std::printf("%ld inputs\n", static_cast<long>(db.totaltaps()));
    db.closedatabase();
    gestion_base = nullptr;
    return 0;
}
