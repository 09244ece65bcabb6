/*
 * Builds the wait notice: a popup with one large, wrapped line of text and the wait cursor, and no
 * buttons.
 */
#include "configuration/w_download.h"

#include "widgets/window_units.h"

w_download::w_download(QWidget* parent)
    : pb::window({pb::window_type::popup, false, false}, parent),
      st_text(pb::placed<QLabel>(37, 25, 1651, 229, "DOWNLOAD DATABASE INFORMATION TO EQUIPMENT",
                                 this)) {
    pb::place(*this, 1075, 485, 1719, 273);
    st_text->setFont(pb::window_font(18));
    st_text->setWordWrap(true);
    setCursor(Qt::WaitCursor);
}
