#pragma once

#include <QPoint>
#include <QRect>

// Rectangle with an exclusive right and bottom edge, as the window code computes them.
struct RECT {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool PtInRect(QPoint pt) const {
        return pt.x() >= left && pt.x() < right && pt.y() >= top && pt.y() < bottom;
    }
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    static RECT FromQRect(const QRect& r) {
        return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    bool operator==(const RECT&) const = default;
};
