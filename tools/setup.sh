#!/usr/bin/env bash
# Prepares a Debian 12 machine for the tap manager, then runs the program ("run") or the whole
# test suite under the address and undefined-behaviour sanitizers ("test"). Safe to run again:
# a user's database, INI file and data sources are kept.
set -euo pipefail

# What building and running the programs needs.
run_packages=(build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-serialport-dev libgl-dev fonts-liberation
    unixodbc unixodbc-dev odbcinst libsqliteodbc odbc-postgresql sqlite3 libabsl-dev)
# What the test suite, the benchmark and the fuzzers need besides.
test_packages=(python3 postgresql libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-format clang-tidy xvfb xdotool x11-utils openbox imagemagick
    iproute2)

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$top/build
# How long package installation waits for another program's package manager lock, in seconds.
apt_lock_wait=300
apt_lock_poll=3

say() { echo "tools/setup.sh: $*" >&2; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# apt-get as root, again while another apt or dpkg run (an automatic update) holds the lock.
apt_get() {
    local log waited=0 status
    log=$(mktemp)
    while :; do
        status=0
        as_root env DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>&1 | tee "$log" || status=$?
        if [ "$status" -eq 0 ]; then rm -f "$log"; return 0; fi
        if ! grep -Eq 'Could not get lock|Unable to lock|Unable to acquire the dpkg frontend lock' "$log" ||
            [ "$waited" -ge "$apt_lock_wait" ]; then
            rm -f "$log"
            return "$status"
        fi
        [ "$waited" -gt 0 ] || say "another program is using the package manager; waiting up to $((apt_lock_wait / 60)) minutes for it to finish"
        sleep "$apt_lock_poll"
        waited=$((waited + apt_lock_poll))
    done
}

install_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
        say "these packages are missing and installing them needs root, but sudo is not installed: run 'apt-get install ${missing[*]}' as root, or run this script as root"
        exit 1
    fi
    echo "installing: ${missing[*]}"
    apt_get update -q
    apt_get install -y -q --no-install-recommends "${missing[@]}"
}

# Configures build/ with the given cache settings. A build/ made with another generator is kept
# with its generator; one that cannot be configured again (made for another source folder, or
# with a generator that is not there) is made afresh.
configure_build() {
    if [ -f "$build/CMakeCache.txt" ]; then
        local source_dir generator make_program
        source_dir=$(cache_value CMAKE_HOME_DIRECTORY)
        generator=$(cache_value CMAKE_GENERATOR)
        make_program=$(cache_value CMAKE_MAKE_PROGRAM)
        if [ "$source_dir" -ef "$top" ] && [ -n "$generator" ] && command -v "$make_program" >/dev/null &&
            cmake --help | grep -E "^[* ] $generator( *=|$)" >/dev/null; then
            cmake -S "$top" -B "$build" "$@" >/dev/null
            return
        fi
        say "build/ was made for ${source_dir:-another source folder} with generator '${generator:-unknown}'; making it afresh"
        rm -rf "$build"
    fi
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

# The given targets, or all.
build_targets() {
    local targets=()
    [ $# -eq 0 ] || targets=(--target "$@")
    cmake --build "$build" --config RelWithDebInfo -j "$(nproc)" "${targets[@]}"
}

cache_value() {
    sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}

# The user's home as unixODBC sees it (the passwd entry, not $HOME).
odbc_home=$(getent passwd "$(id -un)" | cut -d: -f6)
data_dir=${XDG_DATA_HOME:-$odbc_home/.local/share}/tapmanager
config_dir=${XDG_CONFIG_HOME:-$odbc_home/.config}/tapmanager
database_file=$data_dir/kyvctrl.db
ini_file=$config_dir/tapmanager.ini

# The database is written beside its place and renamed into it, so it is there whole or not at
# all; what an interrupted run left beside it is thrown away. One set-up at a time does this.
prepare_embedded_database() {
    mkdir -p "$data_dir" "$config_dir"
    local lock
    exec {lock}<"$data_dir"
    flock "$lock"
    if [ ! -e "$database_file" ]; then
        rm -f "$database_file.new" "$database_file.new-journal"
        { echo 'BEGIN;'; cat "$top/tabulon/schema/sqlite.sql" "$top/tabulon/schema/demo.sql"; echo 'COMMIT;'; } |
            sqlite3 -bail "$database_file.new"
        mv "$database_file.new" "$database_file"
    fi
    if ! odbcinst -q -s -n kyvctrl >/dev/null 2>&1; then
        local template
        template=$(mktemp)
        printf '[kyvctrl]\nDescription=Tap network (embedded)\nDriver=SQLite3\nDatabase=%s\nTimeout=2000\nNoCreat=1\n' \
            "$database_file" > "$template"
        odbcinst -i -s -h -f "$template" >/dev/null
        rm -f "$template"
    fi
    if [ ! -e "$ini_file" ]; then
        cp "$top/app/tapmanager.ini" "$ini_file.new"
        mv "$ini_file.new" "$ini_file"
    fi
    exec {lock}>&-
}

# The suite with a PostgreSQL server of its own, stopped and removed however this ends.
run_test_suite() {
    # shellcheck source=tools/pg-test-server.sh
    source "$top/tools/pg-test-server.sh"
    trap pg_test_server_stop EXIT
    PG_TEST_PASSWORD=$(cache_value TAPMANAGER_DEFAULT_DB_PASSWORD) pg_test_server_start
    export QT_QPA_PLATFORM=offscreen
    ctest --test-dir "$build" -C RelWithDebInfo --output-on-failure -j "$(nproc)" "$@"
}

main() {
    local mode=${1:-run}
    shift || true
    case "$mode" in
    run)
        install_packages "${run_packages[@]}"
        if [ -f "$build/CMakeCache.txt" ]; then configure_build; else configure_build -DBUILD_TESTING=OFF; fi
        build_targets tapmanager vaxel9 devicesim setup setup_democd
        prepare_embedded_database
        # A build/ that the test suite made has the sanitizers; leaks at exit are its concern.
        if [ -n "$(cache_value TAPMANAGER_SANITIZE)" ]; then
            export ASAN_OPTIONS=detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}
        fi
        exec "$build/bin/tapmanager" "$ini_file" "$@"
        ;;
    test)
        install_packages "${run_packages[@]}" "${test_packages[@]}"
        configure_build -DBUILD_TESTING=ON -DTAPMANAGER_SANITIZE=address,undefined -DTAPMANAGER_WARNINGS_AS_ERRORS=ON
        build_targets
        prepare_embedded_database
        run_test_suite "$@"
        ;;
    *)
        echo "usage: $0 run|test [arguments]" >&2
        exit 2
        ;;
    esac
}

# Sourced (by its tests), it only defines.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then main "$@"; fi
