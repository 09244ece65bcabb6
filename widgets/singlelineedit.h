#pragma once

#include <QLineEdit>

#include <functional>
#include <string>

// A single-line edit with the run time's text functions. modified is raised when the operator
// leaves the edit, or presses Enter, after changing its text. Without horizontal auto-scroll
// typing stops at the edit's width; a text that is already wider can still be edited.
namespace pb {

class singlelineedit : public QLineEdit {
  public:
    singlelineedit(QWidget* parent, const std::string& text, bool auto_hscroll);

    std::string Text() const;
    // Selects length characters from start, counted from 1.
    void SelectText(int start, int length);
    // Replaces the selection (or inserts at the cursor); the operator has changed nothing.
    void ReplaceText(const std::string& text);

    std::function<void()> modified;

  protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    friend class visible_width;
    QString shown_;        // the text before the change being validated
    bool editing_ = false; // the operator is changing the text
    bool fits(const QString& text) const;
    void finish_editing();
};

} // namespace pb
