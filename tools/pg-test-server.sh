# shellcheck shell=bash
# Sourced by setup.sh: a throw-away PostgreSQL server on loopback for the test suite.
# pg_test_server_start starts it and exports where it listens; pg_test_server_stop ends it and
# removes its folder, also after a start that failed half-way. Set the trap for the stop before
# the start. PG_TEST_BINDIR names the server's programs (default: the newest installed);
# PG_TEST_PASSWORD the password of its role "DBA".

pg_test_server_start() {
    local port last_port password=${PG_TEST_PASSWORD:-}
    PG_TEST_BINDIR=${PG_TEST_BINDIR:-$(printf "%s\n" /usr/lib/postgresql/*/bin | sort -V | tail -n 1)}
    PG_TEST_RUN=()
    PG_TEST_DATA=$(mktemp -d "${TMPDIR:-/tmp}/tapmanager-pg.XXXXXX")
    if [ ! -x "$PG_TEST_BINDIR/initdb" ]; then
        echo "pg-test-server: no PostgreSQL server programs in '$PG_TEST_BINDIR'" >&2
        return 1
    fi
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres: "$PG_TEST_DATA"
        chmod 755 "$PG_TEST_DATA"
        PG_TEST_RUN=(runuser -u postgres --)
    fi
    "${PG_TEST_RUN[@]}" "$PG_TEST_BINDIR/initdb" -D "$PG_TEST_DATA/db" -U postgres --auth-local=trust \
        --auth-host=scram-sha-256 -E UTF8 --no-sync >/dev/null
    # The port is the first one that the server itself can bind: a port that another program
    # (another test run's server) took meanwhile makes the start fail, and the next is tried.
    port=55432
    last_port=$((port + 200))
    while :; do
        rm -f "$PG_TEST_DATA/server.log"
        if "${PG_TEST_RUN[@]}" "$PG_TEST_BINDIR/pg_ctl" -D "$PG_TEST_DATA/db" -l "$PG_TEST_DATA/server.log" -w \
            -o "-c listen_addresses=127.0.0.1 -p $port -k $PG_TEST_DATA -c fsync=off -c max_connections=200" \
            start >/dev/null 2>&1; then
            break
        fi
        if [ "$port" -ge "$last_port" ] || ! grep -q "Address already in use" "$PG_TEST_DATA/server.log"; then
            cat "$PG_TEST_DATA/server.log" >&2 || true
            echo "pg-test-server: the PostgreSQL test server did not start" >&2
            return 1
        fi
        port=$((port + 1))
    done
    "${PG_TEST_RUN[@]}" "$PG_TEST_BINDIR/psql" -q -h "$PG_TEST_DATA" -p "$port" -U postgres -d postgres \
        -v ON_ERROR_STOP=1 -v pw="$password" <<'SQL'
CREATE ROLE "DBA" LOGIN CREATEDB PASSWORD :'pw';
SQL
    cat > "$PG_TEST_DATA/odbc.ini" <<INI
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
        sed 's/^CommLog=1/CommLog=0/' /etc/odbcinst.ini > "$PG_TEST_DATA/odbcinst.ini"
        export ODBCSYSINI=$PG_TEST_DATA
    fi
    export TAPMANAGER_TEST_PG_HOST=127.0.0.1
    export TAPMANAGER_TEST_PG_PORT=$port
    export TAPMANAGER_TEST_PG_USER=DBA
    export TAPMANAGER_TEST_PG_PASSWORD=$password
    export TAPMANAGER_TEST_PG_ODBCINI=$PG_TEST_DATA/odbc.ini
    echo "PostgreSQL test server on 127.0.0.1:$port"
}

pg_test_server_stop() {
    [ -n "${PG_TEST_DATA:-}" ] || return 0
    if [ -f "$PG_TEST_DATA/db/postmaster.pid" ]; then
        "${PG_TEST_RUN[@]}" "$PG_TEST_BINDIR/pg_ctl" -D "$PG_TEST_DATA/db" -m fast -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$PG_TEST_DATA"
    PG_TEST_DATA=
}
