#include "tabulon/db_adressable.h"

#include <algorithm>
#include <set>

#include "platform/conversions.h"
#include "platform/globals.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "platform/runtime_error.h"
#include "platform/write_transaction.h"
#include "tabulon/dataobjects.h"
#include "tabulon/stored_keys.h"
#include "tabulon/system_vmx_indexes.h"

namespace tabulon {

namespace {

pb::cell cell_of(const pb::nlong& v) {
    if (!v) return {};
    return static_cast<std::int64_t>(*v);
}
pb::cell cell_of(const pb::nstring& v) {
    if (!v) return {};
    return *v;
}
pb::cell cell_of(const pb::ndate& v) {
    if (!v) return {};
    return *v;
}

// The row set of one table, or nothing when the database refuses to give its rows; the
// transaction's state then names the table.
std::unique_ptr<pb::datastore> retrieved(const pb::dataobject& object,
                                         const std::function<void(pb::datastore&)>& prepare = {}) {
    auto ds = std::make_unique<pb::datastore>(object);
    if (prepare) prepare(*ds);
    ds->settransobject(sqlca);
    if (ds->retrieve() < 0) {
        sqlca.SQLErrText = "Table " + object.table + " cannot be read: " + sqlca.SQLErrText;
        return nullptr;
    }
    return ds;
}

const std::string not_accepted = "Update not accepted by the database";

// Characters of a UTF-8 text, as the database counts a column's length.
std::size_t characters(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

// A column by the name of its field in the input editing window; one that no window shows keeps
// the column's name.
std::string field_name(int column, const std::string& column_name) {
    switch (column) {
    case col::sys_tech_detail:
        return "Notes";
    case col::sys_alias1:
        return "Name";
    case col::sys_alias3:
        return "Control Type";
    case col::sys_address:
        return "Address";
    case col::sys_status:
        return "Status";
    case col::equipment_type:
        return "Equipment Type";
    default:
        return column_name;
    }
}

} // namespace

db_adressable::db_adressable() = default;
db_adressable::~db_adressable() = default;

pb::datastore& db_adressable::system_vmx() {
    return pb::deref(gds_system_vmx.get(), "gds_system_vmx");
}

long_t db_adressable::opendatabase() {
    std::string dbms = "ODBC", user = "DBA", password = default_database_password(),
                database = "kyvctrl";
    dbms = pb::ProfileString(inifile, "Database", "dbms", dbms);
    user = pb::ProfileString(inifile, "Database", "UserId", user);
    password = pb::ProfileString(inifile, "Database", "Password", password);
    database = pb::ProfileString(inifile, "Database", "Database", database);

    // How long a read or write waits for another program's lock; not a key of the old
    // installations, which waited as long as the other program liked.
    sqlca.lock_timeout = pb::ProfileInt(inifile, "Database", "LockTimeout",
                                        static_cast<int>(pb::default_lock_timeout_seconds));
    sqlca.DBMS = dbms;
    sqlca.DBPass = password;
    sqlca.Database = database;
    sqlca.UserId = user;
    const std::string head = "ConnectString='DSN=" + database + ";UID=" + user + ";PWD=";
    sqlca.DBParm = head + password + "'";
    if (debug_active)
        pb::MessageBox("Ini_file", head + "********'\n  " + dbms, pb::icon::information);

    // With no data source named, the driver manager would take a default one, whose driver may
    // make a database file of the connection string's name, password included.
    if (database.empty())
        sqlca.set_error("No data source is named: the key \"Database\" of section \"Database\" "
                        "in the INI file " +
                        inifile + " is empty");
    else
        sqlca.connect();
    long_t result = errormanagement("OpenDataBase");
    if (result < 1) return result;

    // A network that cannot be read is not opened as an empty one.
    auto failed = [this](std::unique_ptr<pb::datastore>& ds) {
        if (ds) return false;
        const auto failure = sqlca.saved_state();
        closedatabase();
        sqlca.restore(failure);
        return true;
    };
    gds_system_vmx = retrieved(d_system_vmx(), [this](pb::datastore& ds) {
        namespace ix = system_vmx_indexes;
        key_index_ = ds.add_index({col::sys_group_no, col::sys_tap_no},
                                  ix::number_pair(col::sys_group_no, col::sys_tap_no));
        parent_index_ =
            ds.add_index({col::parent_kyv_qvr_group_no, col::parent_kyv_qvr_tap_no},
                         ix::number_pair(col::parent_kyv_qvr_group_no, col::parent_kyv_qvr_tap_no));
        add_rule_indexes(ds);
    });
    if (failed(gds_system_vmx)) return errormanagement("OpenDataBase");
    // A row that no record can stand for alone would be shown, searched or written as another:
    // the network is not opened until another tool has given each row a key of its own.
    if (const auto rows = rows_without_identity(*gds_system_vmx); !rows.empty()) {
        closedatabase();
        sqlca.set_error("Table system_vmx holds rows whose key this program cannot tell apart; "
                        "give each a whole number within 32 bits as group, tap and parent "
                        "number, with another tool, before the network is opened:\n" +
                        rows.substr(0, rows.size() - 1));
        return errormanagement("OpenDataBase");
    }
    for (auto [ds, object] : {std::pair{&gds_equipment, &d_equipment},
                              {&gds_control, &d_control},
                              {&gds_status, &d_status},
                              {&gds_type_status, &d_type_status},
                              {&gds_equipment_control, &d_equipment_control}}) {
        *ds = retrieved(object());
        if (failed(*ds)) return errormanagement("OpenDataBase");
    }
    return result;
}

long_t db_adressable::closedatabase() {
    gds_system_vmx.reset();
    gds_control.reset();
    gds_status.reset();
    gds_equipment.reset();
    gds_equipment_control.reset();
    gds_type_status.reset();
    sqlca.disconnect();
    db_status = errormanagement("CloseDataBase");
    return db_status;
}

long_t db_adressable::errormanagement(const std::string& function_name) {
    long_t code = sqlca.SQLCode < 0 ? -1 : (sqlca.SQLCode == 100 ? 0 : 1);
    if (db_messageactive && code < 1)
        pb::MessageBox("DataBase:  " + function_name,
                       std::string(code == -1 ? "ERROR(" : "WARNING(") +
                           std::to_string(sqlca.SQLDBCode) + ") " + sqlca.SQLErrText,
                       pb::icon::information);
    return code;
}

void db_adressable::messageactive(bool active) {
    db_messageactive = active;
}
void db_adressable::messageactivetoggle() {
    db_messageactive = !db_messageactive;
}
bool db_adressable::messageactivestatus() const {
    return db_messageactive;
}

void db_adressable::extracttapdata(long_t item_no, tap_data& tap) {
    auto& ds = system_vmx();
    if (item_no < 1 || item_no > ds.rowcount()) return;
    tap.changed = false;
    tap.from_database = true;
    auto number = [&](const char* c) { return ds.getitemnumber(item_no, c); };
    auto text = [&](const char* c) { return ds.getitemstring(item_no, c); };
    tap.group_no = number("sys_group_no");
    tap.tap_no = number("sys_tap_no");
    tap.tech_detail = text("sys_tech_detail");
    tap.level = number("sys_level");
    tap.weight = number("sys_weight");
    tap.last_update = ds.getitemdate(item_no, "sys_up_date");
    tap.client_alias = text("sys_alias1");
    tap.local_alias = text("sys_alias2");
    tap.control = text("sys_alias3");
    tap.address = text("sys_address");
    tap.status = text("sys_status");
    tap.equipment_type = text("equipment_type");
    tap.couleur = text("couleur");
    tap.parent_group_no = number("parent_kyv_qvr_group_no");
    tap.parent_tap_no = number("parent_kyv_qvr_tap_no");
    tap.base_status = text("base_status");
    tap.user_field1 = text("user_field1");
    tap.user_field2 = text("user_field2");
    tap.user_field3 = text("user_field3");

    for (auto* key : {&tap.group_no, &tap.tap_no, &tap.parent_group_no, &tap.parent_tap_no})
        if (!*key) *key = -1;
    for (auto* s : {&tap.tech_detail, &tap.client_alias, &tap.local_alias, &tap.control,
                    &tap.address, &tap.status, &tap.equipment_type, &tap.couleur, &tap.base_status,
                    &tap.user_field1, &tap.user_field2, &tap.user_field3})
        if (!*s) *s = "";
}

pb::nstring db_adressable::buildlocalalias(const tap_data& tap) const {
    return pb::join({tap.equipment_type, std::string("@"), pb::String(tap.group_no),
                     std::string("_"), pb::String(tap.tap_no)});
}

void db_adressable::updatelocalalias(tap_data& tap) {
    tap.changed = true;
    tap.local_alias = buildlocalalias(tap);
}

long_t db_adressable::find_key(pb::nlong group_no, pb::nlong tap_no) {
    auto& ds = system_vmx();
    long_t n = ds.rowcount();
    if (!group_no || !tap_no) return 0;
    long_t row = ds.find_indexed(key_index_, system_vmx_indexes::key(*group_no, *tap_no), 1, n);
    return (row < 1 || row > n) ? 0 : row;
}

long_t db_adressable::gettapdata(pb::nlong group_no, pb::nlong tap_no, tap_data& tap) {
    long_t row = find_key(group_no, tap_no);
    if (row == 0) return 0;
    extracttapdata(row, tap);
    return 1;
}

long_t db_adressable::getchildrentap(pb::nlong dadgroup, pb::nlong dadtap,
                                     pb::array<tap_data>& children) {
    auto& ds = system_vmx();
    long_t n = ds.rowcount();
    if (!dadgroup || !dadtap) return 0;
    const pb::condition not_root = [](const pb::row_ref& r) {
        return pb::tri_or(pb::operator_not(pb::equal(r.number(col::sys_group_no), pb::nlong(0))),
                          pb::operator_not(pb::equal(r.number(col::sys_tap_no), pb::nlong(0))));
    };
    const auto key = system_vmx_indexes::key(*dadgroup, *dadtap);
    long_t count = 0;
    for (long_t start = 1; start <= n;) {
        long_t row = ds.find_indexed(parent_index_, key, start, n, not_root);
        if (row < 1 || row > n) break;
        tap_data child;
        extracttapdata(row, child);
        children.set(++count, child);
        start = row + 1;
    }
    return count;
}

long_t db_adressable::totaltaps() {
    return std::max<long_t>(system_vmx().rowcount() - 1, 0);
}

long_t db_adressable::send_write(pb::write_transaction& write, const std::string& function_name) {
    // A change that does not reach the table is not kept pending either: the rows show what the
    // table holds, and the next write of any row does not carry it along.
    std::optional<std::pair<pb::nlong, pb::nlong>> missing;
    const auto outcome = write.commit([&] { return parents_stored(missing); });
    parent_checks_.clear();
    // Shown once the transaction has ended, so that no lock is held while the operator reads.
    if (outcome == pb::write_transaction::outcome::vetoed && missing)
        return refuse_missing_parent(missing->first, missing->second);
    long_t r = errormanagement(function_name);
    if (outcome != pb::write_transaction::outcome::refused || r < 1) return r;
    pb::MessageBox(function_name, not_accepted, pb::icon::information);
    return -2;
}

// Memory may not know that another program deleted a parent a moment ago; the table read
// inside the write's transaction does, and on a server the parent is kept until the COMMIT.
bool db_adressable::parents_stored(std::optional<std::pair<pb::nlong, pb::nlong>>& missing) {
    auto& ds = system_vmx();
    std::set<std::pair<long_t, long_t>> checked;
    for (const auto& [group, tap] : parent_checks_) {
        const long_t row = find_key(group, tap);
        if (row == 0) continue; // deleted again by the same action
        const auto parent_group = ds.getitemnumber(row, "parent_kyv_qvr_group_no");
        const auto parent_tap = ds.getitemnumber(row, "parent_kyv_qvr_tap_no");
        if (!parent_group || !parent_tap) continue; // refused before it was set
        if (!checked.insert({*parent_group, *parent_tap}).second) continue;
        const auto held = pb::holds_key(sqlca, ds.object(),
                                        {std::int64_t{*parent_group}, std::int64_t{*parent_tap}});
        if (!held) return false;
        if (!*held) {
            missing.emplace(parent_group, parent_tap);
            return false;
        }
    }
    return true;
}

long_t db_adressable::refuse_missing_parent(const pb::nlong& group, const pb::nlong& tap) {
    pb::MessageBox("ModifyTapData",
                   "The input is not written: its parent input (" + pb::String(group).value_or("") +
                       ", " + pb::String(tap).value_or("") + ") is not in the database.",
                   pb::icon::exclamation);
    return parent_missing;
}

void db_adressable::begin_action() {
    if (action_depth_++ > 0) return;
    action_result_ = 1;
    action_wait_ = std::make_unique<pb::database_wait>();
}

void db_adressable::fail_action(long_t code) {
    if (action_depth_ > 0 && action_result_ > 0) action_result_ = code;
}

void db_adressable::abandon_action() {
    fail_action(0);
    end_action({});
}

long_t db_adressable::end_action(const std::string& function_name) {
    if (action_depth_ == 0) return -1;
    if (--action_depth_ > 0) return action_result_;
    const long_t result = action_result_;
    action_result_ = 1;
    const auto wait = std::move(action_wait_);
    auto& ds = system_vmx();
    if (result < 1 || ds.modifiedcount() + ds.deletedcount() == 0) {
        ds.undo_pending();
        parent_checks_.clear();
        return result;
    }
    pb::write_transaction write(ds, sqlca);
    return send_write(write, function_name);
}

long_t db_adressable::modifytapdata(long_t row, tap_data& tap) {
    if (!tap.changed) return 0;
    auto& ds = system_vmx();
    if (row < 1 || row > ds.rowcount()) return -1;
    tap_data stored;
    extracttapdata(row, stored);

    // The columns to set, decided before any is set: a write that must be refused leaves the
    // row set as it was.
    std::vector<std::pair<int, pb::cell>> changes;
    // Level, weight and date are written null or not, but only when they differ from what the
    // row reads as: a value that the record cannot hold exactly is not replaced by its reading.
    auto write_differing = [&](int column, const auto& mine, const auto& theirs) {
        if (mine != theirs) changes.emplace_back(column, cell_of(mine));
    };
    write_differing(col::sys_level, tap.level, stored.level);
    write_differing(col::sys_weight, tap.weight, stored.weight);
    write_differing(col::sys_up_date, tap.last_update, stored.last_update);

    auto write = [&](int column, const auto& mine, const auto& theirs) {
        if (mine && theirs && *mine != *theirs) changes.emplace_back(column, cell_of(mine));
    };
    write(col::sys_group_no, tap.group_no, stored.group_no);
    write(col::sys_tap_no, tap.tap_no, stored.tap_no);
    write(col::sys_tech_detail, tap.tech_detail, stored.tech_detail);
    write(col::sys_alias1, tap.client_alias, stored.client_alias);
    write(col::sys_alias2, tap.local_alias, stored.local_alias);
    write(col::sys_alias3, tap.control, stored.control);
    write(col::sys_address, tap.address, stored.address);
    write(col::sys_status, tap.status, stored.status);
    write(col::equipment_type, tap.equipment_type, stored.equipment_type);
    write(col::couleur, tap.couleur, stored.couleur);
    write(col::parent_kyv_qvr_group_no, tap.parent_group_no, stored.parent_group_no);
    write(col::parent_kyv_qvr_tap_no, tap.parent_tap_no, stored.parent_tap_no);
    write(col::base_status, tap.base_status, stored.base_status);
    write(col::user_field1, tap.user_field1, stored.user_field1);
    write(col::user_field2, tap.user_field2, stored.user_field2);
    write(col::user_field3, tap.user_field3, stored.user_field3);

    if (long_t refused = refused_write(ds, row, stored, changes); refused < 0) {
        fail_action(refused);
        return refused;
    }

    std::optional<pb::write_transaction> write_row;
    if (action_depth_ == 0) write_row.emplace(ds, sqlca);
    for (const auto& [column, value] : changes)
        ds.setitem(row, column, value);
    long_t r = write_row ? send_write(*write_row, "ModifyTapData") : 1;
    if (r > 0) {
        tap.changed = false;
        tap.from_database = true;
    }
    return r;
}

long_t db_adressable::refused_write(pb::datastore& ds, long_t row, const tap_data& stored,
                                    const std::vector<std::pair<int, pb::cell>>& changes) {
    const auto& columns = ds.object().columns;
    // A text the column cannot hold would be cut off or refused by the database, or, where the
    // schema does not check lengths, stored so that the network can no longer be read whole.
    for (const auto& [column, value] : changes) {
        const auto* text = std::get_if<std::string>(&value);
        const auto& def = columns[static_cast<std::size_t>(column - 1)];
        if (!text || def.type != pb::coltype::text) continue;
        const auto length = characters(*text);
        if (length <= static_cast<std::size_t>(def.length)) continue;
        pb::MessageBox("ModifyTapData",
                       "The input is not written: the text for " + field_name(column, def.name) +
                           " has " + std::to_string(length) +
                           " characters, the field holds at most " + std::to_string(def.length) +
                           ".",
                       pb::icon::exclamation);
        return text_too_long;
    }
    // An input is stored only under a parent that has a row, so that it can be reached from the
    // root. A new row has none yet (it reads as parent -1, -1); the root stands on itself.
    auto after = [&](int column, const pb::nlong& was) -> pb::nlong {
        for (const auto& [c, value] : changes)
            if (c == column) {
                if (const auto* n = std::get_if<std::int64_t>(&value)) return long_t(*n);
                return std::nullopt;
            }
        return was;
    };
    const bool is_new = pb::is_null(ds.getitem(row, col::sys_group_no)) &&
                        pb::is_null(ds.getitem(row, col::sys_tap_no));
    const bool parent_changes =
        is_new || std::any_of(changes.begin(), changes.end(), [](const auto& change) {
            return change.first == col::parent_kyv_qvr_group_no ||
                   change.first == col::parent_kyv_qvr_tap_no;
        });
    if (!parent_changes) return 0;
    if (after(col::sys_group_no, stored.group_no) == 0 &&
        after(col::sys_tap_no, stored.tap_no) == 0)
        return 0;
    const auto parent_group = after(col::parent_kyv_qvr_group_no, stored.parent_group_no);
    const auto parent_tap = after(col::parent_kyv_qvr_tap_no, stored.parent_tap_no);
    if (find_key(parent_group, parent_tap) == 0)
        return refuse_missing_parent(parent_group, parent_tap);
    const auto group = after(col::sys_group_no, stored.group_no);
    const auto tap = after(col::sys_tap_no, stored.tap_no);
    if (group && tap) parent_checks_.emplace_back(*group, *tap);
    return 0;
}

long_t db_adressable::settap(tap_data& tap) {
    long_t row = find_key(tap.group_no, tap.tap_no);
    if (row == 0) return 0;
    return modifytapdata(row, tap);
}

long_t db_adressable::inserttap(tap_data& tap) {
    auto& ds = system_vmx();
    long_t row = ds.insertrow();
    if (row < 1) return -1;
    long_t r = modifytapdata(row, tap);
    // A refused insert has already been taken back with the rest of the write; an unsent one
    // is removed here.
    if (r < 1 && row <= ds.rowcount()) ds.deleterow(row);
    return r;
}

long_t db_adressable::insert_copy(const tap_data& from_tap, tap_data& to_tap) {
    auto& ds = system_vmx();
    const long_t source = find_key(from_tap.group_no, from_tap.tap_no);
    if (source == 0) return inserttap(to_tap);
    long_t row = ds.insertrow_copy(source);
    if (row < 1) return -1;
    // The key starts empty, as in any new row: the write sets it and checks the parent.
    ds.setitem(row, col::sys_group_no, pb::cell{});
    ds.setitem(row, col::sys_tap_no, pb::cell{});
    long_t r = modifytapdata(row, to_tap);
    if (r < 1 && row <= ds.rowcount()) ds.deleterow(row);
    return r;
}

long_t db_adressable::deletetap(tap_data& tap) {
    long_t row = find_key(tap.group_no, tap.tap_no);
    if (row == 0) return 0;
    auto& ds = system_vmx();
    if (ds.deleterow(row) <= 0) return 0;
    long_t r = 1;
    if (action_depth_ == 0) {
        pb::write_transaction delete_row(ds, sqlca);
        r = send_write(delete_row, "DeleteTap");
    }
    if (r > 0) {
        tap.changed = false;
        tap.from_database = false;
    }
    return r;
}

long_t db_adressable::movetap(tap_data& from_tap, tap_data& to_tap) {
    if (!from_tap.from_database) return -1;
    if (to_tap.from_database) return -2;

    to_tap.address = from_tap.address;
    updatelocalalias(to_tap);
    if (pb::is_true(pb::equal(from_tap.client_alias, from_tap.local_alias)))
        to_tap.client_alias = to_tap.local_alias;
    else
        to_tap.client_alias = from_tap.client_alias;

    const tap_data from_as_given = from_tap;
    write_action move(*this);
    long_t r = insert_copy(from_tap, to_tap);
    if (r <= 0) return r;

    pb::array<tap_data> children;
    long_t n = getchildrentap(from_tap.group_no, from_tap.tap_no, children);
    for (long_t i = 1; i <= n; ++i) {
        auto& child = children[i];
        child.changed = true;
        child.parent_group_no = to_tap.group_no;
        child.parent_tap_no = to_tap.tap_no;
        settap(child);
    }

    updatelocalalias(from_tap);
    from_tap.changed = true;
    from_tap.client_alias = from_tap.local_alias;
    from_tap.address = "";
    deletetap(from_tap);
    r = move.end("ModifyTapData");
    if (r < 1) {
        from_tap = from_as_given;
        to_tap.changed = true;
        to_tap.from_database = false;
    }
    return r;
}

} // namespace tabulon
