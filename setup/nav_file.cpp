/*
 * Opens the navigator's files, with a length limit and a check that the path names a regular file.
 * It also finds names written on Windows. OpenCdFile checks the length, then FindCdFile tries the
 * name as written, then with forward slashes, then MatchNameParts part by part without regard to
 * case, and OpenNavFile opens what is found.
 */
#include "nav_file.h"

#include <QDir>

namespace {

constexpr qsizetype kMaxPathLength = 999;

bool IsRegularFile(const QFileInfo& info) {
    return info.isFile();
}

} // namespace

bool OpenNavFile(QFile& file, const QString& path) {
    if (path.isEmpty() || path.size() > kMaxPathLength) return false;
    // A device or a pipe named in a file would block the reading.
    if (!QFileInfo(path).isFile()) return false;
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
}

QString MatchNameParts(const QString& dir, const QString& name) {
    QString path = dir;
    // An absolute name with no dir starts at the root; the empty first part before the leading
    // slash is then skipped.
    if (dir.isEmpty() && name.startsWith(u'/')) path = QStringLiteral("/");
    const QStringList parts = name.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.isEmpty()) continue;
        QString match = part;
        // Parts that exist as written, and "." and "..", are kept as they are. Otherwise the
        // folder is listed sorted by name, and the first entry equal to the part apart from case
        // is taken, so "SETUP.EXE" can match "setup.exe".
        if (part != u"." && part != u".." && !QFileInfo::exists(path + part)) {
            match.clear();
            const QDir folder(path.isEmpty() ? QStringLiteral(".") : path);
            const QStringList entries = folder.entryList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            for (const QString& entry : entries) {
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    match = entry;
                    break;
                }
            }
            if (match.isEmpty()) return {};
        }
        path += match;
        // A slash follows every part but the last, so a name that ends in a slash keeps it, and a
        // doubled slash becomes one.
        if (i + 1 < parts.size()) path += u'/';
    }
    return path;
}

QString FindCdFile(const QString& dir, const QString& name,
                   const std::function<bool(const QFileInfo&)>& accept) {
    if (name.isEmpty()) return {};
    if (accept(QFileInfo(dir + name))) return dir + name;
    const QString folders = QString(name).replace(u'\\', u'/');
    if (folders != name && accept(QFileInfo(dir + folders))) return dir + folders;
    QString matched = MatchNameParts(dir, folders);
    if (!matched.isEmpty() && accept(QFileInfo(matched))) return matched;
    return {};
}

bool OpenCdFile(QFile& file, const QString& dir, const QString& name) {
    if ((dir + name).size() > kMaxPathLength) return false;
    const QString path = FindCdFile(dir, name, IsRegularFile);
    return !path.isEmpty() && OpenNavFile(file, path);
}
