#pragma once

#include <QList>
#include <functional>

class ElementCatalogue;
class SettingsStore;

// The default selection as the numbered table 101..126 of atomic numbers,
// read from the program's built-in resource.
QList<int> defaultElementTable();

// Ticking, clearing and the default selection: the catalogue's selected flags
// and the "Elements" section of the store always change together.
class SelectionEditor {
public:
    SelectionEditor(ElementCatalogue& catalogue, SettingsStore& store);

    // Called for every box whose tick state changed, so a window can redraw it.
    void setTickObserver(std::function<void(int index, bool ticked)> observer);

    // Sets box `index`; runs the tick handler only when the state changes.
    // Boxes 112, 114 and 116 cannot be ticked.
    void setTicked(int index, bool ticked);
    void clearAll();
    void applyDefault();

    // Ticks boxes from the stored listing (value "1" ticks, any other number
    // unticks). Rows whose key or value is not a number, or whose key is no box,
    // are skipped and counted in *skipped. False when the section is absent.
    bool loadFromStore(int* skipped = nullptr);

    static bool canBeTicked(int index);

private:
    void tickHandler(int index);

    ElementCatalogue& m_catalogue;
    SettingsStore& m_store;
    std::function<void(int, bool)> m_observer;
};
