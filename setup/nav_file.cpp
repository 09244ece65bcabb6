#include "nav_file.h"

#include <QFileInfo>

namespace {
constexpr qsizetype kMaxPathLength = 999;
}

bool OpenNavFile(QFile& file, const QString& path) {
    if (path.isEmpty() || path.size() > kMaxPathLength) return false;
    // A device or a pipe named in a file would block the reading.
    if (!QFileInfo(path).isFile()) return false;
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
}
