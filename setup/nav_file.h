#pragma once

#include <QFile>
#include <QString>

// Opens the files that the navigator reads: a path of more than 999 characters, or one that
// does not name a regular file, counts as a file that cannot be opened.
bool OpenNavFile(QFile& file, const QString& path);
