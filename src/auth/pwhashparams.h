#pragma once

#include <sodium.h>

#include <cstddef>

// Cost of hashing the administrator name. The name is typed by hand into a sign-in
// dialog and checked once per OK, so a few milliseconds and a few megabytes keep OK
// responsive and the program small, while a stolen settings file still costs an
// attacker a salted Argon2id computation per guess.
namespace AdminNameHashing {
inline constexpr unsigned long long opsLimit = 2;
inline constexpr std::size_t memLimit = 4u * 1024u * 1024u;
}  // namespace AdminNameHashing
