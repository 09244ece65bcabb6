/*
 * Implements the shared GUI fixture and its helpers. SetUp sends message boxes to a recorder,
 * points the ini file at a fresh temporary folder and resets the globals the program reads;
 * TearDown restores the message service, the pointer and the main window. when_open runs a test's
 * actions inside a window's modal loop. The pixel helpers find what was painted by comparing each
 * pixel with the most frequent colour of an area.
 */
#include "gui_fixture.h"

#include "main_window_interface/main_frame.h"
#include "platform/globals.h"
#include "widgets/pointer.h"
#include "widgets/window_units.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include <map>
#include <utility>

void gui_fixture::SetUp() {
    // The service in place before is kept, so TearDown can restore it.
    previous_ = pb::set_message_service(&boxes);
    ASSERT_TRUE(folder.isValid());
    ini = folder.filePath(QStringLiteral("tapmanager.ini")).toStdString();
    inifile = ini;
    scanning_period = 1.0;
    scanning_started = false;
    message.DoubleParm = 0;
    w_main_frame = nullptr;
}

void gui_fixture::TearDown() {
    w_main_frame = nullptr;
    pb::SetPointer(pb::pointer::Arrow);
    pb::set_message_service(previous_);
}

void gui_fixture::when_open(pb::window& w, std::function<void()> action) {
    // Two hops: the first runs after the opening has posted its events, the second after them.
    QTimer::singleShot(0, &w, [this, &w, action = std::move(action)] {
        QTimer::singleShot(0, &w, [this, &w, action] {
            // If the window has already closed, the action is skipped and action_ran stays false,
            // so a test can tell.
            if (!w.isVisible()) return;
            action_ran = true;
            action();
            // Ends a modal window the action left open, so Open returns and the test does not
            // hang.
            if (!w.is_closed() && w.isModal()) w.done(0);
        });
    });
}

std::string gui_fixture::ini_text() const {
    QFile f(QString::fromStdString(ini));
    // A missing or unreadable file reads as an empty text.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

void gui_fixture::write_ini(const std::string& text) const {
    QFile f(QString::fromStdString(ini));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

bool gui_fixture::ini_exists() const {
    return QFile::exists(QString::fromStdString(ini));
}

// Follows the focus chain from first until it comes back to first. It keeps, in focus order, the
// window's direct children that take Tab focus.
std::vector<QWidget*> tab_chain(QWidget* first) {
    std::vector<QWidget*> chain;
    QWidget* window = first->window();
    QWidget* w = first;
    do {
        if (w->parentWidget() == window && (w->focusPolicy() & Qt::TabFocus)) chain.push_back(w);
        w = w->nextInFocusChain();
    } while (w != first);
    return chain;
}

// Exactly one box must have been shown, with that title, and its text must name w_main_frame.
void expect_main_window_error(const pb::recording_message_service& boxes) {
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Application Execution Error");
    EXPECT_NE(boxes.shown[0].text.find("w_main_frame"), std::string::npos);
}

// Converts each value along its own axis, since units are not square pixels.
QRect pixels(pb::long_t x, pb::long_t y, pb::long_t width, pb::long_t height) {
    using pb::axis;
    return {pb::UnitsToPixels(x, axis::x), pb::UnitsToPixels(y, axis::y),
            pb::UnitsToPixels(width, axis::x), pb::UnitsToPixels(height, axis::y)};
}

// Compares geometry and text for each control. A control that is not a label, button or line edit
// is compared with empty text.
void expect_placed(const std::vector<placement>& controls) {
    for (const auto& c : controls) {
        EXPECT_EQ(c.control->geometry(), c.at) << c.text.toStdString();
        QString text;
        if (auto* l = qobject_cast<QLabel*>(c.control)) text = l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(c.control)) text = b->text();
        if (auto* e = qobject_cast<QLineEdit*>(c.control)) text = e->text();
        EXPECT_EQ(text, c.text);
    }
}

namespace {

// The most frequent colour of the area. On a tie the lower QRgb wins, because the map runs in
// ascending order and only a larger count replaces. An empty area gives 0.
QRgb background(const QImage& picture, const QRect& area) {
    std::map<QRgb, int> seen;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++seen[picture.pixel(x, y)];
    QRgb most = 0;
    int count = -1;
    for (const auto& [colour, n] : seen)
        if (n > count) std::tie(most, count) = std::tie(colour, n);
    return most;
}

} // namespace

// The bounding rectangle of every pixel that differs from the area's background; empty if nothing
// was drawn.
QRect ink(const QImage& picture, const QRect& area) {
    const QRgb paper = background(picture, area);
    QRect found;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (picture.pixel(x, y) != paper) found |= QRect(x, y, 1, 1);
    return found;
}

// Draws the text in black on white with 20-pixel margins, so the result is the text's own ink.
// Only its size, not its position, is comparable with a widget's picture.
QRect text_ink(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    QImage picture(metrics.horizontalAdvance(text) + 40, metrics.height() + 20,
                   QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(20, 10 + metrics.ascent(), text);
    }
    return ink(picture, picture.rect());
}

// Returns each run of consecutive rows containing ink as its first and last y. For example, ink in
// rows 3 to 5 and in row 9 gives (3, 5) and (9, 9).
std::vector<std::pair<int, int>> ink_rows(const QImage& picture, const QRect& area) {
    const QRgb paper = background(picture, area);
    std::vector<std::pair<int, int>> bands;
    bool in_band = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        bool inked = false;
        for (int x = area.left(); x <= area.right() && !inked; ++x)
            inked = picture.pixel(x, y) != paper;
        if (inked && !in_band) bands.emplace_back(y, y);
        if (inked) bands.back().second = y;
        in_band = inked;
    }
    return bands;
}
