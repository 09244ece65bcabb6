# Sourced by setup.sh: a throw-away PostgreSQL server on loopback for the test suite.
# pg_test_server_start DIR starts it and exports where it listens; pg_test_server_stop ends it.

pg_test_server_start() {
    local base=$1 bindir port password
    bindir=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
    password=$(sed -n 's/^TAPMANAGER_DEFAULT_DB_PASSWORD:STRING=//p' "$top/build/CMakeCache.txt")
    PG_TEST_DATA=$(mktemp -d /tmp/tapmanager-pg.XXXXXX)
    PG_TEST_RUN=()
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres: "$PG_TEST_DATA"
        PG_TEST_RUN=(runuser -u postgres --)
    fi
    port=55432
    while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
    "${PG_TEST_RUN[@]}" "$bindir/initdb" -D "$PG_TEST_DATA/db" -U postgres --auth-local=trust \
        --auth-host=scram-sha-256 -E UTF8 --no-sync >/dev/null
    "${PG_TEST_RUN[@]}" "$bindir/pg_ctl" -D "$PG_TEST_DATA/db" -l "$PG_TEST_DATA/server.log" -w \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $PG_TEST_DATA -c fsync=off -c max_connections=200" \
        start >/dev/null
    PG_TEST_BINDIR=$bindir
    "${PG_TEST_RUN[@]}" "$bindir/psql" -q -h "$PG_TEST_DATA" -p "$port" -U postgres -d postgres \
        -v ON_ERROR_STOP=1 -v pw="$password" <<'SQL'
CREATE ROLE "DBA" LOGIN CREATEDB PASSWORD :'pw';
SQL
    mkdir -p "$base"
    cat > "$base/odbc.ini" <<INI
[kyvctrl_pg]
Description=Tap network (test server)
Driver=PostgreSQL Unicode
Servername=127.0.0.1
Port=$port
Database=postgres
CommLog=0
INI
    # The drivers as the system registers them, but without psqlODBC's communication log, which
    # the driver's own entry switches on and a data source cannot switch off for every call.
    if [ -f /etc/odbcinst.ini ]; then
        sed 's/^CommLog=1/CommLog=0/' /etc/odbcinst.ini > "$base/odbcinst.ini"
        export ODBCSYSINI=$base
    fi
    export TAPMANAGER_TEST_PG_HOST=127.0.0.1
    export TAPMANAGER_TEST_PG_PORT=$port
    export TAPMANAGER_TEST_PG_USER=DBA
    export TAPMANAGER_TEST_PG_PASSWORD=$password
    export TAPMANAGER_TEST_PG_ODBCINI=$base/odbc.ini
    echo "PostgreSQL test server on 127.0.0.1:$port"
}

pg_test_server_stop() {
    [ -n "${PG_TEST_DATA:-}" ] || return 0
    "${PG_TEST_RUN[@]}" "$PG_TEST_BINDIR/pg_ctl" -D "$PG_TEST_DATA/db" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$PG_TEST_DATA"
    PG_TEST_DATA=
}
