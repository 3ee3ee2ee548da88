// Build-time tool: writes a header holding the salted hash of the default
// administrator name, so the program itself never carries the name in clear and
// its first start pays no hashing cost.
#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "pwhashparams.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <default-name> <output-header>\n";
        return 2;
    }
    if (sodium_init() < 0) {
        std::cerr << "libsodium could not be initialised\n";
        return 1;
    }
    const char* name = argv[1];
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, name, std::strlen(name), AdminNameHashing::opsLimit,
                          AdminNameHashing::memLimit) != 0) {
        std::cerr << "hashing the default administrator name failed\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << "#pragma once\n\n"
        << "// Generated at build time from the default administrator name; do not edit.\n"
        << "inline constexpr const char* kDefaultAdminNameHash = \"" << hash << "\";\n";
    out.close();
    return out ? 0 : 1;
}
