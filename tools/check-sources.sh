#!/usr/bin/env bash
# Checks the project's own C++ sources: "format" against .clang-format, "tidy BUILD" with
# .clang-tidy over BUILD's compilation database. Either fails naming what it found. "tidy" checks
# the sources that changed since tools/tidy-clean; "--all" checks every one, and "--record" does
# too and, when all pass on a committed tree, records the commit in tools/tidy-clean.
# "tidy-units" lists what "tidy" would check.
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

# The commit that the whole clang-tidy run last passed on.
clean_commit() {
    [ ! -f "$top/tools/tidy-clean" ] || tr -d '[:space:]' <"$top/tools/tidy-clean"
}

# The translation units that a change since the clean commit can give other findings: those that
# changed, and those that include a changed header, directly or through other headers. Without
# the clean commit in the history (a shallow clone), or when the checks themselves changed, all.
changed_units() {
    local base changed=() file header
    base=$(clean_commit)
    if [ -z "$base" ] || ! git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
        ! git -C "$top" cat-file -e "$base^{commit}" 2>/dev/null; then
        sources | grep '\.cpp$'
        return
    fi
    mapfile -t changed < <({
        git -C "$top" diff --name-only "$base" --
        git -C "$top" ls-files --others --exclude-standard
    } | sort -u)
    for file in "${changed[@]}"; do
        case "$file" in
        .clang-tidy | tools/check-sources.sh | CMakeLists.txt | cmake/*)
            sources | grep '\.cpp$'
            return
            ;;
        esac
    done
    declare -A affected=()
    local headers=()
    for file in "${changed[@]}"; do
        case "$file" in *.cpp | *.h) [ -e "$top/$file" ] && affected[$file]=1 ;; esac
        case "$file" in *.h) [ -e "$top/$file" ] && headers+=("$file") ;; esac
    done
    # Each header once: the files that include it join, and its including headers are next.
    while [ ${#headers[@]} -gt 0 ]; do
        header=${headers[0]}
        headers=("${headers[@]:1}")
        while IFS= read -r file; do
            [ -n "${affected[$file]:-}" ] && continue
            affected[$file]=1
            case "$file" in *.h) headers+=("$file") ;; esac
        done < <(cd "$top" && sources | xargs grep -lE "#include [\"<]([^\">]*/)?$(basename "$header")[\">]" 2>/dev/null || true)
    done
    printf '%s\n' "${!affected[@]}" | grep '\.cpp$' | sort || true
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
    build=${2:?usage: $0 tidy BUILD [--all | --record]}
    scope=${3:-changed}
    [ -f "$build/compile_commands.json" ] || { echo "$build has no compile_commands.json" >&2; exit 1; }
    case "$scope" in
    changed)
        # The whole run takes about an hour of processor time, so the suite checks only what
        # changed since the commit recorded in tools/tidy-clean, the last one it passed on whole.
        mapfile -t units < <(changed_units)
        if [ ${#units[@]} -eq 0 ]; then
            echo "no source changed since the last whole check ($(clean_commit))"
            exit 0
        fi
        ;;
    --all | --record) mapfile -t units < <(sources | grep '\.cpp$') ;;
    *)
        echo "usage: $0 tidy BUILD [--all | --record]" >&2
        exit 2
        ;;
    esac
    echo "clang-tidy over ${#units[@]} translation units"
    # Only translation units of our own that the build compiles; generated ones are left out.
    run-clang-tidy -quiet -p "$build" -j "${TIDY_JOBS:-$(nproc)}" "${units[@]/#/$top/}" >"$build/clang-tidy.log" 2>&1 || {
        grep -E 'warning:|error:' "$build/clang-tidy.log" | sort -u >&2
        exit 1
    }
    if [ "$scope" = --record ]; then
        [ -z "$(git -C "$top" status --porcelain --untracked-files=no)" ] ||
            { echo "the work tree has changes: commit them, then record" >&2; exit 1; }
        git -C "$top" rev-parse HEAD >"$top/tools/tidy-clean"
        echo "recorded $(cat "$top/tools/tidy-clean") in tools/tidy-clean: commit it"
    fi
    ;;
tidy-units)
    changed_units
    ;;
*)
    echo "usage: $0 format | tidy BUILD [--all | --record] | tidy-units" >&2
    exit 2
    ;;
esac
