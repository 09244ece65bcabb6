#include "platform/checkbox.h"

namespace pb {

// The box shows the given text, and its text can be drawn on either side of the box.
checkbox::checkbox(QWidget* parent, const std::string& text, bool left_text)
    : QCheckBox(QString::fromStdString(text), parent) {
    // A right-to-left layout direction draws the text to the left of the box.
    if (left_text) setLayoutDirection(Qt::RightToLeft);
}

} // namespace pb
