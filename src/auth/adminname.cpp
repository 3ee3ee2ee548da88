/*
 * Keeps the administrator name in the settings store only as a libsodium password-hash string, and
 * checks typed names against it. When the store has an admin-name keeper, each operation hands
 * over to the keeper and the local setting is left alone. Otherwise `ensureDefault` fills an empty
 * value with the build-time hash. `matches` verifies against the hash, or compares exactly when
 * the value lacks an Argon2 prefix, and its writable form replaces such a clear value with a hash
 * on the first success.
 */
#include "adminname.h"

#include <sodium.h>

#include <QByteArray>

#include "defaultadminhash.h"
#include "pwhashparams.h"
#include "settingsstore.h"

namespace AdminName {
namespace {

// Called before every hash or verify, so libsodium needs no separate start-up step; a failure
// makes hashing return "" and verifying return false.
bool sodiumReady() {
    // sodium_init() is idempotent and returns 1 when already initialised.
    return sodium_init() >= 0;
}

QString storedValue(const SettingsStore& store) {
    return store.readSetting(QLatin1String(kAdminSection), QLatin1String(kAdminNameKey));
}

}  // namespace

// Only the two Argon2 prefixes count; any other text, empty included, is taken as a name kept in
// clear.
bool isHash(const QString& value) {
    return value.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX)) ||
           value.startsWith(QLatin1String(crypto_pwhash_argon2i_STRPREFIX));
}

bool hashMatches(const QString& hash, const QString& typed) {
    if (!isHash(hash) || !sodiumReady()) return false;
    // The hash string is ASCII, so Latin-1 keeps its bytes; the typed name goes in as UTF-8, the
    // same bytes `hashOf` hashes.
    const QByteArray stored = hash.toLatin1();
    const QByteArray bytes = typed.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}

QString hashOf(const QString& name) {
    if (!sodiumReady()) return {};
    const QByteArray bytes = name.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          AdminNameHashing::opsLimit, AdminNameHashing::memLimit) != 0)
        return {};
    return QString::fromLatin1(hash);
}

void ensureDefault(SettingsStore& store) {
    // A class folder's name is set by its teacher, never by default.
    if (store.adminNameKeeper()) return;
    if (storedValue(store).isEmpty())
        store.writeSetting(QLatin1String(kAdminSection), QLatin1String(kAdminNameKey),
                           QLatin1String(kDefaultAdminNameHash));
}

bool matches(const SettingsStore& store, const QString& typed) {
    if (AdminNameKeeper* keeper = store.adminNameKeeper()) return keeper->adminNameMatches(typed);
    const QString stored = storedValue(store);
    // An empty stored value matches nothing, not even an empty typed name.
    if (stored.isEmpty()) return false;
    if (!isHash(stored)) return stored == typed;
    return hashMatches(stored, typed);
}

bool matches(SettingsStore& store, const QString& typed) {
    const SettingsStore& readOnly = store;
    if (!matches(readOnly, typed)) return false;
    if (store.adminNameKeeper()) return true;
    // A name an older program kept in clear: from its first match on, keep only its hash.
    if (!isHash(storedValue(store))) AdminName::store(store, typed);
    return true;
}

bool store(SettingsStore& store, const QString& name) {
    if (AdminNameKeeper* keeper = store.adminNameKeeper())
        return keeper->setAdminName(name, nullptr);
    // An empty name is written as empty rather than hashed, so the next `ensureDefault` call
    // writes the built-in default again.
    if (name.isEmpty())
        return store.writeSetting(QLatin1String(kAdminSection), QLatin1String(kAdminNameKey),
                                  QString());
    const QString hash = hashOf(name);
    // A failed hash writes nothing, leaving the previous value in place.
    if (hash.isEmpty()) return false;
    return store.writeSetting(QLatin1String(kAdminSection), QLatin1String(kAdminNameKey), hash);
}

}  // namespace AdminName
