/*
 * Holds one option-file button: its hit rectangle, icon names and icons, label, description,
 * program and arguments.
 */
#pragma once

#include "nav_rect.h"

#include <QIcon>
#include <QString>

// One button of an option file.
class CNavButton {
  public:
    virtual ~CNavButton() = default;

    RECT m_rc;
    QString m_strIconNormal;
    QString m_strIconHot;
    QString m_strLabel;
    QString m_strDescription;
    QString m_strArgs;
    QString m_strProgram;
    QIcon m_hIconNormal;
    QIcon m_hIconHot;
};
