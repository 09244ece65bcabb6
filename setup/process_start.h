#pragma once

#include <QString>
#include <QStringList>

// The argument text of a button holds one "%s" for the program's directory. A text that is a
// format with nothing but "%%" and at most one "%s" is formatted as such; any other text is
// taken literally except for its first "%s".
QString FormatArgs(const QString& format, const QString& dir);

// Splits an argument text the way a Windows program splits its command line: blanks separate,
// double quotes group, backslashes escape only the quotes that follow them.
QStringList SplitCommandLine(const QString& text);

// The program to run, the name tried as FindCdFile tries it: as written (a name with a slash as
// a path, else the current directory, then PATH), then with backslashes as folder separators,
// then matching each part without regard to case, from the current directory. Empty when none
// is found.
QString FindProgram(const QString& name);

// Starts the program without a shell and without waiting; it gets the name as written as its
// argv[0], then the split argument text.
bool StartProgram(const QString& program, const QString& argText);
