#pragma once

#include "platform/values.h"

#include <QDialog>

#include <initializer_list>

class QAbstractButton;

// A window of the run time over a QDialog. A response window is modal: opening it returns when it
// has closed. A pop-up window shows and returns at once. The open event runs before the window
// shows; a window closed by its open event never shows.
namespace pb {

enum class window_type { response, popup };

struct window_style {
    window_type type = window_type::response;
    bool titlebar = true;
    bool controlmenu = true; // the close box
};

class window : public QDialog {
  public:
    explicit window(window_style style, QWidget* parent = nullptr);

    // The open event.
    void open() override {}
    // The close event, raised once whichever way the window closes.
    virtual void close_event() {}

    // Closes without setting a return value.
    void Close();
    // Sets message.DoubleParm, then closes.
    void CloseWithReturn(double value);
    bool is_closed() const { return closed_; }

    // Enter clicks the default button, Esc the cancel button; without one Esc does nothing.
    void set_default_button(QPushButton* button);
    void set_cancel_button(QAbstractButton* button);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    window_style style_;
    QAbstractButton* cancel_ = nullptr;
    bool closed_ = false;
};

// The Tab order of a window's controls, first to last; each of them takes focus from the keyboard.
void tab_order(std::initializer_list<QWidget*> controls);

// Opens the window; a response window returns once it has closed.
void Open(window& w);
// Opens the window with a number in message.DoubleParm; the opener reads the window's answer
// there after the call.
void OpenWithParm(window& w, double parm);

} // namespace pb
