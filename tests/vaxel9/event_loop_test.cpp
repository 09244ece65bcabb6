#include "tests/vaxel9/line_fixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <unistd.h>

namespace {

// Runs `body` from inside the application's event loop, the way a window's event would.
template <class Body> void fromTheEventLoop(Body body) {
    QTimer::singleShot(0, [&] {
        body();
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
}

// Runs the event loop until `done` holds (at most five seconds), then once more for what is
// pending by then.
template <class Condition> bool processEventsUntil(Condition done) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    poll.start(1);
    loop.exec();
    QCoreApplication::processEvents();
    return done();
}

class EventLoopTest : public LineFixture {};

TEST_F(EventLoopTest, TapCommandFromAnEvent) {
    auto& device = startDevice({});
    fromTheEventLoop([&] {
        const int32_t line = openControlLine();
        ASSERT_GE(line, 1);
        EXPECT_EQ(lib.vaxel9SetTap(line, 16, 3, 2, 8, 1), 0);
        EXPECT_EQ(lib.vaxel9Close(line), 1);
    });
    EXPECT_EQ(device.commands().size(), 1u);
}

TEST_F(EventLoopTest, BytesArrivingWhileTheLoopRunsWaitForTheNextGet) {
    auto& pty = startPty();
    fromTheEventLoop([&] {
        const int32_t line = openRawLine();
        ASSERT_GE(line, 1);
        ASSERT_EQ(write(pty.masterFd(), "\x01\x02\xFF", 3), 3);
        EXPECT_TRUE(processEventsUntil([&] { return pty.pendingOnSlave() == 3; }));
        char buffer[4] = {};
        EXPECT_EQ(lib.rs232Get(line, buffer, 4, 255), 3);
        EXPECT_EQ(static_cast<uint8_t>(buffer[2]), 0xFF);
    });
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
