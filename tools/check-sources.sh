#!/usr/bin/env bash
# Checks the project's own C++ sources: "format" against .clang-format, "tidy BUILD" with
# .clang-tidy over BUILD's compilation database. Either fails naming what it found.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

# Tracked sources when this is a git checkout, else every source under the project's folders.
sources() {
    if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git -C "$top" ls-files -- '*.cpp' '*.h'
    else
        find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -type f -print | sed 's|^\./||'
    fi
}

case "${1:-}" in
format)
    differing=()
    while IFS= read -r f; do
        clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || differing+=("$f")
    done < <(sources)
    if [ ${#differing[@]} -gt 0 ]; then
        printf 'differs from .clang-format (run clang-format -i on it): %s\n' "${differing[@]}" >&2
        exit 1
    fi
    ;;
tidy)
    build=${2:?usage: $0 tidy BUILD}
    [ -f "$build/compile_commands.json" ] || { echo "$build has no compile_commands.json" >&2; exit 1; }
    # Only translation units of our own that the build compiles; generated ones are left out.
    mapfile -t units < <(sources | grep '\.cpp$' | sed "s|^|$top/|")
    run-clang-tidy -quiet -p "$build" -j "${TIDY_JOBS:-$(nproc)}" "${units[@]}" >"$build/clang-tidy.log" 2>&1 || {
        grep -E 'warning:|error:' "$build/clang-tidy.log" | sort -u >&2
        exit 1
    }
    ;;
*)
    echo "usage: $0 format | tidy BUILD" >&2
    exit 2
    ;;
esac
