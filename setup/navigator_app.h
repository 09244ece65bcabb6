#pragma once

#include <QString>

// Runs the navigator dialog as the program's one window.
class CNavigatorApp {
  public:
    // What the program was started with: its file and the text after its name.
    CNavigatorApp(QString programFile, QString commandLine);

    // False: the program ends when the dialog closes.
    bool InitInstance();

  private:
    QString m_strProgramFile;
    QString m_strCommandLine;
};
