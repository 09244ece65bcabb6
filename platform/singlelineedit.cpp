/*
 * Wraps a QLineEdit with a selection that counts from 1, replacement of the selection or insertion
 * at the cursor, an optional limit to the visible width, and a modified callback that runs when an
 * edit finishes with changes.
 */
#include "platform/singlelineedit.h"

#include "platform/window_units.h"

#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>

namespace pb {

// Refuses what would run past the visible width of the edit.
class visible_width : public QValidator {
  public:
    // The edit is the validator's QObject parent, so Qt deletes the validator with the edit and
    // edit_ stays valid for its whole life.
    explicit visible_width(singlelineedit* edit) : QValidator(edit), edit_(edit) {}

    State validate(QString& input, int&) const override {
        return edit_->fits(input) ? Acceptable : Invalid;
    }

  private:
    singlelineedit* edit_;
};

singlelineedit::singlelineedit(QWidget* parent, const std::string& text, bool auto_hscroll)
    : QLineEdit(QString::fromStdString(text), parent) {
    white_field(*this);
    // Without automatic horizontal scroll, the validator refuses any edit whose text would be
    // wider than the field.
    if (!auto_hscroll) setValidator(new visible_width(this));
    connect(this, &QLineEdit::editingFinished, this, &singlelineedit::finish_editing);
}

std::string singlelineedit::Text() const {
    return text().toStdString();
}

void singlelineedit::SelectText(int start, int length) {
    // start counts from 1 and Qt counts from 0.
    setSelection(start - 1, length);
}

void singlelineedit::ReplaceText(const std::string& text) {
    QString now = this->text();
    const int at = hasSelectedText() ? selectionStart() : cursorPosition();
    const int length = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
    const auto replacement = QString::fromStdString(text);
    // Example: "abcd" with "bc" selected, replaced by "X", gives "aXd" with the cursor at 2, just
    // after X.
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

void singlelineedit::finish_editing() {
    if (!isModified()) return;
    // The flag is cleared first, so a second editingFinished without more typing does not call the
    // callback again.
    setModified(false);
    if (modified) modified();
}

} // namespace pb
