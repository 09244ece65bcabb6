#include "process_start.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

QString FormatArgs(const QString& format, const QString& dir) {
    qsizetype firstString = -1;
    int strings = 0;
    bool others = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') continue;
        const QChar next = i + 1 < format.size() ? format[i + 1] : QChar();
        if (next == u's') {
            if (strings++ == 0) firstString = i;
            ++i;
        } else if (next == u'%') {
            ++i;
        } else {
            others = true;
        }
    }

    if (others || strings > 1) {
        if (firstString < 0) return format;
        QString result = format;
        return result.replace(firstString, 2, dir);
    }
    QString result;
    result.reserve(format.size() + dir.size());
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size()) {
            result += format[i + 1] == u's' ? dir : QString(u'%');
            ++i;
        } else {
            result += format[i];
        }
    }
    return result;
}

QStringList SplitCommandLine(const QString& text) {
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool inQuotes = false;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (!inQuotes && (c == u' ' || c == u'\t')) {
            if (inArgument) arguments.append(std::exchange(current, QString()));
            inArgument = false;
            ++i;
            continue;
        }
        inArgument = true;
        if (c == u'\\') {
            qsizetype backslashes = 0;
            while (i < text.size() && text[i] == u'\\') {
                ++backslashes;
                ++i;
            }
            if (i < text.size() && text[i] == u'"') {
                current += QString(backslashes / 2, u'\\');
                if (backslashes % 2) {
                    current += u'"';
                    ++i;
                }
            } else {
                current += QString(backslashes, u'\\');
            }
            continue;
        }
        if (c == u'"') {
            if (inQuotes && i + 1 < text.size() && text[i + 1] == u'"') {
                current += u'"';
                i += 2;
                continue;
            }
            inQuotes = !inQuotes;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    if (inArgument) arguments.append(current);
    return arguments;
}

QString FindProgram(const QString& name) {
    if (name.isEmpty()) return {};
    if (name.contains(u'/')) {
        const QFileInfo info(name);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    const QFileInfo local(QDir::current(), name);
    if (local.isFile() && local.isExecutable()) return local.absoluteFilePath();
    return QStandardPaths::findExecutable(name);
}

bool StartProgram(const QString& program, const QString& argText) {
    const QString path = FindProgram(program);
    if (path.isEmpty()) return false;
    return QProcess::startDetached(path, SplitCommandLine(argText), QDir::currentPath());
}
