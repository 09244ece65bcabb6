#pragma once

#include <QAbstractButton>
#include <QPixmap>

// A flat button that shows its picture at the picture's own size from its top left corner,
// without text.
namespace pb {

class picturebutton : public QAbstractButton {
  public:
    picturebutton(QWidget* parent, const QString& picture);

    QSize sizeHint() const override;
    const QPixmap& picture() const { return picture_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap picture_;
};

} // namespace pb
