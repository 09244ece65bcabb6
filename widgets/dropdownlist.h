#pragma once

#include "platform/values.h"

#include <QComboBox>

#include <functional>
#include <string>
#include <vector>

// A drop-down list with the run time's item functions, items counted from 1. Its text part
// shows the design text until an item is chosen; typing there changes nothing. Only the
// operator's choice raises selectionchanged, selecting from code does not.
namespace pb {

class dropdownlist : public QComboBox {
  public:
    dropdownlist(QWidget* parent, const std::string& text, const std::vector<std::string>& items);

    // The first item after start whose text begins with the text (letter case ignored); -1 when
    // none.
    int FindItem(const std::string& text, int start) const;
    // Selects the item without raising selectionchanged; its number, or -1 when there is none.
    int SelectItem(int index);
    std::string Text() const;
    // Posts selectionchanged with the item now selected.
    void PostSelectionChanged();

    // In window units; the height includes the drop-down part.
    void place(long_t x, long_t y, long_t width, long_t height);
    void showPopup() override;

    std::function<void(int index)> selectionchanged;

  protected:
    // Enter on a closed list belongs to the window: its default button acts. An open list
    // takes Enter in its drop-down part, which picks the item.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    int drop_height_ = 0; // pixels, the closed box included
};

} // namespace pb
