#pragma once

#include <QIcon>
#include <QString>

// The system icon size (SM_CXICON, SM_CYICON).
inline constexpr int kSystemIconSize = 32;

// The icon of an icon file at the system icon size, the file named as a CD author wrote it
// (FindCdFile); a null icon when the file is missing or holds none.
QIcon ExtractIcon(const QString& file);

// An icon built into the program, by resource name ("IDI_EXITUP").
QIcon LoadIconResource(const QString& name);
