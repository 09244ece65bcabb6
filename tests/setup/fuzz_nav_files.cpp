// libFuzzer target: the language and option file readers. The input is split at its first
// NUL byte into a language file and an option file named "o", both next to the program.
#include "navigator_dlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Never destroyed: at exit Qt's own globals are gone before a static would be.
QApplication* Application() {
    static int argc = 1;
    static char name[] = "fuzz_nav_files";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return app;
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Application();
    static QTemporaryDir dir;
    // Icon names are taken relative to the current directory: keep them inside the folder.
    static const bool inFolder = QDir::setCurrent(dir.path());
    (void)inFolder;

    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype split = input.indexOf('\0');
    Write(dir.filePath("velmo.lng"), split < 0 ? input : input.left(split));
    Write(dir.filePath("o"), split < 0 ? QByteArray() : input.mid(split + 1));

    CNavigatorDlg dlg(dir.filePath("setup"), QString());
    dlg.OnInitDialog();
    for (int i = 0; i < dlg.m_nLanguages; ++i) {
        const CNavLanguage& language = dlg.m_pLanguages[i];
        if (language.m_nButtons < 0 || language.m_nButtons > CNavigatorDlg::kMaxButtons) abort();
        for (int b = 0; b < language.m_nButtons; ++b)
            if (language.m_pButtons[b].m_rc.right - language.m_pButtons[b].m_rc.left != 31) abort();
    }
    return 0;
}
