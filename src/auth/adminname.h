#pragma once

#include <QString>

class SettingsStore;

// The administrator name is kept in the settings store ("Admin"/"Name") only
// as a salted password hash, never in clear. An empty stored value means "no
// name", and the sign-in dialog then writes the built-in default again.
namespace AdminName {

// Write the built-in default (hashed at build time) when the stored value is empty.
void ensureDefault(SettingsStore& store);
// True when `typed` is exactly the administrator name (case and spaces count).
// When no name is stored nothing matches. A stored value that is not a hash (a
// name kept in clear by an older program) is compared exactly.
bool matches(const SettingsStore& store, const QString& typed);
// The same, and a matching name kept in clear is replaced by its hash at once.
bool matches(SettingsStore& store, const QString& typed);
// Store a new name as typed; an empty text is stored as empty.
bool store(SettingsStore& store, const QString& name);

// True when a stored value is a hash this program wrote (not a name in clear).
bool isHash(const QString& storedValue);
// True when `typed` is the name `hash` was made of.
bool hashMatches(const QString& hash, const QString& typed);
// The salted hash of a name, or "" when hashing fails (out of memory).
QString hashOf(const QString& name);

}  // namespace AdminName
