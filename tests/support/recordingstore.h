#pragma once

#include <QString>
#include <QStringList>

#include "settingsstore.h"

// An in-memory settings store that writes down every change reaching it,
// counts the file writes a file-backed store would make (each change outside
// a batch, each outermost batch that changed something), and can refuse every
// change like a read-only store.
class RecordingStore : public MemorySettingsStore {
public:
    bool writeSetting(const QString& section, const QString& key, const QString& value) override {
        log << QStringLiteral("write %1/%2").arg(section, key);
        ++writes;
        writtenKeys << key;
        if (refuseChanges) return false;
        const bool unchanged =
            listSettings(section).value_or(SettingsRows{}).contains({key, value});
        if (!unchanged) changed();
        return MemorySettingsStore::writeSetting(section, key, value);
    }
    bool removeSetting(const QString& section, const QString& key) override {
        log << QStringLiteral("remove %1/%2").arg(section, key);
        ++removes;
        removedKeys << key;
        if (refuseChanges) return false;
        const bool removed = MemorySettingsStore::removeSetting(section, key);
        if (removed) changed();
        return removed;
    }
    void beginBatch() override { ++m_depth; }
    bool endBatch() override {
        if (m_depth > 0 && --m_depth == 0 && m_pending) {
            m_pending = false;
            ++fileWrites;
        }
        return true;
    }
    bool batchOpen() const { return m_depth > 0; }

    // The keys of the "Elements" section, in the store's order.
    QStringList elementKeys() const {
        QStringList keys;
        for (const SettingsRow& row :
             listSettings(QStringLiteral("Elements")).value_or(SettingsRows{}))
            keys << row.first;
        return keys;
    }
    void resetCounts() {
        writes = removes = 0;
        writtenKeys.clear();
        removedKeys.clear();
    }

    bool refuseChanges = false;
    QStringList log;  // "write Section/key", "remove Section/key"
    int writes = 0;
    int removes = 0;
    QStringList writtenKeys;
    QStringList removedKeys;
    int fileWrites = 0;

private:
    void changed() {
        if (m_depth > 0)
            m_pending = true;
        else
            ++fileWrites;
    }
    int m_depth = 0;
    bool m_pending = false;
};
