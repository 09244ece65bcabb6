#pragma once

#include "platform/messagebox.h"
#include "widgets/window.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// A window test: boxes are recorded, the INI file lies in a fresh folder, the main program's
// globals start from their defaults and no main window is open.
class gui_fixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the action once the window is open and what its opening posted has run; a window
    // that never showed skips it. A window the action leaves open is closed afterwards, so that
    // a failed check ends the test instead of leaving it waiting.
    void when_open(pb::window& w, std::function<void()> action);
    bool action_ran = false;

    std::string ini_text() const;
    void write_ini(const std::string& text) const;
    bool ini_exists() const;

    pb::recording_message_service boxes;
    QTemporaryDir folder;
    std::string ini;

  private:
    pb::message_service* previous_ = nullptr;
};

// The error of the object model that the run time reported: one box, naming w_main_frame.
void expect_main_window_error(const pb::recording_message_service& boxes);

// A rectangle of window units in pixels.
QRect pixels(pb::long_t x, pb::long_t y, pb::long_t width, pb::long_t height);

// A control with the text it shows (label, button or edit) and where it stands.
struct placement {
    QWidget* control;
    QString text;
    QRect at;
};
void expect_placed(const std::vector<placement>& controls);

// The window's controls that the Tab key reaches, in their Tab order from the given one round.
std::vector<QWidget*> tab_chain(QWidget* first);

// The columns and rows of an area of a picture that hold a colour other than the area's most
// common one (the background): where text or lines were drawn. Empty when nothing was.
QRect ink(const QImage& picture, const QRect& area);
// The ink of a text drawn alone, in black on white, with the font.
QRect text_ink(const QFont& font, const QString& text);
// The separate bands of rows with ink in an area, top to bottom: the lines of a text.
std::vector<std::pair<int, int>> ink_rows(const QImage& picture, const QRect& area);
