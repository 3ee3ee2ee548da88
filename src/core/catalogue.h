#pragma once

#include <QString>
#include <array>

inline constexpr int kElementCount = 118;

// One slot of the catalogue; index = atomic number - 1.
struct ElementEntry {
    QString symbol;         // fixed; "*La" and "**Ac" keep their marker stars
    QString name;           // from the decoded data file
    QString pronunciation;  // from the decoded data file
    bool selected = false;
};

// The 118 element slots shared by the test engine and the selection window.
class ElementCatalogue {
public:
    ElementCatalogue();

    ElementEntry& operator[](int index) { return m_entries.at(index); }
    const ElementEntry& operator[](int index) const { return m_entries.at(index); }

    // The symbol as a pupil sees and types it: marker stars dropped.
    QString displaySymbol(int index) const;
    // Forget every name and pronunciation (before the data file is read again).
    void clearTexts();

    // The fixed symbol of a slot, "" for 112, 114 and 116.
    static QString fixedSymbol(int index);

private:
    std::array<ElementEntry, kElementCount> m_entries;
};

QString dropMarkerStars(const QString& symbol);
