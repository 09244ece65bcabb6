#include "app/database_session.h"

#include "platform/globals.h"
#include "platform/messagebox.h"
#include "tabulon/globals.h"

#include <cstdio>

namespace tapmanager {

database_session::database_session() {
    gestion_base = &db;
}

database_session::~database_session() {
    db.closedatabase();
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
