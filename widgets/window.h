#pragma once

#include "platform/values.h"

#include <QDialog>

#include <initializer_list>
#include <utility>
#include <vector>

class QAbstractButton;

// A window of the run time over a QDialog. A response window is modal: opening it returns when it
// has closed. A pop-up window shows and returns at once. The open event runs before the window
// shows; a window closed by its open event never shows.
namespace pb {

enum class window_type { response, popup };

struct window_style {
    window_type type = window_type::response;
    bool titlebar = true;
    bool controlmenu = true; // the close box; without it a close request is the cancel button
    // A window without a title bar may keep a 1-pixel frame inside its size; its controls
    // are placed inside the frame.
    bool border = false;
};

class window : public QDialog {
  public:
    explicit window(window_style style, QWidget* parent = nullptr);

    // The open event, which Open runs before the window shows.
    virtual void open_event() {}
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

    // The window's controls in their Tab order (tab_order sets it); when the window opens the
    // first of them that can take the focus has it.
    void set_tab_controls(std::vector<QWidget*> controls) { tab_controls_ = std::move(controls); }
    void focus_first_control();

    bool has_border() const { return style_.border; }
    // The window draws a 1-pixel border just outside the control, so that the control keeps
    // its whole size for what it shows.
    void border_around(QWidget* control) { bordered_.push_back(control); }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void reject() override;

  private:
    window_style style_;
    QAbstractButton* cancel_ = nullptr;
    std::vector<QWidget*> tab_controls_;
    std::vector<QWidget*> bordered_;
    bool closed_ = false;
};

// The Tab order of a window's controls, first to last; each of them takes focus from the keyboard,
// and the first that can takes it when the window opens.
void tab_order(std::initializer_list<QWidget*> controls);

// Opens the window; a response window returns once it has closed.
void Open(window& w);
// Opens the window with a number in message.DoubleParm; the opener reads the window's answer
// there after the call.
void OpenWithParm(window& w, double parm);

} // namespace pb
