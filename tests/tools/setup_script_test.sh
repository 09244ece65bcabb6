#!/usr/bin/env bash
# Cases of tools/setup.sh. Each runs its functions in a scratch HOME and XDG folders of its own,
# with stand-ins for the programs that would change the machine (apt-get, sudo, dpkg-query, id);
# the user's files are never read or written.
# usage: setup_script_test.sh [case name...]
set -uo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
script=$top/tools/setup.sh
scratch=$(mktemp -d "${TMPDIR:-/tmp}/setup-script-test.XXXXXX")
# The PostgreSQL server runs as user postgres when the tests run as root.
chmod 755 "$scratch"
trap 'rm -rf "$scratch"' EXIT
passed=0
failed=0

# A folder of links to the tools named, for a PATH that lacks everything else (sudo).
tool_folder() {
    local dir=$1 tool
    shift
    mkdir -p "$dir"
    for tool in "$@"; do
        ln -sf "$(command -v "$tool")" "$dir/$tool"
    done
}

# A fresh case folder: home, XDG folders, data sources file, a folder of stand-ins first on PATH.
# Stand-ins: dpkg-query reports the packages listed in $case/installed as installed; apt-get
# records its arguments in $case/apt.log and fails as a locked package manager while
# $case/apt.locked exists (once only where $case/apt.freed_after_refusal exists too); id reports user $FAKE_UID when it is set.
new_case() {
    case_dir=$scratch/$1
    mkdir -p "$case_dir/home" "$case_dir/data" "$case_dir/config" "$case_dir/fakes"
    : > "$case_dir/installed"
    cat > "$case_dir/fakes/dpkg-query" <<EOF
#!/bin/bash
p=\${!#}
grep -qx "\$p" "$case_dir/installed" && printf 'install ok installed' && exit 0
exit 1
EOF
    cat > "$case_dir/fakes/apt-get" <<EOF
#!/bin/bash
if [ -e "$case_dir/apt.locked" ]; then
    echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
    echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
    [ ! -e "$case_dir/apt.freed_after_refusal" ] || rm -f "$case_dir/apt.locked"
    exit 100
fi
echo "\$*" >> "$case_dir/apt.log"
EOF
    cat > "$case_dir/fakes/id" <<EOF
#!/bin/bash
if [ "\$*" = "-u" ] && [ -n "\${FAKE_UID:-}" ]; then echo "\$FAKE_UID"; exit 0; fi
exec $(command -v id) "\$@"
EOF
    chmod +x "$case_dir/fakes/"*
    case_path=$case_dir/fakes:$PATH
}

# Runs the shell text with setup.sh's functions in the case's environment; output in
# $case_dir/out and $case_dir/err, exit status in $status.
setup_sh() {
    env HOME="$case_dir/home" XDG_DATA_HOME="$case_dir/data" XDG_CONFIG_HOME="$case_dir/config" \
        ODBCINI="$case_dir/home/.odbc.ini" TMPDIR="$case_dir" PATH="$case_path" \
        bash -c "source '$script'; $1" > "$case_dir/out" 2> "$case_dir/err"
    status=$?
}

# Shell text that runs the command twice at once and fails when either failed.
twice() { echo "($1) & a=\$!; ($1) & b=\$!; wait \$a; s=\$?; wait \$b; exit \$((s | \$?))"; }

problem=
expect() {
    if ! eval "$1"; then problem+="  expected: $1"$'\n'; fi
}

# Sorted by the user's files first, then installation, then build/, then the test server.
run_case() {
    local name=$1
    problem=
    "case_$name"
    if [ -z "$problem" ]; then
        echo "ok   $name"
        passed=$((passed + 1))
    else
        echo "FAIL $name"
        printf '%s' "$problem"
        sed 's/^/  out: /' "$case_dir/out" 2>/dev/null | tail -n 20
        sed 's/^/  err: /' "$case_dir/err" 2>/dev/null | tail -n 20
        failed=$((failed + 1))
    fi
}

database=kyvctrl.db
demo_inputs() { sqlite3 "$case_dir/data/tapmanager/$database" 'SELECT count(*) FROM system_vmx' 2>/dev/null; }

# --- the user's database, INI file and data source

case_fresh_set_up_creates_the_database_data_source_and_ini() {
    new_case fresh
    setup_sh prepare_embedded_database
    expect '[ $status -eq 0 ]'
    expect '[ "$(demo_inputs)" -gt 0 ]'
    expect 'cmp -s "$top/app/tapmanager.ini" "$case_dir/config/tapmanager/tapmanager.ini"'
    expect 'grep -qx "Database=$case_dir/data/tapmanager/$database" "$case_dir/home/.odbc.ini"'
}

case_stale_new_file_of_an_interrupted_run_is_recovered() {
    new_case stale
    mkdir -p "$case_dir/data/tapmanager"
    sqlite3 "$case_dir/data/tapmanager/$database.new" < "$top/tabulon/schema/sqlite.sql"
    setup_sh prepare_embedded_database
    expect '[ $status -eq 0 ]'
    expect '[ "$(demo_inputs)" -gt 0 ]'
    expect '[ ! -e "$case_dir/data/tapmanager/$database.new" ]'
}

case_interrupted_run_leaves_no_database_and_the_next_completes_it() {
    new_case interrupted
    # sqlite3 stops the run like Ctrl-C half-way through the tables.
    cat > "$case_dir/fakes/sqlite3" <<EOF
#!/bin/bash
head -c 3000 | $(command -v sqlite3) "\$@"
kill -INT \$PPID
kill -INT \$\$
EOF
    chmod +x "$case_dir/fakes/sqlite3"
    setup_sh prepare_embedded_database
    expect '[ $status -ne 0 ]'
    expect '[ ! -e "$case_dir/data/tapmanager/$database" ]'
    rm "$case_dir/fakes/sqlite3"
    setup_sh prepare_embedded_database
    expect '[ $status -eq 0 ]'
    expect '[ "$(demo_inputs)" -gt 0 ]'
}

case_existing_database_ini_and_data_source_are_kept() {
    new_case existing
    mkdir -p "$case_dir/data/tapmanager" "$case_dir/config/tapmanager"
    sqlite3 "$case_dir/data/tapmanager/$database" 'CREATE TABLE mine (x); INSERT INTO mine VALUES (7);'
    printf '[Database]\nDatabase=elsewhere\n' > "$case_dir/config/tapmanager/tapmanager.ini"
    printf '[kyvctrl]\nDriver=SQLite3\nDatabase=/srv/network.db\n' > "$case_dir/home/.odbc.ini"
    cp "$case_dir/data/tapmanager/$database" "$case_dir/database.before"
    cp "$case_dir/config/tapmanager/tapmanager.ini" "$case_dir/ini.before"
    cp "$case_dir/home/.odbc.ini" "$case_dir/odbc.before"
    setup_sh prepare_embedded_database
    expect '[ $status -eq 0 ]'
    expect 'cmp -s "$case_dir/database.before" "$case_dir/data/tapmanager/$database"'
    expect 'cmp -s "$case_dir/ini.before" "$case_dir/config/tapmanager/tapmanager.ini"'
    expect 'cmp -s "$case_dir/odbc.before" "$case_dir/home/.odbc.ini"'
}

case_two_set_ups_at_once_write_one_database() {
    new_case concurrent
    setup_sh "$(twice prepare_embedded_database)"
    expect '[ $status -eq 0 ]'
    expect '[ "$(demo_inputs)" -gt 0 ]'
    expect '[ "$(grep -c "^\[kyvctrl\]" "$case_dir/home/.odbc.ini")" -eq 1 ]'
}

# --- package installation

# The case's PATH holds its stand-ins and the tools that setup.sh uses, but no sudo.
without_sudo() {
    tool_folder "$case_dir/bin" bash grep sed cat mktemp rm tee sleep env getent cut dirname
    case_path=$case_dir/fakes:$case_dir/bin
}

case_installed_packages_need_neither_root_nor_sudo() {
    new_case nothing_missing
    printf 'cmake\nsqlite3\n' > "$case_dir/installed"
    without_sudo
    setup_sh 'FAKE_UID=1000 install_packages cmake sqlite3'
    expect '[ $status -eq 0 ]'
    expect '[ ! -e "$case_dir/apt.log" ]'
}

case_missing_packages_without_root_and_sudo_say_what_to_do() {
    new_case no_sudo
    printf 'cmake\n' > "$case_dir/installed"
    without_sudo
    setup_sh 'FAKE_UID=1000 install_packages cmake sqlite3 ninja-build'
    expect '[ $status -ne 0 ]'
    expect '[ "$(wc -l < "$case_dir/err")" -eq 1 ]'
    expect 'grep -q "apt-get install sqlite3 ninja-build. as root, or run this script as root" "$case_dir/err"'
    expect '[ ! -e "$case_dir/apt.log" ]'
}

case_missing_packages_without_root_go_through_sudo() {
    new_case sudo
    cat > "$case_dir/fakes/sudo" <<EOF
#!/bin/bash
echo "sudo \$1" >> "$case_dir/sudo.log"
exec "\$@"
EOF
    chmod +x "$case_dir/fakes/sudo"
    setup_sh 'FAKE_UID=1000 install_packages sqlite3'
    expect '[ $status -eq 0 ]'
    expect 'grep -q "install -y -q --no-install-recommends sqlite3" "$case_dir/apt.log"'
    expect '[ "$(grep -c "^sudo env" "$case_dir/sudo.log")" -eq 2 ]'
}

case_locked_package_manager_is_waited_for() {
    new_case lock_freed
    touch "$case_dir/apt.locked" "$case_dir/apt.freed_after_refusal"
    setup_sh 'apt_lock_poll=1; install_packages sqlite3'
    expect '[ $status -eq 0 ]'
    expect 'grep -q "waiting up to 5 minutes" "$case_dir/err"'
    expect '[ "$(grep -c "waiting up to" "$case_dir/err")" -eq 1 ]'
    expect 'grep -qx "update -q" "$case_dir/apt.log"'
    expect 'grep -q "install -y -q --no-install-recommends sqlite3" "$case_dir/apt.log"'
}

case_lock_that_stays_held_fails_after_the_wait() {
    new_case lock_kept
    touch "$case_dir/apt.locked"
    setup_sh 'apt_lock_poll=1; apt_lock_wait=2; install_packages sqlite3'
    expect '[ $status -eq 100 ]'
    expect 'grep -q "Could not get lock" "$case_dir/out"'
    expect '[ ! -e "$case_dir/apt.log" ]'
}

case_other_apt_failure_is_not_waited_for() {
    new_case apt_fails
    printf '#!/bin/bash\necho "E: Unable to locate package sqlite3" >&2\nexit 100\n' > "$case_dir/fakes/apt-get"
    setup_sh 'apt_lock_poll=1; install_packages sqlite3'
    expect '[ $status -eq 100 ]'
    expect '! grep -q "waiting" "$case_dir/err"'
}

# --- build/

# cmake's cache of the build folder in the case folder.
build_cache() { sed -n "s/^$1:[A-Z]*=//p" "$case_dir/build/CMakeCache.txt"; }

case_build_folder_with_another_generator_is_reused() {
    new_case makefiles
    cmake -S "$top" -B "$case_dir/build" -G "Unix Makefiles" -DBUILD_TESTING=OFF > /dev/null
    setup_sh "build='$case_dir/build'; configure_build -DBUILD_TESTING=OFF"
    expect '[ $status -eq 0 ]'
    expect '[ "$(build_cache CMAKE_GENERATOR)" = "Unix Makefiles" ]'
    # A generator that cannot run here: build/ is made afresh.
    sed -i 's|^CMAKE_MAKE_PROGRAM:FILEPATH=.*|CMAKE_MAKE_PROGRAM:FILEPATH=/nonexistent/gmake|' \
        "$case_dir/build/CMakeCache.txt"
    setup_sh "build='$case_dir/build'; configure_build -DBUILD_TESTING=OFF"
    expect '[ $status -eq 0 ]'
    expect '[ "$(build_cache CMAKE_GENERATOR)" = "Ninja" ]'
    expect '[ ! -e "$case_dir/build/Makefile" ]'
}

case_build_folder_of_another_source_folder_is_made_afresh() {
    new_case moved
    mkdir -p "$case_dir/build"
    printf 'CMAKE_HOME_DIRECTORY:INTERNAL=/old/checkout\nCMAKE_GENERATOR:INTERNAL=Ninja\nCMAKE_MAKE_PROGRAM:FILEPATH=%s\n' \
        "$(command -v ninja)" > "$case_dir/build/CMakeCache.txt"
    setup_sh "build='$case_dir/build'; configure_build -DBUILD_TESTING=OFF"
    expect '[ $status -eq 0 ]'
    expect '[ "$(build_cache CMAKE_HOME_DIRECTORY)" = "$top" ]'
}

# --- the PostgreSQL test server

# A stand-in ctest: notes the server's port and folder, checks that the server answers, waits
# $CTEST_SLEEP seconds and ends with $CTEST_STATUS.
pg_case() {
    new_case "$1"
    mkdir -p "$case_dir/build"
    printf 'TAPMANAGER_DEFAULT_DB_PASSWORD:STRING=secret\n' > "$case_dir/build/CMakeCache.txt"
    cat > "$case_dir/fakes/ctest" <<EOF
#!/bin/bash
echo "\$TAPMANAGER_TEST_PG_PORT" >> "$case_dir/ports"
(exec 3<>/dev/tcp/127.0.0.1/\$TAPMANAGER_TEST_PG_PORT) 2>/dev/null || echo "server down" >> "$case_dir/ports"
sleep "\${CTEST_SLEEP:-0}"
exit "\${CTEST_STATUS:-0}"
EOF
    chmod +x "$case_dir/fakes/ctest"
}

port_answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
server_folders() { find "$case_dir" -maxdepth 1 -name 'tapmanager-pg.*' | wc -l; }

case_test_server_is_removed_after_a_failing_suite() {
    pg_case pg_suite_fails
    setup_sh "build='$case_dir/build'; CTEST_STATUS=8 run_test_suite"
    expect '[ $status -eq 8 ]'
    expect '[ "$(wc -l < "$case_dir/ports")" -eq 1 ]'
    expect '[ "$(server_folders)" -eq 0 ]'
    expect '! port_answers "$(head -n 1 "$case_dir/ports")"'
}

case_test_server_is_removed_when_the_run_is_stopped() {
    pg_case pg_stopped
    env HOME="$case_dir/home" TMPDIR="$case_dir" PATH="$case_path" CTEST_SLEEP=30 \
        bash -c "source '$script'; build='$case_dir/build'; run_test_suite" \
        > "$case_dir/out" 2> "$case_dir/err" &
    local pid=$!
    for _ in $(seq 100); do [ -s "$case_dir/ports" ] && break; sleep 0.2; done
    kill -TERM "$pid"
    wait "$pid"
    status=$?
    expect '[ $status -ne 0 ]'
    expect '[ "$(server_folders)" -eq 0 ]'
    expect '! port_answers "$(head -n 1 "$case_dir/ports")"'
}

case_test_server_that_fails_to_start_is_removed() {
    pg_case pg_start_fails
    local real
    real=$(printf '%s\n' /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
    mkdir -p "$case_dir/pgbin"
    ln -s "$real/initdb" "$real/postgres" "$real/psql" "$case_dir/pgbin/"
    printf '#!/bin/bash\necho "pg_ctl: could not start server" >&2\nexit 1\n' > "$case_dir/pgbin/pg_ctl"
    chmod +x "$case_dir/pgbin/pg_ctl"
    setup_sh "build='$case_dir/build'; PG_TEST_BINDIR='$case_dir/pgbin' run_test_suite"
    expect '[ $status -ne 0 ]'
    expect '[ ! -e "$case_dir/ports" ]'
    expect '[ "$(server_folders)" -eq 0 ]'
}

case_two_test_runs_at_once_take_two_ports() {
    pg_case pg_two_runs
    setup_sh "build='$case_dir/build'; export CTEST_SLEEP=3; $(twice run_test_suite)"
    expect '[ $status -eq 0 ]'
    expect '[ "$(sort -u "$case_dir/ports" | grep -c "^[0-9]")" -eq 2 ]'
    expect '! grep -q "server down" "$case_dir/ports"'
    expect '[ "$(server_folders)" -eq 0 ]'
}

all_cases=$(declare -F | sed -n 's/^declare -f case_//p')
if [ $# -gt 0 ]; then all_cases=$*; fi
have_server=$(printf '%s\n' /usr/lib/postgresql/*/bin/initdb | head -n 1)
for name in $all_cases; do
    if [[ $name == *test_server* || $name == *test_runs* ]] && [ ! -x "$have_server" ]; then
        echo "skip $name (no PostgreSQL server installed)"
        continue
    fi
    run_case "$name"
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
