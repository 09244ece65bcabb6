#pragma once

#include <QDialog>
#include <QLabel>
#include <QTimer>

// The wait window: shows the waiting time and closes itself when its timer fires.
class w_delay : public QDialog {
    Q_OBJECT

  public:
    explicit w_delay(QWidget* parent = nullptr);

    // Starts the wait with the opening parameter; false when no wait is due and the window is
    // already closed.
    bool open_event(double parameter);
    void timer();
    void stop();

    float delay = 0.5f;
    bool inprogress = false;
    QLabel* st_delay;

  private:
    QTimer timer_;
};
