#include "app/print_tree.h"

#include "app/w_main_frame_network.h"
#include "platform/runtime_error.h"

#include <algorithm>
#include <string>

namespace tapmanager {

namespace {

// Control characters, which could start a line of their own or move the cursor, shown as
// escapes, and so the backslash too: each printed line stands for one input.
std::string shown(const pb::nstring& s) {
    if (!s) return "(null)";
    std::string out;
    out.reserve(s->size());
    for (std::size_t i = 0; i < s->size(); ++i) {
        const auto c = static_cast<unsigned char>((*s)[i]);
        const bool c1 = c == 0xC2 && i + 1 < s->size() &&
                        static_cast<unsigned char>((*s)[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>((*s)[i + 1]) <= 0x9F;
        char escape[8];
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        } else if (c1) {
            // U+0080 to U+009F, which some terminals take as a line break.
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned char>((*s)[++i]));
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
std::string shown(const pb::nlong& n) {
    return n ? std::to_string(*n) : "(null)";
}

// Lines beyond the deepest nesting stop moving right and say their depth instead: a long chain
// would otherwise print a number of blanks that grows with the square of its length.
void print(std::FILE* out, const tabulon::tap_data& tap, std::size_t depth) {
    const int indent = static_cast<int>(std::min(depth, deepest_nesting) * 2);
    const std::string level = depth > deepest_nesting ? "[" + std::to_string(depth) + "] " : "";
    std::fprintf(out, "%*s%s(%s, %s) %s  %s  %s  %s\n", indent, "", level.c_str(),
                 shown(tap.group_no).c_str(), shown(tap.tap_no).c_str(),
                 shown(tap.client_alias).c_str(), shown(tap.equipment_type).c_str(),
                 shown(tap.status).c_str(), shown(tap.control).c_str());
}

// Depth first, each parent's children in their order, with a stack of its own however deep the
// tree is; the tops at depth 1.
void print_forest(std::FILE* out, tabulon::db_adressable& db,
                  const std::vector<network_layout::place>& places) {
    // The places by parent, each parent's children in their order: slot 0 the tops, slot i + 1
    // the children of place i, at order[start[slot]] up to order[start[slot + 1]].
    std::vector<std::size_t> start(places.size() + 2, 0), order(places.size());
    for (const auto& p : places)
        ++start[static_cast<std::size_t>(p.parent + 2)];
    for (std::size_t slot = 1; slot < start.size(); ++slot)
        start[slot] += start[slot - 1];
    {
        std::vector<std::size_t> next(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < places.size(); ++i)
            order[next[static_cast<std::size_t>(places[i].parent + 1)]++] = i;
    }
    struct range {
        std::size_t next, end;
    };
    std::vector<range> pending{{start[0], start[1]}};
    while (!pending.empty()) {
        if (pending.back().next == pending.back().end) {
            pending.pop_back();
            continue;
        }
        const std::size_t at = order[pending.back().next++];
        tabulon::tap_data tap;
        db.extracttapdata(places[at].row, tap);
        print(out, tap, pending.size());
        if (start[at + 1] != start[at + 2]) pending.push_back({start[at + 1], start[at + 2]});
    }
}

} // namespace

bool print_tree(tabulon::db_adressable& db, std::FILE* out) {
    tabulon::tap_data root;
    if (db.gettapdata(0, 0, root) == 1) print(out, root, 0);
    const auto layout = lay_out_network(pb::deref(db.gds_system_vmx.get(), "gds_system_vmx"));
    print_forest(out, db, layout.connected);
    if (!layout.apart.empty()) {
        std::fprintf(out, "%s:\n", unconnected_title);
        print_forest(out, db, layout.apart);
    }
    std::fprintf(out, "%ld inputs\n", static_cast<long>(db.totaltaps()));
    return std::fflush(out) == 0 && !std::ferror(out);
}

} // namespace tapmanager
