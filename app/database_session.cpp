#include "app/database_session.h"

#include "platform/globals.h"
#include "platform/messagebox.h"
#include "tabulon/globals.h"
#include "widgets/pointer.h"

#include <cstdio>

namespace tapmanager {

database_session::database_session() {
    gestion_base = &db;
    pb::ShowHourGlassWhileTheDatabaseWaits();
}

database_session::~database_session() {
    db.closedatabase();
    pb::set_database_wait_hook({});
    gestion_base = nullptr;
}

bool database_session::open(bool show) {
    if (db.opendatabase() >= 1) return true;
    std::fprintf(stderr, "tapmanager: cannot open the network database: %s\n",
                 sqlca.SQLErrText.c_str());
    if (show)
        pb::MessageBox("Tap manager", "The network database cannot be opened.\n" + sqlca.SQLErrText,
                       pb::icon::stopsign);
    return false;
}

} // namespace tapmanager
