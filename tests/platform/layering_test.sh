#!/bin/sh
# The run time and the database layer stay below the windows: no source of the run time includes
# the windows layer or a layer above it, the windows layer includes no database header, and
# neither the libraries below the windows nor the database tests load Qt's widget or GUI module.
# Usage: layering_test.sh SOURCE_DIR BINARY...
top=$1
shift
status=0
if grep -rn '#include "\(widgets\|frame\|tabulon\|communication\|equipment\|app\)/' "$top/platform"; then
    echo "platform/ includes a layer above it"
    status=1
fi
if grep -rn '#include "\(frame\|tabulon\|communication\|equipment\|app\)/' "$top/widgets"; then
    echo "widgets/ includes the database layer or a layer above it"
    status=1
fi
for binary in "$@"; do
    if ldd "$binary" | grep -E 'libQt6(Widgets|Gui)\.so'; then
        echo "$binary loads Qt's widget or GUI module"
        status=1
    fi
done
exit $status
