#include "app/database_session.h"

#include "platform/globals.h"
#include "platform/messagebox.h"
#include "tabulon/globals.h"
#include "widgets/pointer.h"

#include <QFileInfo>
#include <QString>

#include <odbcinst.h>

#include <cstdio>

namespace tapmanager {

namespace {

// A data source of the SQLite driver names its database file. One that is missing (or that the
// driver, without NoCreat, replaced by an empty one) fails with a text that names no file: "connect
// failed", "no such table". Empty when there is nothing to add.
std::string missing_database_file(const std::string& dsn) {
    char driver[256] = "";
    char file[4096] = "";
    SQLGetPrivateProfileString(dsn.c_str(), "Driver", "", driver, sizeof driver, "odbc.ini");
    if (!QString::fromLocal8Bit(driver).contains(QStringLiteral("sqlite"), Qt::CaseInsensitive))
        return {};
    SQLGetPrivateProfileString(dsn.c_str(), "Database", "", file, sizeof file, "odbc.ini");
    const QFileInfo info(QString::fromLocal8Bit(file));
    if (!*file || info.size() > 0) return {};
    return std::string("The database file ") + file + " of data source " + dsn +
           (info.exists() ? " is empty: it was missing when the driver opened it."
                          : " is missing.");
}

} // namespace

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
    std::string error = sqlca.SQLErrText;
    if (const auto missing = missing_database_file(sqlca.Database); !missing.empty())
        error += "\n" + missing;
    std::fprintf(stderr, "tapmanager: cannot open the network database: %s\n", error.c_str());
    if (show)
        pb::MessageBox("Tap manager", "The network database cannot be opened.\n" + error,
                       pb::icon::stopsign);
    return false;
}

} // namespace tapmanager
