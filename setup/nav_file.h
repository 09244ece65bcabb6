#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <functional>

// Opens the files that the navigator reads: a path of more than 999 characters, or one that
// does not name a regular file, counts as a file that cannot be opened.
bool OpenNavFile(QFile& file, const QString& path);

// The authors of a CD's files may write names on Windows, with backslashes and in any case.
// Tried in order: the name as written, then with backslashes as folder separators, then
// matching each part of the name without regard to case. The name is relative to dir (the
// current directory when dir is empty); dir itself is taken as it stands. Empty when no
// candidate names a file that accept takes.
QString FindCdFile(const QString& dir, const QString& name,
                   const std::function<bool(const QFileInfo&)>& accept);

// The last step of FindCdFile alone: the existing path whose parts match name's parts, each
// part as written where that exists, else without regard to case. Empty when a part has no
// match.
QString MatchNameParts(const QString& dir, const QString& name);

// Opens a file named in the CD's files; the length limit holds for dir and name as written.
bool OpenCdFile(QFile& file, const QString& dir, const QString& name);
