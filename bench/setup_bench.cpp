// The navigator's window with a large logo: what a hover change costs, and the memory the window
// holds and peaked at.
#include "bmp_builder.h"
#include "navigator_dlg.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

// 60,000 x 1,000 pixels of one bit: a file of 7.5 MB.
constexpr int kLogoWidth = 60000;
constexpr int kLogoHeight = 1000;

// A failed open or short write is only reported on stderr; the benchmark still goes on.
void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// A CD with the large logo, a 64 x 40 tile and one language of three buttons.
class LargeLogoCd {
  public:
    LargeLogoCd() {
        BmpSpec logo;
        logo.width = kLogoWidth;
        logo.height = kLogoHeight;
        logo.bitCount = 1;
        // The palette index alternates every 8 columns, (x / 8) % 2, giving vertical stripes of
        // the two palette colours.
        Write(Path("hollent.bmp"), BuildBmp(logo, {qRgb(0, 0, 128), qRgb(255, 204, 0)},
                                            [](int x, int) { return (x / 8) % 2u; }));
        BmpSpec tile;
        tile.width = 64;
        tile.height = 40;
        tile.bitCount = 24;
        // A one-pixel checkerboard: where x + y is odd the pixel is 0xFFCC00, where even 0x000080.
        Write(Path("back.bmp"), BuildBmp(tile, {}, [](int x, int y) {
                  return (x + y) % 2u ? 0xFFCC00u : 0x000080u;
              }));
        Write(Path("velmo.lng"), "<?lng\nOne\nOne title\nHeading\n\n\none.opt\n");
        Write(Path("one.opt"), "<?opt\nINSTALLDOWN\nINSTALLUP\nInstall\nnone\n\nInstalls\n"
                               "HELPDOWN\nHELPUP\nHelp\nnone\n\nHelps\n"
                               "EXITDOWN\nEXITUP\nExit\nExit\n\nLeaves\n");
    }
    QString Path(const QString& name) const { return m_dir.path() + '/' + name; }

  private:
    // QTemporaryDir removes the directory and its files when destroyed.
    QTemporaryDir m_dir;
};

void MoveTo(CNavigatorDlg& dlg, QPoint point) {
    // A move with no button held, sent synchronously, so the hover is handled before sendEvent
    // returns.
    QMouseEvent event(QEvent::MouseMove, QPointF(point), dlg.mapToGlobal(QPointF(point)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dlg, &event);
}

// One hover change and the repaint it asks for, done at once; callgrind counts inside it.
[[gnu::noinline]] void HoverAndRepaint(CNavigatorDlg& dlg, QPoint point) {
    MoveTo(dlg, point);
    // Repaints only the description rectangle plus a 32-pixel band across the full width at
    // m_yIcons; repaint paints at once rather than queueing.
    dlg.repaint(dlg.m_rcDescription.ToQRect().united(QRect(0, dlg.m_yIcons, dlg.width(), 32)));
}

double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    // The second statm field is resident pages; a 4096-byte page is assumed, so 2,500 pages give
    // 10.24 MB.
    return static_cast<double>(resident) * 4096.0 / 1e6;
}

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kilobytes on Linux, so dividing by 1e3 gives megabytes.
    return static_cast<double>(usage.ru_maxrss) / 1e3;
}

void BM_HoverRepaint(benchmark::State& state) {
    // Declared before the dialog, so the files are removed only after the dialog is destroyed.
    const LargeLogoCd cd;
    CNavigatorDlg dlg(cd.Path("setup"), QString());
    dlg.show();
    // Five rounds of events and full repaints let the window settle before any hover is timed.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        dlg.repaint();
    }
    const CNavButton& first = dlg.m_pCurLanguage->m_pButtons[0];
    // 16 pixels inside the first button's top-left corner, and 20 pixels past its right edge at
    // the same height.
    const QPoint onButton(first.m_rc.left + 16, first.m_rc.top + 16);
    const QPoint offButton(first.m_rc.right + 20, first.m_rc.top + 16);
    bool hot = false;
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): only counts iterations
        // Alternating between on and off the button, so every iteration changes the hover state.
        hot = !hot;
        HoverAndRepaint(dlg, hot ? onButton : offButton);
    }
    state.counters["rss_MB"] = ResidentMegabytes();
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_HoverRepaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication is built, since the platform is chosen then; a value already set is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
