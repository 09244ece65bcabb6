#pragma once

#include "nav_button.h"
#include "nav_rect.h"

#include <QIcon>
#include <QString>

#include <memory>

// One language of the language file, with the buttons of its option file.
class CNavLanguage {
  public:
    virtual ~CNavLanguage() = default;

    QString m_strOptionFile;
    QString m_strTab;
    QString m_strTitle;
    QString m_strHeading;
    QString m_strReserved;
    QString m_strIconFile;
    QIcon m_hIcon;
    RECT m_rcTab;
    int m_nButtons = 0;
    std::unique_ptr<CNavButton[]> m_pButtons;
};
