#pragma once

#include "widgets/picturebutton.h"
#include "widgets/window.h"

// The about picture, centred over the main window; a click on it closes the window.
class w_about : public pb::window {
  public:
    explicit w_about(QWidget* parent = nullptr);

    void open_event() override;
    void pb_about_clicked();

    // Where a window of the given size is centred over the main window's span, never at or
    // before the screen's edge.
    static pb::long_t centred(pb::long_t frame_position, pb::long_t frame_size, pb::long_t size);

    pb::picturebutton* pb_about;
};
