/*
 * Keeps the catalogue's selected flags and the store's "Elements" section in step. Every change
 * goes through setTicked, which acts only on a real change; tickHandler then stores a tick as "1"
 * or deletes the key on an untick, and tells the observer. Bulk changes run inside nested
 * SettingsBatch scopes, so their store changes reach storage together at the outermost end. The
 * default selection is a numbered table in a built-in resource.
 */
#include "selection.h"

#include <QFile>
#include <QMap>
#include <QTextStream>

#include "catalogue.h"
#include "settingsstore.h"

static void initCoreResources() {
    // A static library's resources are only linked in when something names them.
    static const bool done = [] {
        Q_INIT_RESOURCE(chemarin_core);
        return true;
    }();
    Q_UNUSED(done);
}

QList<int> defaultElementTable() {
    initCoreResources();
    QFile file(QStringLiteral(":/chemarin/default_selection.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    // Keyed by each line's number, so values come out in number order whatever the line order, and
    // a repeated number keeps its last value. Example: lines "102 6" then "101 1" give [1, 6].
    QMap<int, int> numbered;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() != 2) continue;
        bool numberOk = false;
        bool valueOk = false;
        const int number = fields[0].toInt(&numberOk);
        const int value = fields[1].toInt(&valueOk);
        if (numberOk && valueOk) numbered.insert(number, value);
    }
    return numbered.values();
}

SelectionEditor::SelectionEditor(ElementCatalogue& catalogue, SettingsStore& store)
    : m_catalogue(catalogue), m_store(store) {}

void SelectionEditor::setTickObserver(std::function<void(int, bool)> observer) {
    m_observer = std::move(observer);
}

bool SelectionEditor::canBeTicked(int index) {
    return index >= 0 && index < kElementCount && index != 112 && index != 114 && index != 116;
}

void SelectionEditor::setTicked(int index, bool ticked) {
    if (index < 0 || index >= kElementCount) return;
    // Unticking passes for boxes 112, 114 and 116, so a stored tick there can still be cleared but
    // never set.
    if (ticked && !canBeTicked(index)) return;
    if (m_catalogue[index].selected == ticked) return;
    m_catalogue[index].selected = ticked;
    tickHandler(index);
}

void SelectionEditor::clearAll() {
    SettingsBatch batch(m_store);
    for (int i = 0; i < kElementCount; ++i) setTicked(i, false);
}

void SelectionEditor::applyDefault() {
    SettingsBatch batch(m_store);
    clearAll();
    // Table values are atomic numbers, while boxes count from 0: element 1 is box 0.
    for (const int atomicNumber : defaultElementTable()) setTicked(atomicNumber - 1, true);
}

bool SelectionEditor::loadFromStore(int* skipped) {
    const std::optional<SettingsRows> rows =
        m_store.listSettings(QString::fromLatin1(kElementsSection));
    if (!rows) return false;
    // A test start ticks every stored box: one write of the store at most.
    SettingsBatch batch(m_store);
    int bad = 0;
    for (const SettingsRow& row : *rows) {
        bool keyOk = false;
        bool valueOk = false;
        const int index = row.first.toInt(&keyOk);
        const int value = row.second.toInt(&valueOk);
        if (!keyOk || !valueOk || index < 0 || index >= kElementCount) {
            ++bad;
            continue;
        }
        // Only listed boxes are touched; a box ticked now but not listed keeps its tick.
        setTicked(index, value == 1);
    }
    if (skipped) *skipped = bad;
    return true;
}

void SelectionEditor::tickHandler(int index) {
    const bool ticked = m_catalogue[index].selected;
    const QString section = QString::fromLatin1(kElementsSection);
    const QString key = QString::number(index);
    // A store that refuses the change is ignored: the box keeps its new state.
    if (ticked)
        m_store.writeSetting(section, key, QStringLiteral("1"));
    else
        m_store.removeSetting(section, key);
    if (m_observer) m_observer(index, ticked);
}
