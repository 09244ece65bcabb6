/*
 * Checks that the About and Welcome windows show their whole 471-pixel picture inside a 1-pixel
 * black frame. Each case builds the window and grabs its image while it is open. A modal window is
 * grabbed from the when_open callback, any other right after Open. The test then compares the
 * frame ring and every inner pixel with the resource picture. SetUp points w_main_frame at a fake,
 * so windows that need the main window can open.
 */
#include "gui_fixture.h"

#include "about/w_about.h"
#include "about/w_welcome.h"
#include "platform/globals.h"

#include "fake_main_frame.h"

#include <QImage>

#include <functional>
#include <memory>
#include <ostream>

namespace {

struct frame_case {
    const char* name;
    std::function<std::unique_ptr<pb::window>()> make;
    const char* picture;
};

void PrintTo(const frame_case& c, std::ostream* os) {
    *os << c.name;
}

class PictureWindow : public gui_fixture, public ::testing::WithParamInterface<frame_case> {
  protected:
    void SetUp() override {
        gui_fixture::SetUp();
        w_main_frame = &frame;
    }
    fake_main_frame frame;
};

// What shows: a 1-pixel frame on all four sides of the 473-pixel window and, inside it, every
// pixel of the 471-pixel picture, none covered or cut.
TEST_P(PictureWindow, FramesTheWholePictureOnAllFourSides) {
    const auto& c = GetParam();
    auto w = c.make();
    QImage shown;
    if (w->isModal()) {
        when_open(*w, [&] { shown = w->grab().toImage(); });
        pb::Open(*w);
    } else {
        pb::Open(*w);
        shown = w->grab().toImage();
        w->Close();
    }
    ASSERT_EQ(shown.size(), QSize(473, 473));
    // Converting to the grab's format lets pixel values compare equal exactly when the colours
    // match.
    const QImage picture = QImage(QString::fromLatin1(c.picture)).convertToFormat(shown.format());
    ASSERT_EQ(picture.size(), QSize(471, 471));

    // The top-left pixel gives the frame colour; every pixel of the four edges must match it, and
    // it must then be black.
    const QRgb frame_colour = shown.pixel(0, 0);
    int off_frame = 0;
    for (int i = 0; i < 473; ++i)
        for (QPoint p : {QPoint(i, 0), QPoint(i, 472), QPoint(0, i), QPoint(472, i)})
            off_frame += shown.pixel(p) != frame_colour;
    EXPECT_EQ(off_frame, 0) << "frame pixels of another colour";
    EXPECT_EQ(qGray(frame_colour), 0) << "the frame is black";

    int differing = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < 471; ++y)
        for (int x = 0; x < 471; ++x)
            if (shown.pixel(x + 1, y + 1) != picture.pixel(x, y)) {
                if (differing++ == 0) first = QPoint(x, y);
            }
    EXPECT_EQ(differing, 0) << "picture pixels not shown, the first at " << first.x() << ","
                            << first.y();
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PictureWindow,
    ::testing::Values(frame_case{"About", [] { return std::make_unique<w_about>(); },
                                 ":/pictures/about.bmp"},
                      frame_case{"Welcome", [] { return std::make_unique<w_welcome>(); },
                                 ":/pictures/welcome.bmp"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
