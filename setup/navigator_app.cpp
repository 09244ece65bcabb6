/*
 * Builds the navigator dialog from the program's file and command line, runs it modally, then
 * returns false.
 */
#include "navigator_app.h"

#include "navigator_dlg.h"

#include <utility>

CNavigatorApp::CNavigatorApp(QString programFile, QString commandLine)
    : m_strProgramFile(std::move(programFile)), m_strCommandLine(std::move(commandLine)) {}

bool CNavigatorApp::InitInstance() {
    CNavigatorDlg dlg(m_strProgramFile, m_strCommandLine);
    dlg.exec();
    return false;
}
