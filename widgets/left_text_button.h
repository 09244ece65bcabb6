#pragma once

#include <QAbstractButton>
#include <QRadioButton>
#include <QStyleOptionButton>

#include <string>
#include <type_traits>

namespace pb {

// Paints a check box or radio button with its text from the left edge and its box at the right
// edge, as the old run time draws a button whose text stands at the left: a text wider than its
// room loses its end, never its first letters.
void paint_left_text(QAbstractButton& button, const QStyleOptionButton& option, bool radio);

// A check box or radio button whose text may stand at the left of its box.
template <class Button> class left_text_button : public Button {
  public:
    left_text_button(QWidget* parent, const std::string& text, bool left_text)
        : Button(QString::fromStdString(text), parent), left_text_(left_text) {}

  protected:
    void paintEvent(QPaintEvent* event) override {
        if (!left_text_) {
            Button::paintEvent(event);
            return;
        }
        QStyleOptionButton option;
        this->initStyleOption(&option);
        paint_left_text(*this, option, std::is_base_of_v<QRadioButton, Button>);
    }
    // The whole control takes the click, its text as well as its box.
    bool hitButton(const QPoint& pos) const override {
        return left_text_ ? this->rect().contains(pos) : Button::hitButton(pos);
    }

  private:
    bool left_text_;
};

} // namespace pb
