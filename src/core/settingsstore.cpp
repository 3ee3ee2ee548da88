#include "settingsstore.h"

#include <QEvent>
#include <QSettings>

QString MemorySettingsStore::readSetting(const QString& section, const QString& key) const {
    return m_sections.value(section).value(key);
}

bool MemorySettingsStore::writeSetting(const QString& section, const QString& key,
                                       const QString& value) {
    m_sections[section][key] = value;
    return true;
}

bool MemorySettingsStore::removeSetting(const QString& section, const QString& key) {
    const auto it = m_sections.find(section);
    if (it == m_sections.end()) return false;
    return it->remove(key) > 0;
}

std::optional<SettingsRows> MemorySettingsStore::listSettings(const QString& section) const {
    const auto it = m_sections.constFind(section);
    if (it == m_sections.cend() || it->isEmpty()) return std::nullopt;
    SettingsRows rows;
    rows.reserve(it->size());
    for (auto row = it->cbegin(); row != it->cend(); ++row) rows.append({row.key(), row.value()});
    return rows;
}

namespace {

// QSettings writes a changed file by itself once the event loop runs; inside
// a batch that would be a second write, so its request waits for the batch.
class HoldUpdatesWhileBatching : public QObject {
public:
    explicit HoldUpdatesWhileBatching(const int& depth) : m_depth(depth) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_depth > 0 && event->type() == QEvent::UpdateRequest) return true;
        return QObject::eventFilter(watched, event);
    }

private:
    const int& m_depth;
};

}  // namespace

struct IniSettingsStore::Impl {
    explicit Impl(const QString& name)
        : settings(QSettings::IniFormat, QSettings::UserScope, name, name),
          holdUpdates(batchDepth) {
        settings.installEventFilter(&holdUpdates);
    }
    // QSettings reads through a cache it keeps in step with the file, so
    // const reads still need a mutable object.
    mutable QSettings settings;
    int batchDepth = 0;
    bool changedInBatch = false;
    HoldUpdatesWhileBatching holdUpdates;

    static QString path(const QString& section, const QString& key) {
        return section + QLatin1Char('/') + key;
    }
    // Every change outside a batch goes to disk at once, so a crash right
    // after a tick loses nothing. Each write replaces the whole file and
    // syncs it, which is slow on a hard disk or a network home folder.
    bool flush() {
        if (batchDepth > 0) {
            changedInBatch = true;
            return true;
        }
        settings.sync();
        return settings.status() == QSettings::NoError;
    }
};

IniSettingsStore::IniSettingsStore(const QString& applicationName)
    : d(std::make_unique<Impl>(applicationName)) {}

IniSettingsStore::~IniSettingsStore() = default;

QString IniSettingsStore::readSetting(const QString& section, const QString& key) const {
    return d->settings.value(Impl::path(section, key)).toString();
}

bool IniSettingsStore::writeSetting(const QString& section, const QString& key,
                                    const QString& value) {
    const QString path = Impl::path(section, key);
    // Loading a selection writes every stored key back as it is.
    if (d->settings.contains(path) && d->settings.value(path).toString() == value) return true;
    d->settings.setValue(path, value);
    return d->flush();
}

bool IniSettingsStore::removeSetting(const QString& section, const QString& key) {
    const QString path = Impl::path(section, key);
    if (!d->settings.contains(path)) return false;
    d->settings.remove(path);
    return d->flush();
}

std::optional<SettingsRows> IniSettingsStore::listSettings(const QString& section) const {
    QSettings& s = d->settings;
    s.beginGroup(section);
    const QStringList keys = s.childKeys();
    SettingsRows rows;
    rows.reserve(keys.size());
    for (const QString& key : keys) rows.append({key, s.value(key).toString()});
    s.endGroup();
    if (rows.isEmpty()) return std::nullopt;
    return rows;
}

void IniSettingsStore::beginBatch() { ++d->batchDepth; }

bool IniSettingsStore::endBatch() {
    if (d->batchDepth == 0) return true;
    if (--d->batchDepth > 0 || !d->changedInBatch) return true;
    d->changedInBatch = false;
    return d->flush();
}

QString IniSettingsStore::fileName() const { return d->settings.fileName(); }
