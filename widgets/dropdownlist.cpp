/*
 * Wraps QComboBox as an editable list whose read-only text part shows a design text, with item
 * numbers counted from 1 wherever callers see them. The item functions convert between these
 * numbers and Qt's 0-based indexes. selectionchanged fires from the activated signal or from a
 * posted call. place stores the full drop height, which showPopup later applies to the popup
 * window.
 */
#include "widgets/dropdownlist.h"

#include "platform/post_event.h"
#include "widgets/window_units.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace pb {

dropdownlist::dropdownlist(QWidget* parent, const std::string& text,
                           const std::vector<std::string>& items)
    : QComboBox(parent) {
    setEditable(true);
    lineEdit()->setReadOnly(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Enter in the text part would otherwise choose the item of the same text.
    setDuplicatesEnabled(true);
    for (const auto& item : items)
        addItem(QString::fromStdString(item));
    // Index -1 leaves no item chosen, so the edit text set next stays as the design text.
    setCurrentIndex(-1);
    setEditText(QString::fromStdString(text));
    white_field(*this);
    // activated comes from the operator's choice and not from setCurrentIndex, so SelectItem stays
    // silent. i is 0-based, so the handler gets 1 for the first item.
    connect(this, &QComboBox::activated, this, [this](int i) {
        if (selectionchanged) selectionchanged(i + 1);
    });
}

int dropdownlist::FindItem(const std::string& text, int start) const {
    const auto wanted = QString::fromStdString(text);
    // start is a 0-based index, so FindItem(text, 2) begins at the third item, the one after item
    // number 2. A negative start begins at the first item.
    for (int i = std::max(start, 0); i < count(); ++i)
        if (itemText(i).startsWith(wanted, Qt::CaseInsensitive)) return i + 1;
    return -1;
}

int dropdownlist::SelectItem(int index) {
    if (index < 1 || index > count()) return -1;
    setCurrentIndex(index - 1);
    return index;
}

std::string dropdownlist::Text() const {
    return currentText().toStdString();
}

void dropdownlist::PostSelectionChanged() {
    const int index = currentIndex() + 1;
    // The index is read now, so a selection made before the posted call runs does not change the
    // number sent.
    post(this, [this, index] {
        if (selectionchanged) selectionchanged(index);
    });
}

void dropdownlist::place(long_t x, long_t y, long_t width, long_t height) {
    drop_height_ = UnitsToPixels(height, axis::y);
    move_units(*this, x, y);
    // The closed box keeps its natural height, capped by the given height: a height of 200 pixels
    // with a 24-pixel hint gives a 24-pixel box and a drop_height_ of 200.
    resize(UnitsToPixels(width, axis::x), std::min(sizeHint().height(), drop_height_));
}

void dropdownlist::showPopup() {
    QComboBox::showPopup();
    if (auto* popup = view()->window(); popup != window() && drop_height_ > height()) {
        // The popup gets what is left below the box: a drop height of 200 and a 24-pixel box give
        // 176.
        popup->resize(popup->width(), drop_height_ - height());
        // Qt scrolled the current item into the taller view it opened with.
        view()->scrollTo(view()->currentIndex());
    }
}

void dropdownlist::keyPressEvent(QKeyEvent* event) {
    // The text part would take the key to accept its inline completion.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

} // namespace pb
