#pragma once

#include <QRgb>
#include <QVector>

// A logical palette. Displays here have no hardware palette, so it only holds its entries.
class CPalette {
  public:
    // Takes a LOGPALETTE block: version, entry count, then red, green, blue, flags per entry.
    // Fails when the block has no entry or this object already holds a palette.
    bool CreatePalette(const unsigned char* lpLogPalette);
    bool IsCreated() const { return m_bCreated; }
    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    QRgb GetEntry(int index) const { return m_entries.at(index); }

  private:
    QVector<QRgb> m_entries;
    bool m_bCreated = false;
};
