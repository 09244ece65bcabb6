#pragma once

#include <QFile>
#include <QString>

// A text file read line by line as Windows reads text: a Ctrl-Z ends the file. A file that
// begins with a UTF-8 byte-order mark is UTF-8 throughout; in any other a line is decoded as
// UTF-8 where it is valid UTF-8, else as Windows-1252. Only the line end is removed.
class CNavTextFile {
  public:
    enum class ReadResult { Line, End, Error };

    bool Open(const QString& path);
    // A name from the CD's files, relative to dir, as OpenCdFile finds it.
    bool Open(const QString& dir, const QString& name);
    ReadResult ReadString(QString& line);

  private:
    void Restart();

    QFile m_file;
    bool m_bEnded = false;
    bool m_bFirstLine = true;
    bool m_bUtf8 = false;
};

QString DecodeNavText(const QByteArray& bytes);
