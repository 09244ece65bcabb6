#include "gui_fixture.h"

#include "configuration/w_comport.h"
#include "platform/globals.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// Waits that end on a condition; the limit only keeps a broken build from hanging.
constexpr int limit_ms = 20000;

// What the program printed, empty when it failed.
QString output_of(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(limit_ms) || p.exitCode() != 0) return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The numbers of an X property as xprop prints them, none while it is not set.
std::vector<long> property(WId window, const char* name) {
    const QString text = output_of(QStringLiteral("xprop"),
                                   {"-id", QString::number(window), QString::fromLatin1(name)});
    std::vector<long> numbers;
    if (!text.contains('=')) return numbers;
    for (const auto& part : text.section('=', 1).split(',')) {
        bool ok = false;
        const long n = part.trimmed().toLong(&ok, 0);
        if (ok) numbers.push_back(n);
    }
    return numbers;
}

// Where the window's client area stands on the screen, as the X server has it.
QPoint on_screen(WId window) {
    const QString text = output_of(QStringLiteral("xwininfo"), {"-id", QString::number(window)});
    const auto x =
        QRegularExpression(QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)")).match(text);
    const auto y =
        QRegularExpression(QStringLiteral("Absolute upper-left Y:\\s+(-?\\d+)")).match(text);
    return {x.captured(1).toInt(), y.captured(1).toInt()};
}

// The serial port settings under a window manager that draws a close box on every window that
// has a title bar, whatever the window asks for.
class CloseBoxOnScreen : public gui_fixture {
  protected:
    void SetUp() override {
        gui_fixture::SetUp();
        wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        ASSERT_TRUE(wm.waitForStarted(limit_ms))
            << "openbox is missing (tools/setup.sh installs it)";
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return output_of(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"})
                    .contains(QStringLiteral("window id"));
            },
            limit_ms))
            << "the window manager did not start";
    }
    void TearDown() override {
        wm.terminate();
        wm.waitForFinished(limit_ms);
        gui_fixture::TearDown();
    }

    QProcess wm;
};

constexpr long mwm_hints_functions = 1;
constexpr long mwm_func_all = 1, mwm_func_close = 0x20;

// The window asks for no close box; where the window manager draws one all the same, a click on
// it leaves the window as Cancel does.
TEST_F(CloseBoxOnScreen, ItsWindowAsksForNoneAndAClickOnOneIsCancel) {
    write_ini("[KYV]\nCOM_PORT=COM2\n");
    const std::string before = ini_text();
    w_comport w;
    std::vector<long> hints, extents;
    bool closed = false;
    when_open(w, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, limit_ms));
        const WId id = w.winId();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                extents = property(id, "_NET_FRAME_EXTENTS");
                return extents.size() == 4 && extents[2] > 0;
            },
            limit_ms))
            << "the window manager gave the window no title bar";
        hints = property(id, "_MOTIF_WM_HINTS");
        // The close box stands at the right end of the title bar, as high as the bar.
        const QPoint client = on_screen(id);
        const long title = extents[2];
        const QPoint close_box(static_cast<int>(client.x() + w.width() + extents[1] - title / 2),
                               static_cast<int>(client.y() - title / 2));
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                    {"mousemove", "--sync", QString::number(close_box.x()),
                                     QString::number(close_box.y()), "click", "1"}),
                  0);
        closed = QTest::qWaitFor([&] { return w.is_closed(); }, limit_ms);
    });
    pb::OpenWithParm(w, 1);
    ASSERT_TRUE(action_ran);
    ASSERT_GE(hints.size(), 2u) << "the window sets no window-manager hints";
    EXPECT_TRUE(hints[0] & mwm_hints_functions);
    EXPECT_FALSE(hints[1] & (mwm_func_all | mwm_func_close)) << "it asks for a close box";
    EXPECT_TRUE(closed) << "the close box did nothing";
    EXPECT_EQ(message.DoubleParm, -1);
    EXPECT_EQ(ini_text(), before);
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
