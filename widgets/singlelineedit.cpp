#include "widgets/singlelineedit.h"

#include "widgets/window_units.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>

namespace pb {

// Refuses an operator's change that would run past the visible width of the edit. A text set
// from code is taken as it stands, however wide (a name written by another program), and stays
// editable: a change that makes it no wider than it was is taken. So the text shown is always
// acceptable and the change event is never held back.
class visible_width : public QValidator {
  public:
    explicit visible_width(singlelineedit* edit) : QValidator(edit), edit_(edit) {}

    State validate(QString& input, int&) const override {
        if (!edit_->editing_ || edit_->fits(input)) return Acceptable;
        const auto& metrics = edit_->fontMetrics();
        return metrics.horizontalAdvance(input) <= metrics.horizontalAdvance(edit_->shown_)
                   ? Acceptable
                   : Invalid;
    }

  private:
    singlelineedit* edit_;
};

singlelineedit::singlelineedit(QWidget* parent, const std::string& text, bool auto_hscroll)
    : QLineEdit(QString::fromStdString(text), parent), shown_(QLineEdit::text()) {
    white_field(*this);
    // Emitted after a change was validated, so the validator compares with the text before it.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& now) { shown_ = now; });
    if (!auto_hscroll) setValidator(new visible_width(this));
    connect(this, &QLineEdit::editingFinished, this, &singlelineedit::finish_editing);
}

std::string singlelineedit::Text() const {
    return text().toStdString();
}

void singlelineedit::SelectText(int start, int length) {
    setSelection(start - 1, length);
}

void singlelineedit::ReplaceText(const std::string& text) {
    QString now = this->text();
    const int at = hasSelectedText() ? selectionStart() : cursorPosition();
    const int length = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
    const auto replacement = QString::fromStdString(text);
    now.replace(at, length, replacement);
    setText(now);
    setCursorPosition(at + static_cast<int>(replacement.size()));
}

bool singlelineedit::fits(const QString& text) const {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    // Qt keeps two pixels on each side of the text and one for the cursor.
    const int room = contents.marginsRemoved(textMargins()).width() - 2 * 2 - 1;
    return fontMetrics().horizontalAdvance(text) <= room;
}

// Leaving the edit and Enter raise the change event here, whatever Qt's own signal does, and
// Enter raises it before the window's default button acts on the key.
void singlelineedit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A context menu of the edit's own takes the focus only for a moment.
    if (event->reason() != Qt::PopupFocusReason) finish_editing();
}

void singlelineedit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) finish_editing();
    const QScopedValueRollback<bool> by_the_operator(editing_, true);
    QLineEdit::keyPressEvent(event);
}

void singlelineedit::inputMethodEvent(QInputMethodEvent* event) {
    const QScopedValueRollback<bool> by_the_operator(editing_, true);
    QLineEdit::inputMethodEvent(event);
}

void singlelineedit::dropEvent(QDropEvent* event) {
    const QScopedValueRollback<bool> by_the_operator(editing_, true);
    QLineEdit::dropEvent(event);
}

void singlelineedit::contextMenuEvent(QContextMenuEvent* event) {
    const QScopedValueRollback<bool> by_the_operator(editing_, true);
    QLineEdit::contextMenuEvent(event);
}

void singlelineedit::finish_editing() {
    if (!isModified()) return;
    setModified(false);
    if (modified) modified();
}

} // namespace pb
