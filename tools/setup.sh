#!/usr/bin/env bash
# Prepares a Debian 12 machine for the tap manager, then runs the program ("run") or the whole
# test suite ("test"). Safe to run again: a user's database, INI file and data sources are kept.
set -euo pipefail

mode=${1:-run}
shift || true
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
    local wanted=(build-essential cmake ninja-build pkg-config
        qt6-base-dev qt6-serialport-dev libgl-dev fonts-liberation
        unixodbc unixodbc-dev odbcinst libsqliteodbc odbc-postgresql sqlite3 python3
        postgresql libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
        xvfb xdotool x11-utils)
    local missing=()
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "installing: ${missing[*]}"
        as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
}

build_all() {
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j "$(nproc)"
}

# The user's home as unixODBC sees it (the passwd entry, not $HOME).
odbc_home=$(getent passwd "$(id -un)" | cut -d: -f6)
data_dir=${XDG_DATA_HOME:-$odbc_home/.local/share}/tapmanager
config_dir=${XDG_CONFIG_HOME:-$odbc_home/.config}/tapmanager
database_file=$data_dir/kyvctrl.db
ini_file=$config_dir/tapmanager.ini

prepare_embedded_database() {
    mkdir -p "$data_dir" "$config_dir"
    if [ ! -e "$database_file" ]; then
        sqlite3 -bail "$database_file.new" < "$top/tabulon/schema/sqlite.sql"
        sqlite3 -bail "$database_file.new" < "$top/tabulon/schema/demo.sql"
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
        cp "$top/app/tapmanager.ini" "$ini_file"
    fi
}

case "$mode" in
run)
    install_packages
    build_all
    prepare_embedded_database
    exec "$build/bin/tapmanager" "$ini_file" "$@"
    ;;
test)
    install_packages
    build_all
    prepare_embedded_database
    # shellcheck source=tools/pg-test-server.sh
    source "$top/tools/pg-test-server.sh"
    pg_test_server_start "$build/pg-test"
    trap pg_test_server_stop EXIT
    export QT_QPA_PLATFORM=offscreen
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
    ;;
*)
    echo "usage: $0 run|test [arguments]" >&2
    exit 2
    ;;
esac
