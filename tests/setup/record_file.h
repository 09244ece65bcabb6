#pragma once

#include <QString>
#include <QStringList>

// Waits, within a generous bound, for the argument recorder's file and gives its lines.
QStringList WaitForRecord(const QString& path);

// The argument recorder copied into a folder under another name.
QString CopyRecorder(const QString& dir, const QString& name);
