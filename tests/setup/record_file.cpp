/*
 * Helpers that let tests see what a launched program received: one waits up to 20 s for a record
 * file and returns its lines, the other copies the argument recorder executable into a test
 * folder.
 */
#include "record_file.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <stdexcept>

QStringList WaitForRecord(const QString& path) {
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(path) && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // A final newline would otherwise leave an empty last entry, so "a\nb\n" gives two lines, not
    // three.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QString CopyRecorder(const QString& dir, const QString& name) {
    // The folder and name are joined as plain strings, so dir must already end with a separator;
    // the permissions are copied so the copy stays runnable.
    QString target = dir + name;
    if (!QFile::copy(QStringLiteral(NAV_ARG_RECORDER), target) ||
        !QFile::setPermissions(target, QFile::permissions(QStringLiteral(NAV_ARG_RECORDER))))
        throw std::runtime_error("cannot copy the argument recorder");
    return target;
}
