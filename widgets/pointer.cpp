#include "widgets/pointer.h"

#include "platform/transaction.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

namespace pb {

namespace {

// Qt keeps override cursors as a stack; the run time has one current pointer, so at most one
// override of ours is on the stack.
bool overridden = false;

} // namespace

void SetPointer(pointer p) {
    if (p == pointer::HourGlass) {
        if (overridden)
            QApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        overridden = true;
    } else if (overridden) {
        QApplication::restoreOverrideCursor();
        overridden = false;
    }
}

pointer Pointer() {
    return overridden ? pointer::HourGlass : pointer::Arrow;
}

void ShowHourGlassWhileTheDatabaseWaits() {
    set_database_wait_hook([before = pointer::Arrow](bool waiting) mutable {
        // Without windows (printing the tree) there is no pointer to change.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
        if (waiting) {
            before = Pointer();
            SetPointer(pointer::HourGlass);
        } else {
            SetPointer(before);
        }
    });
}

} // namespace pb
