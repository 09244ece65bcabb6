/*
 * Wraps QPlainTextEdit with 1-based selection and with replacement that does not count as the
 * operator's change. The modified callback is raised on focus-out when the document's modified
 * flag is set. The flag is cleared after each change made from code and after each report.
 */
#include "widgets/multilineedit.h"

#include "widgets/window_units.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace pb {

multilineedit::multilineedit(QWidget* parent, const std::string& text)
    : QPlainTextEdit(QString::fromStdString(text), parent) {
    white_field(*this);
    setTabChangesFocus(true);
    document()->setModified(false);
}

std::string multilineedit::Text() const {
    return toPlainText().toStdString();
}

void multilineedit::SelectText(int start, int length) {
    QTextCursor cursor = textCursor();
    // characterCount includes the closing paragraph separator, so end is the text's length. A
    // start below 1 clamps to the beginning, and a length past the end stops there. A negative
    // length selects nothing.
    const int end = static_cast<int>(document()->characterCount()) - 1;
    const int from = std::clamp(start - 1, 0, end);
    cursor.setPosition(from);
    cursor.setPosition(std::clamp(from + length, from, end), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void multilineedit::ReplaceText(const std::string& text) {
    QTextCursor cursor = textCursor();
    cursor.insertText(QString::fromStdString(text));
    setTextCursor(cursor);
    document()->setModified(false);
}

void multilineedit::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    if (!document()->isModified()) return;
    document()->setModified(false);
    if (modified) modified();
}

} // namespace pb
