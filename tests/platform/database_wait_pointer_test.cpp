/*
 * Checks that, once the hour-glass hook is installed, each database_wait object shows the wait
 * cursor while it lives. Nested waits keep it, and the pointer returns to what it was before only
 * when the outermost wait ends. The hook and the pointer are reset at the end, so later tests see
 * neither.
 */
#include "platform/transaction.h"
#include "widgets/pointer.h"

#include <QApplication>
#include <QCursor>

#include <gtest/gtest.h>

namespace {

// The cursor on screen: the override's shape, or the arrow when there is no override.
Qt::CursorShape shown() {
    return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                          : Qt::ArrowCursor;
}

// The pointer while the program waits for the database, and after, from the pointer it had.
TEST(DatabaseWaitPointer, IsTheHourGlassWhileWaitingAndThenWhatItWas) {
    struct row {
        const char* name;
        pb::pointer before;
    };
    const row cases[] = {
        {"arrow before", pb::pointer::Arrow},
        {"hourglass before, as while the network opens", pb::pointer::HourGlass},
    };
    // Installed once; every case below runs with it in place.
    pb::ShowHourGlassWhileTheDatabaseWaits();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pb::SetPointer(c.before);
        {
            pb::database_wait call;
            EXPECT_EQ(pb::Pointer(), pb::pointer::HourGlass);
            EXPECT_EQ(shown(), Qt::WaitCursor);
            {
                pb::database_wait nested;
                EXPECT_EQ(shown(), Qt::WaitCursor);
            }
            EXPECT_EQ(shown(), Qt::WaitCursor) << "the outer call still waits";
        }
        EXPECT_EQ(pb::Pointer(), c.before);
        // An hour glass set before the wait is still shown after it ends.
        EXPECT_EQ(shown(), c.before == pb::pointer::Arrow ? Qt::ArrowCursor : Qt::WaitCursor);
    }
    // An empty hook removes the pointer change from later database calls.
    pb::set_database_wait_hook({});
    pb::SetPointer(pb::pointer::Arrow);
}

} // namespace
