#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A CD folder of its own for one test: the navigator's program file is taken to lie in it.
class NavCd {
  public:
    NavCd();
    QString Dir() const { return m_dir.path() + '/'; }
    QString Path(const QString& name) const { return Dir() + name; }
    QString ProgramFile() const { return Path("setup"); }
    void Write(const QString& name, const QByteArray& bytes) const;
    // Lines joined by line feeds, each ended by one.
    void WriteLines(const QString& name, const QStringList& lines) const;

  private:
    QTemporaryDir m_dir;
};
