#pragma once

#include <QCheckBox>

#include <string>

// A check box whose text may stand at the left of the box.
namespace pb {

class checkbox : public QCheckBox {
  public:
    checkbox(QWidget* parent, const std::string& text, bool left_text);
};

} // namespace pb
