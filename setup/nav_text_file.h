#pragma once

#include <QFile>
#include <QString>

// A text file read line by line. A line is decoded as UTF-8 where it is valid UTF-8, else as
// Windows-1252; only its line end is removed.
class CNavTextFile {
  public:
    enum class ReadResult { Line, End, Error };

    bool Open(const QString& path);
    ReadResult ReadString(QString& line);

  private:
    QFile m_file;
};

QString DecodeNavText(const QByteArray& bytes);
