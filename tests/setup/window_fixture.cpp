/*
 * Builds a throwaway CD for navigator dialog tests and shows the dialog on it. The constructor
 * writes a palette logo, a 24-bit tile, four solid icons, a language file and two option files
 * through cd. Tests may overwrite any of them before calling Show, which creates the dialog on
 * cd's program file, records every resize from then on, shows it and lets it settle. The static
 * helpers render the dialog to RGB32 and send it synthetic mouse moves and clicks.
 */
#include "window_fixture.h"

#include "bmp_builder.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QResizeEvent>

namespace {

// Appends the size of each resize event to a vector owned by the fixture, so Resizes can show the
// sizes the window passed through.
class ResizeRecorder : public QObject {
  public:
    explicit ResizeRecorder(QVector<QSize>& sizes) : m_sizes(sizes) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            m_sizes.append(static_cast<QResizeEvent*>(event)->size());
        // Returning false lets the dialog still handle the resize itself.
        return false;
    }

  private:
    QVector<QSize>& m_sizes;
};

void SendMouse(CNavigatorDlg& dlg, QEvent::Type type, QPoint point, Qt::MouseButton button) {
    // A move carries no pressed buttons, while a press or release reports its own button as held;
    // the global position is mapped from the dialog's coordinates.
    QMouseEvent event(type, QPointF(point), dlg.mapToGlobal(QPointF(point)), button,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&dlg, &event);
}

} // namespace

WindowFixture::WindowFixture() {
    WriteLogo(560, 250);
    WriteBackground(64, 40);
    WriteLanguages();
}

void WindowFixture::WriteLogo(int width, int height, bool withTable, bool topDown) const {
    BmpSpec layout;
    layout.width = width;
    layout.height = height;
    layout.bitCount = withTable ? 8 : 24;
    layout.topDown = topDown;
    // The colour table lists kLogoBlue first and the marker second, so in table mode pixel (0, 0)
    // gets index 1 and every other pixel index 0; in 24-bit mode the colour itself is written with
    // its alpha byte masked off.
    cd.Write("hollent.bmp", BuildBmp(layout, {kLogoBlue, kLogoMarker}, [&](int x, int y) {
                 const bool marker = x == 0 && y == 0;
                 if (withTable) return marker ? 1u : 0u;
                 return (marker ? kLogoMarker : kLogoBlue) & 0xFFFFFFu;
             }));
}

void WindowFixture::WriteBackground(int width, int height, std::uint16_t bitCount,
                                    bool topDown) const {
    BmpSpec layout;
    layout.width = width;
    layout.height = height;
    layout.bitCount = bitCount;
    layout.topDown = topDown;
    const QVector<QRgb> table{kTileFirst, kTileInside, kTileLast, kTileTop};
    cd.Write("back.bmp", BuildBmp(layout, table, [&](int x, int y) {
                 // Indices follow the table order: column 0 is first, the last column is last, the
                 // top row between them is top, and everything else is inside; in a 64 x 40 tile,
                 // (0, 0) is first and (5, 0) is top.
                 const int index = x == 0 ? 0 : x == width - 1 ? 2 : y == 0 ? 3 : 1;
                 return bitCount <= 8 ? static_cast<std::uint32_t>(index)
                                      : table[index] & 0xFFFFFFu;
             }));
}

void WindowFixture::WriteLanguages() const {
    cd.Write("normal.ico", BuildSolidIcon(kNormalIcon));
    cd.Write("hot.ico", BuildSolidIcon(kHotIcon));
    cd.Write("one.ico", BuildSolidIcon(kFirstLanguageIcon));
    cd.Write("two.ico", BuildSolidIcon(kSecondLanguageIcon));
    // After the header, each language takes six lines: tab, title, heading, icon path, an empty
    // line and an option file; the third language has no icon and shares two.opt with the second.
    cd.WriteLines("velmo.lng",
                  {"<?lng", "One", "One title", "First heading", cd.Path("one.ico"), "", "one.opt",
                   "Two", "Two title", "Second heading", cd.Path("two.ico"), "", "two.opt", "Three",
                   "Three title", "Third heading", "", "", "two.opt"});
    const QString normal = cd.Path("normal.ico");
    const QString hot = cd.Path("hot.ico");
    // Each button takes six lines: normal icon, hot icon, label, program, arguments and
    // description. "exit" runs a program of that name, while "Exit" with no arguments is the
    // button the tests expect to close the dialog.
    cd.WriteLines("one.opt",
                  {"<?opt", normal, hot, labels[0], NAV_ARG_RECORDER, "\"%sout.txt\" \"two words\"",
                   "Starts the recorder", normal, hot, labels[1], "exit", "\"%sexit.txt\"",
                   "Lower-case exit", normal, hot, labels[2], "Exit", "", "Closes the navigator"});
    // The icon names here match no written file, so the single "Quit" button is drawn without the
    // normal icon.
    cd.WriteLines("two.opt", {"<?opt", "EXITDOWN", "EXITUP", "Quit", "Exit", "", "Leave"});
}

std::unique_ptr<CNavigatorDlg> WindowFixture::Show(const QString& commandLine) {
    // The filter goes on before show, so the first resize events are captured; clearing the list
    // first keeps the sizes from an earlier Show in the same test out of it.
    auto dlg = std::make_unique<CNavigatorDlg>(cd.ProgramFile(), commandLine);
    m_resizes.clear();
    m_filter = std::make_unique<ResizeRecorder>(m_resizes);
    dlg->installEventFilter(m_filter.get());
    dlg->show();
    Settle(*dlg);
    return dlg;
}

void WindowFixture::Settle(CNavigatorDlg& dlg) {
    QSize last;
    // Each round handles pending events and forces a paint with grab, because the first paints can
    // resize the window. The loop stops once the size has not changed since the previous round,
    // but only after round 2, and it gives up after 50 rounds.
    for (int round = 0; round < 50; ++round) {
        QCoreApplication::processEvents();
        dlg.grab();
        QCoreApplication::processEvents();
        if (round > 2 && dlg.size() == last) break;
        last = dlg.size();
    }
}

QImage WindowFixture::Render(CNavigatorDlg& dlg) {
    // Converting to RGB32 gives every pixel full alpha, so exact comparisons against qRgb
    // constants work.
    return dlg.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void WindowFixture::Move(CNavigatorDlg& dlg, QPoint point) {
    SendMouse(dlg, QEvent::MouseMove, point, Qt::NoButton);
}

void WindowFixture::Click(CNavigatorDlg& dlg, QPoint point) {
    // A press then a release at the same point, both sent synchronously, so any effect of the
    // click has happened when Click returns.
    SendMouse(dlg, QEvent::MouseButtonPress, point, Qt::LeftButton);
    SendMouse(dlg, QEvent::MouseButtonRelease, point, Qt::LeftButton);
}
