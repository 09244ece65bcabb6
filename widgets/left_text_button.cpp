/*
 * Paints a left-text check box or radio button by hand. The style's indicator goes at the right
 * edge, centred vertically. The text follows, clipped to the room left of it, then a focus frame
 * around that text. The radio flag picks the exclusive indicator's metrics and primitive.
 */
#include "widgets/left_text_button.h"

#include <QStyle>
#include <QStylePainter>

#include <algorithm>

namespace pb {

void paint_left_text(QAbstractButton& button, const QStyleOptionButton& option, bool radio) {
    QStylePainter painter(&button);
    const QStyle* style = button.style();
    const int box_width = style->pixelMetric(
        radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, &option, &button);
    const int box_height = style->pixelMetric(
        radio ? QStyle::PM_ExclusiveIndicatorHeight : QStyle::PM_IndicatorHeight, &option, &button);
    // The old run time's few pixels between text and box, not the wider gap of Qt's styles: the
    // windows' texts were sized for it.
    constexpr int spacing = 3;
    const QRect all = button.rect();

    QStyleOptionButton box = option;
    // right() is width minus 1, so the + 1 puts the box's last pixel on the button's last column:
    // a width of 100 and a 13-pixel box give a left of 87.
    box.rect = QRect(all.right() - box_width + 1, all.top() + (all.height() - box_height) / 2,
                     box_width, box_height);
    painter.drawPrimitive(radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox,
                          box);

    // max stops a box wider than the button from making the room's width negative.
    const QRect room(all.left(), all.top(), std::max(0, box.rect.left() - spacing), all.height());
    painter.save();
    // The clip cuts a long text at its end instead of letting it run under the box.
    painter.setClipRect(room);
    style->drawItemText(&painter, room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                        option.palette, button.isEnabled(), option.text, QPalette::WindowText);
    painter.restore();
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        // The frame hugs the text and is intersected with the room, so it never reaches the box.
        focus.rect = style->itemTextRect(option.fontMetrics, room, Qt::AlignLeft | Qt::AlignVCenter,
                                         button.isEnabled(), option.text) &
                     room;
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

} // namespace pb
