/*
 * Writes named files into one test's own temporary folder. The constructor throws when no folder
 * could be made, and each write throws unless every byte was written.
 */
#include "nav_cd.h"

#include <QFile>
#include <QStringList>

#include <stdexcept>

NavCd::NavCd() {
    if (!m_dir.isValid()) throw std::runtime_error("no temporary folder");
}

void NavCd::Write(const QString& name, const QByteArray& bytes) const {
    QFile file(Path(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

void NavCd::WriteLines(const QString& name, const QStringList& lines) const {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + '\n';
    Write(name, bytes);
}
