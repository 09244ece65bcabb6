#pragma once

#include <QIcon>
#include <QString>

// The first icon of an icon file; a null icon when the file is missing or holds none.
QIcon ExtractIcon(const QString& file);

// An icon built into the program, by resource name ("IDI_EXITUP").
QIcon LoadIconResource(const QString& name);
