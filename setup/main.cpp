/*
 * Joins the program's arguments into one command line and runs the navigator. InitInstance returns
 * false once its dialog closes, so the process then ends.
 */
#include "navigator_app.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv) {
    // Taken before QApplication removes the options it knows.
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words.append(QString::fromLocal8Bit(argv[i]));
    const QString commandLine = words.join(u' ');

    QApplication application(argc, argv);
    CNavigatorApp navigator(QCoreApplication::applicationFilePath(), commandLine);
    if (navigator.InitInstance()) return application.exec();
    return 0;
}
