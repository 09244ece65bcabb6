#include "equipment/labels.h"

#include "widgets/window_units.h"

QLabel* label(pb::long_t x, pb::long_t y, pb::long_t width, pb::long_t height, const char* text,
              QWidget* parent, int points) {
    auto* l = pb::placed<QLabel>(x, y, width, height, text, parent);
    l->setFont(pb::window_font(points));
    l->setEnabled(false);
    l->setFocusPolicy(Qt::NoFocus);
    // A static text runs on to the next lines, from the top, where its height has room for them.
    if (l->height() * 2 >= l->fontMetrics().height() * 3) {
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    return l;
}

void show_text(QLabel& label, const pb::nstring& text) {
    label.setText(QString::fromStdString(text.value_or("")));
    label.show();
}
