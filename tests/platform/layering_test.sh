#!/bin/sh
# The walls between the layers. Each folder may include and link only the folders below it:
# platform and vaxel9 at the bottom, tabulon and widgets on platform, then communication,
# main_window_interface, configuration, about, equipment and app, each on everything before it;
# the navigator in setup stands apart. The libraries below the windows and the database tests
# load no Qt widget or GUI module.
# Usage: layering_test.sh SOURCE_DIR LINKS_FILE BINARY...
# LINKS_FILE has a line "folder target linked..." for every target the folders build.
top=$1
links=$2
shift 2

bottom="platform vaxel9 tabulon widgets"
# The folders each folder may use besides itself.
allowed() {
    case $1 in
    platform | vaxel9 | setup) echo "" ;;
    tabulon | widgets) echo "platform" ;;
    communication) echo "$bottom" ;;
    main_window_interface) echo "$bottom communication" ;;
    configuration) echo "$bottom communication main_window_interface" ;;
    about) echo "$bottom communication main_window_interface configuration" ;;
    equipment) echo "$bottom communication main_window_interface configuration about" ;;
    app) echo "$bottom communication main_window_interface configuration about equipment" ;;
    *) return 1 ;;
    esac
}
folders="platform vaxel9 setup tabulon widgets communication main_window_interface configuration about equipment app"

status=0
may_use() { # folder used
    [ "$1" = "$2" ] && return 0
    for a in $(allowed "$1"); do [ "$a" = "$2" ] && return 0; done
    return 1
}

for folder in $folders; do
    [ -d "$top/$folder" ] || { echo "no folder $folder: the table below needs it"; status=1; continue; }
    for used in $folders; do
        may_use "$folder" "$used" && continue
        if grep -rnE "#include [\"<]$used/" "$top/$folder"; then
            echo "$folder/ includes $used/, which lies above it or apart"
            status=1
        fi
    done
done
# A folder that the table does not know has no place among the layers yet.
for dir in "$top"/*/; do
    name=$(basename "$dir")
    case $name in tests | bench | tools | cmake | build*) continue ;; esac
    ls "$dir" | grep -qE '\.(cpp|h)$' || continue
    allowed "$name" >/dev/null || { echo "$name/ has sources but no place in the layering table"; status=1; }
done

# Links, as the build has them: every project target named in a link list belongs to a folder.
folder_of() {
    awk -v t="$1" '$2 == t { print $1 }' "$links"
}
while read -r folder target used_targets; do
    for used in $used_targets; do
        used_folder=$(folder_of "$used")
        [ -n "$used_folder" ] || continue
        if ! may_use "$folder" "$used_folder"; then
            echo "$folder/ target $target links $used ($used_folder/), which lies above it or apart"
            status=1
        fi
    done
done <"$links"

for binary in "$@"; do
    if ldd "$binary" | grep -E 'libQt6(Widgets|Gui)\.so'; then
        echo "$binary loads Qt's widget or GUI module"
        status=1
    fi
done
exit $status
