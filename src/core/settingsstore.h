#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <memory>
#include <optional>

using SettingsRow = QPair<QString, QString>;  // key, value
using SettingsRows = QList<SettingsRow>;

inline constexpr const char* kElementsSection = "Elements";
inline constexpr const char* kAdminSection = "Admin";
inline constexpr const char* kAdminNameKey = "Name";

// A store that keeps the administrator name out of its readable settings (the
// class folder, kept by its writer) checks and sets the name itself.
class AdminNameKeeper {
public:
    enum class State { Set, Unset, UnsetMaySetFirst, Unknown };
    virtual ~AdminNameKeeper() = default;
    virtual State adminNameState() = 0;
    virtual bool adminNameMatches(const QString& typed) = 0;
    // A first name (when none is set) or a new one; false with `error` set
    // when refused or failed.
    virtual bool setAdminName(const QString& name, QString* error) = 0;
};

// The per-user text store: application -> section -> key -> value.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // Null for a store that keeps the administrator name's hash as a setting.
    virtual AdminNameKeeper* adminNameKeeper() const { return nullptr; }

    // The stored value, or "" when the key or section does not exist.
    virtual QString readSetting(const QString& section, const QString& key) const = 0;
    virtual bool writeSetting(const QString& section, const QString& key, const QString& value) = 0;
    // False when nothing was removed.
    virtual bool removeSetting(const QString& section, const QString& key) = 0;
    // All rows of the section in a stable order, or nullopt when the section
    // is absent or holds no keys.
    virtual std::optional<SettingsRows> listSettings(const QString& section) const = 0;

    // Changes made between beginBatch() and the matching endBatch() may reach
    // permanent storage together, at endBatch(); outside a batch each change
    // is stored at once. Batches nest; only the outermost end writes. False
    // when the batched changes could not be stored.
    virtual void beginBatch() {}
    virtual bool endBatch() { return true; }
};

// A batch for the lifetime of a scope.
class SettingsBatch {
public:
    explicit SettingsBatch(SettingsStore& store) : m_store(store) { m_store.beginBatch(); }
    ~SettingsBatch() { m_store.endBatch(); }
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;

private:
    SettingsStore& m_store;
};

// Rows ordered by key code point, like the INI store, so tests see the
// production order.
class MemorySettingsStore : public SettingsStore {
public:
    QString readSetting(const QString& section, const QString& key) const override;
    bool writeSetting(const QString& section, const QString& key, const QString& value) override;
    bool removeSetting(const QString& section, const QString& key) override;
    std::optional<SettingsRows> listSettings(const QString& section) const override;

private:
    QMap<QString, QMap<QString, QString>> m_sections;
};

// QSettings in INI format, user scope, organisation and application both
// `applicationName` (the base name of the program file). Writing a value the
// key already holds leaves the file alone.
class IniSettingsStore : public SettingsStore {
public:
    explicit IniSettingsStore(const QString& applicationName);
    ~IniSettingsStore() override;

    QString readSetting(const QString& section, const QString& key) const override;
    bool writeSetting(const QString& section, const QString& key, const QString& value) override;
    bool removeSetting(const QString& section, const QString& key) override;
    std::optional<SettingsRows> listSettings(const QString& section) const override;
    void beginBatch() override;
    bool endBatch() override;

    QString fileName() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
