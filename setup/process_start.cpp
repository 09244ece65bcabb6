/*
 * StartProgram runs a button's program. FindProgram turns the name into an absolute path and
 * SplitCommandLine turns the argument text into words. A double fork then starts the program
 * detached, and a close-on-exec pipe reports whether execv failed. FormatArgs puts a directory
 * into an argument text, by the rules of a C format where the text allows it.
 */
#include "process_start.h"

#include "nav_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <vector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

QString FormatArgs(const QString& format, const QString& dir) {
    // The first pass only classifies the text: it counts the "%s", notes where the first one is,
    // and records whether any other "%" sequence appears, a lone "%" at the end included.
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

    // With dir "/cd/", "100%% %s" gives "100% /cd/". But "%d %s" and "%s %s" keep all else literal
    // and replace only the first "%s", giving "%d /cd/" and "/cd/ %s".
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
        // A run of backslashes is literal unless a quote follows it. Then each pair gives one
        // backslash, and an odd one left over makes the quote literal. Three backslashes and a
        // quote give a backslash and a quote; two backslashes and a quote give one backslash and
        // toggle quoting.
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
            // Inside quotes, a doubled quote is one literal quote, and quoting stays on.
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
    // Any character but a blank sets inArgument, quotes included, so "" alone yields one empty
    // argument, while blanks alone yield none.
    if (inArgument) arguments.append(current);
    return arguments;
}

namespace {

bool IsProgram(const QFileInfo& info) {
    return info.isFile() && info.isExecutable();
}

// A name with a slash as a path, else the current directory, then PATH.
QString FindAsWritten(const QString& name) {
    if (name.contains(u'/')) {
        const QFileInfo info(name);
        return IsProgram(info) ? info.absoluteFilePath() : QString();
    }
    const QFileInfo local(QDir::current(), name);
    if (IsProgram(local)) return local.absoluteFilePath();
    return QStandardPaths::findExecutable(name);
}

// Async-signal-safe from here on: only write, execv and _exit run in the child.
void WriteErrno(int fd, int error) {
    // The int goes out as raw bytes, looping over short writes and giving up on an error; the
    // parent only checks whether any byte arrived.
    const char* bytes = reinterpret_cast<const char*>(&error);
    std::size_t done = 0;
    while (done < sizeof error) {
        const ssize_t n = ::write(fd, bytes + done, sizeof error - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

QString FindProgram(const QString& name) {
    if (name.isEmpty()) return {};
    if (QString found = FindAsWritten(name); !found.isEmpty()) return found;
    // PATH holds the programs by their own names: only the CD is searched for a Windows form.
    const QString found = FindCdFile(QString(), name, IsProgram);
    return found.isEmpty() ? QString() : QFileInfo(found).absoluteFilePath();
}

bool StartProgram(const QString& program, const QString& argText) {
    const QString path = FindProgram(program);
    if (path.isEmpty()) return false;

    // The program gets its name as written as argv[0], which QProcess cannot give.
    const QByteArray file = QFile::encodeName(path);
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& argument : SplitCommandLine(argText))
        words.push_back(argument.toLocal8Bit());
    // argv points into words, which must outlive execv; both are built before fork, so the child
    // needs no allocation.
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // The child starts the program and ends at once, so the navigator neither waits for the
    // program nor leaves a zombie; the pipe brings back an exec failure.
    int report[2];
    // With O_CLOEXEC the grandchild's write end closes when execv succeeds, so the parent reads
    // end of file. Any byte means that execv or the second fork failed.
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::close(report[0]);
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            sigset_t none;
            // The program started by execv inherits the signal mask, so any signals blocked in
            // this process are unblocked first.
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execv(file.constData(), argv.data());
            WriteErrno(report[1], errno);
            ::_exit(127);
        }
        if (grandchild < 0) WriteErrno(report[1], errno);
        ::_exit(0);
    }
    ::close(report[1]);
    // The parent's write end was closed just above so that the read below can see end of file.
    // waitpid reaps the short-lived child, retrying on EINTR.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    // Zero bytes means success; a read error also counts as failure.
    return n == 0;
}
