#pragma once

#include <QAbstractButton>
#include <QPixmap>

// A flat button that shows its picture at the picture's own size from its top left corner,
// without text. Focused, it presses itself on Return and Enter as on the space bar.
namespace pb {

class picturebutton : public QAbstractButton {
  public:
    picturebutton(QWidget* parent, const QString& picture);

    QSize sizeHint() const override;
    const QPixmap& picture() const { return picture_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QPixmap picture_;
};

} // namespace pb
