/*
 * Holds the 118 element slots: symbols are fixed at construction, while names and pronunciations
 * are filled and cleared by callers. The symbol table keeps marker stars on the lanthanide and
 * actinide cells, and `displaySymbol` strips them for what a pupil sees and types.
 */
#include "catalogue.h"

namespace {

// Index = atomic number - 1. The stars of "*La" and "**Ac" mark the cells
// standing for the lanthanide and actinide rows; 112, 114 and 116 are unnamed.
constexpr std::array<const char*, kElementCount> kSymbols = {
    "H",  "He", "Li", "Be", "B",  "C",  "N",   "O",  "F",   "Ne", "Na",  "Mg",  "Al",  "Si",   "P",
    "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti",  "V",  "Cr",  "Mn", "Fe",  "Co",  "Ni",  "Cu",   "Zn",
    "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb",  "Sr", "Y",   "Zr", "Nb",  "Mo",  "Tc",  "Ru",   "Rh",
    "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te",  "I",  "Xe",  "Cs", "Ba",  "*La", "Ce",  "Pr",   "Nd",
    "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho",  "Er", "Tm",  "Yb", "Lu",  "Hf",  "Ta",  "W",    "Re",
    "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb",  "Bi", "Po",  "At", "Rn",  "Fr",  "Ra",  "**Ac", "Th",
    "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk",  "Cf", "Es",  "Fm", "Md",  "No",  "Lr",  "Rf",   "Db",
    "Sg", "Bh", "Hs", "Mt", "Ds", "Rg", "Uub", "",   "Uuq", "",   "Uuh", "",    "Uuo",
};

}  // namespace

ElementCatalogue::ElementCatalogue() {
    for (int i = 0; i < kElementCount; ++i) m_entries[i].symbol = fixedSymbol(i);
}

QString ElementCatalogue::displaySymbol(int index) const {
    // `at()` checks the index, so anything outside 0..117 throws instead of reading past the
    // array.
    return dropMarkerStars(m_entries.at(index).symbol);
}

void ElementCatalogue::clearTexts() {
    for (ElementEntry& entry : m_entries) {
        // Symbols and the `selected` flags are kept; only the texts are forgotten.
        entry.name.clear();
        entry.pronunciation.clear();
    }
}

QString ElementCatalogue::fixedSymbol(int index) {
    // An index out of range yields "", the same as the unnamed slots.
    if (index < 0 || index >= kElementCount) return {};
    return QString::fromLatin1(kSymbols[index]);
}

QString dropMarkerStars(const QString& symbol) {
    QString shown = symbol;
    // Removes every star wherever it stands, e.g. "**Ac" becomes "Ac".
    shown.remove(QLatin1Char('*'));
    return shown;
}
