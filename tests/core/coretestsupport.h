#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <random>

#include "cp1251.h"
#include "datafile.h"
#include "settingsstore.h"
#include "testengine.h"

namespace coretest {

inline QString envPath(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The DATA.elm the build produced beside the program.
inline QString shippedDataFile() {
    return QDir(envPath("CHEMARIN_PROGRAM_DIR")).filePath(QStringLiteral("DATA.elm"));
}

// A DATA.elm holding the given plain lines ("name/pronunciation"), shift 37.
inline bool writeDataFile(const QString& folder, const QStringList& lines) {
    const QByteArray encoded =
        encodeElementBytes(Cp1251::encode(lines.join(QLatin1Char('\r'))), 37);
    return !encoded.isEmpty() && writeBytes(QDir(folder).filePath("DATA.elm"), encoded);
}

// Plays back the given numbers, then carries on with a fixed-seed generator.
class ScriptedRandom : public RandomSource {
public:
    explicit ScriptedRandom(std::initializer_list<float> script = {}) : m_script(script) {}
    void push(std::initializer_list<float> values) { m_script.insert(m_script.end(), values); }
    void reseed() override { ++reseeds; }
    float next() override {
        if (!m_script.empty()) {
            const float r = m_script.front();
            m_script.pop_front();
            return r;
        }
        return static_cast<float>(m_fallback() >> 8) / 16777216.0f;
    }
    int reseeds = 0;

private:
    std::deque<float> m_script;
    std::mt19937 m_fallback{12345};
};

// Counts what reaches the store, and can refuse every change.
class CountingStore : public MemorySettingsStore {
public:
    bool writeSetting(const QString& section, const QString& key, const QString& value) override {
        ++writes;
        writtenKeys.append(key);
        if (refuseChanges) return false;
        return MemorySettingsStore::writeSetting(section, key, value);
    }
    bool removeSetting(const QString& section, const QString& key) override {
        ++removes;
        removedKeys.append(key);
        if (refuseChanges) return false;
        return MemorySettingsStore::removeSetting(section, key);
    }
    void resetCounts() {
        writes = removes = 0;
        writtenKeys.clear();
        removedKeys.clear();
    }
    bool refuseChanges = false;
    int writes = 0;
    int removes = 0;
    QStringList writtenKeys;
    QStringList removedKeys;
};

}  // namespace coretest
