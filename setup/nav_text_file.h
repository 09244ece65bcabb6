#pragma once

#include <QFile>
#include <QString>

// A text file read line by line as Windows reads text: a Ctrl-Z ends the file. A line is decoded
// as UTF-8 where it is valid UTF-8, else as Windows-1252; only its line end is removed.
class CNavTextFile {
  public:
    enum class ReadResult { Line, End, Error };

    bool Open(const QString& path);
    // A name from the CD's files, relative to dir, as OpenCdFile finds it.
    bool Open(const QString& dir, const QString& name);
    ReadResult ReadString(QString& line);

  private:
    QFile m_file;
    bool m_bEnded = false;
};

QString DecodeNavText(const QByteArray& bytes);
