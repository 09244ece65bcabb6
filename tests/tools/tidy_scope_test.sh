#!/usr/bin/env bash
# Which translation units the suite's clang-tidy run checks: in a scratch repository with the
# project's check script, each case changes files after the recorded clean commit.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tidy-scope-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failed=0

# A repository: lib/a.h included by lib/a.cpp and, through lib/b.h, by app/main.cpp; lib/c.cpp
# on its own.
make_repository() {
    rm -rf "$scratch/repo"
    mkdir -p "$scratch/repo/tools" "$scratch/repo/lib" "$scratch/repo/app"
    cd "$scratch/repo" || exit 1
    cp "$top/tools/check-sources.sh" tools/
    echo "Checks: '-*'" >.clang-tidy
    echo 'int a();' >lib/a.h
    printf '#include "lib/a.h"\nint a() { return 1; }\n' >lib/a.cpp
    printf '#include "a.h"\n' >lib/b.h
    printf '#include <lib/b.h>\nint main() { return a(); }\n' >app/main.cpp
    echo 'int c() { return 2; }' >lib/c.cpp
    git init -q . && git add . && git -c user.name=t -c user.email=t@t commit -qm base
    git rev-parse HEAD >tools/tidy-clean
    git add . && git -c user.name=t -c user.email=t@t commit -qm recorded
}

check() { # name expected-units change-command
    local name=$1 expected=$2 actual
    make_repository
    eval "$3"
    actual=$(bash tools/check-sources.sh tidy-units | tr '\n' ' ' | sed 's/ $//')
    if [ "$actual" = "$expected" ]; then
        echo "ok: $name"
    else
        echo "FAIL: $name: expected '$expected', got '$actual'"
        failed=$((failed + 1))
    fi
}

all="app/main.cpp lib/a.cpp lib/c.cpp"
check "nothing changed" "" ":"
check "a unit changed" "lib/c.cpp" "echo '// x' >>lib/c.cpp"
check "a header reaches its includers, directly and not" "app/main.cpp lib/a.cpp" "echo '// x' >>lib/a.h"
check "a header included through another" "app/main.cpp" "echo '// x' >>lib/b.h"
check "a new unit" "lib/d.cpp" "echo 'int d();' >lib/d.cpp"
check "a deleted unit is not checked" "" "git rm -q lib/c.cpp"
check "a committed change" "lib/c.cpp" "echo '// x' >>lib/c.cpp && git -c user.name=t -c user.email=t@t commit -qam c"
check "the checks changed" "$all" "echo '# x' >>.clang-tidy"
check "no clean commit recorded" "$all" "rm tools/tidy-clean"
check "a clean commit not in the history" "$all" "echo 0123456789abcdef0123456789abcdef01234567 >tools/tidy-clean"
[ "$failed" -eq 0 ] && echo "all cases passed" || { echo "$failed cases failed"; exit 1; }
