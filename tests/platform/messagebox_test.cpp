#include <gtest/gtest.h>

#include "widgets/messagebox.h"
#include "widgets/pointer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace {

Qt::CursorShape pointer_now() {
    const QCursor* c = QApplication::overrideCursor();
    return c ? c->shape() : Qt::ArrowCursor;
}

// A box waits for the operator: the arrow is over it however busy the program was, as at the
// start, behind the welcome picture's hourglass; the pointer of before comes back with the answer.
TEST(QtMessageBoxes, ShowTheArrowAndGiveThePointerOfBeforeBack) {
    for (const auto before : {pb::pointer::HourGlass, pb::pointer::Arrow}) {
        SCOPED_TRACE(before == pb::pointer::HourGlass ? "hourglass" : "arrow");
        pb::SetPointer(before);
        const Qt::CursorShape shape_before = pointer_now();
        Qt::CursorShape over_the_box = Qt::BlankCursor;
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = true;
            over_the_box = pointer_now();
            box->button(QMessageBox::Ok)->click();
        });
        pb::qt_message_service boxes;
        EXPECT_EQ(boxes.show({"Tap manager", "The network database cannot be opened."}), 1);
        EXPECT_TRUE(shown);
        EXPECT_EQ(over_the_box, Qt::ArrowCursor);
        EXPECT_EQ(pointer_now(), shape_before);
        EXPECT_EQ(pb::Pointer(), before);
        pb::SetPointer(pb::pointer::Arrow);
    }
}

} // namespace
