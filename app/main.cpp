#include "about/w_welcome.h"
#include "app/database_session.h"
#include "app/print_tree.h"
#include "app/w_main_frame.h"
#include "communication/globals.h"
#include "platform/globals.h"
#include "platform/profile.h"
#include "platform/runtime_error.h"
#include "tabulon/globals.h"
#include "widgets/messagebox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWindow>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

std::string default_ini_file() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::string(config) + "/tapmanager/tapmanager.ini";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/.config/tapmanager/tapmanager.ini";
}

bool is_set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// A file named on the command line is the one meant: running on the defaults in its place would
// hide the mistake. Empty when it can be read.
std::string unusable_ini_file(const std::string& path) {
    const QString name = QString::fromStdString(path);
    if (!QFileInfo::exists(name)) return "The INI file " + path + " does not exist.";
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return "The INI file " + path + " cannot be read.";
    return {};
}

int usage() {
    std::fprintf(stderr, "usage: tapmanager [--print] [INI file]\n");
    return 2;
}

// The period that the scan period window stored last, in seconds as that window keeps it.
void read_scanning_period() {
    const int ms = pb::ProfileInt(inifile, "SequenceView", "Scanning Period (msec)", 0);
    if (ms >= 200 && ms <= 32000) scanning_period = static_cast<float>(ms) * 0.001f;
}

// The two command lines, closed at the end when they are still open.
struct command_lines {
    nrvx_dll nrvx;
    kyv_dll kyv;
    command_lines() {
        nrvx.filename = inifile;
        kyv.filename = inifile;
        nrvxport = &nrvx;
        kyvport = &kyv;
    }
    ~command_lines() {
        pb::run_event("close", [this] {
            if (nrvx.is_opened()) nrvx.close();
        });
        pb::run_event("close", [this] {
            if (kyv.is_opened()) kyv.close();
        });
        nrvxport = nullptr;
        kyvport = nullptr;
    }
};

// A window manager maps a new window, and so has it painted, only after some round trips with
// the X server, which the event loop serves: the welcome window is waited for here, before the
// network's opening blocks the loop. Without a window manager that shows it, the wait ends after
// a while and the start goes on.
void show_before_blocking(QWidget& window) {
    constexpr int longest_wait_ms = 3000;
    QWindow* handle = window.windowHandle();
    QElapsedTimer waited;
    waited.start();
    QTimer wake; // so that the wait sees its end when nothing else happens
    wake.start(50);
    while (handle && !handle->isExposed() && waited.elapsed() < longest_wait_ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    window.repaint();
    // What was painted, and the hourglass, reach the screen before the program blocks.
    QGuiApplication::sync();
}

using tapmanager::database_session;

int print(database_session& session) {
    if (!session.open(false)) return 1;
    errno = 0;
    if (tapmanager::print_tree(session.db, stdout)) return 0;
    // A tree cut short by a full disk or a closed pipe is not a printed tree.
    std::fprintf(stderr, "tapmanager: cannot write the tree of inputs: %s\n",
                 errno ? std::strerror(errno) : "write error");
    return 1;
}

int run_window(int argc, char** argv, const std::string& ini_problem) {
    if (!is_set("QT_QPA_PLATFORM") && !is_set("DISPLAY") && !is_set("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "tapmanager: no display to show the main window on (DISPLAY is not "
                             "set); 'tapmanager --print' prints the tree of inputs instead\n");
        return 1;
    }
    QApplication app(argc, argv);
    pb::qt_message_service boxes;
    auto* previous_boxes = pb::set_message_service(&boxes);
    struct restore {
        pb::message_service* previous;
        ~restore() { pb::set_message_service(previous); }
    } restore_boxes{previous_boxes};
    if (!ini_problem.empty()) {
        pb::MessageBox("Tap manager", ini_problem, pb::icon::stopsign);
        return 1;
    }

    w_welcome welcome;
    pb::Open(welcome);
    show_before_blocking(welcome);

    database_session session;
    if (!session.open(true)) return 1;
    command_lines lines;
    read_scanning_period();

    tapmanager::w_main_frame frame;
    welcome.Close();
    frame.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    bool print_only = false;
    std::optional<std::string> ini;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--print") == 0)
            print_only = true;
        else if (argv[i][0] == '-' || ini)
            return usage();
        else
            ini = argv[i];
    }
    inifile = ini.value_or(default_ini_file());
    const std::string ini_problem = ini ? unusable_ini_file(*ini) : std::string();
    if (!ini_problem.empty()) std::fprintf(stderr, "tapmanager: %s\n", ini_problem.c_str());
    if (print_only) {
        if (!ini_problem.empty()) return 1;
        database_session session;
        return print(session);
    }
    return run_window(argc, argv, ini_problem);
}
