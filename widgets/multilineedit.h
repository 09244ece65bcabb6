#pragma once

#include <QPlainTextEdit>

#include <functional>
#include <string>

// A multi-line edit with the run time's text functions. modified is raised when the operator
// leaves the edit after changing its text; Tab moves on to the next control.
namespace pb {

class multilineedit : public QPlainTextEdit {
  public:
    multilineedit(QWidget* parent, const std::string& text);

    std::string Text() const;
    // Selects length characters from start, counted from 1.
    void SelectText(int start, int length);
    // Replaces the selection (or inserts at the cursor); the operator has changed nothing.
    void ReplaceText(const std::string& text);

    std::function<void()> modified;

  protected:
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace pb
