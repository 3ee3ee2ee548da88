/*
 * Converts between code page 1251 bytes and Qt UTF-16 text using tables built at compile time. The
 * forward table copies ASCII and takes the upper half from `kUpperHalf`. The reverse table inverts
 * it into four 256-entry pages chosen by the high byte of the code unit, so each lookup is one
 * page choice and one index. Upper-casing goes through Unicode once, on first use, and is then
 * cached as a byte-to-byte table.
 */
#include "cp1251.h"

#include <array>
#include <cstdint>
#include <stdexcept>

namespace {

// Upper half of code page 1251 (0x80..0xFF). 0x98 has no character in the
// code page; U+0098 keeps it reversible.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

constexpr std::array<char16_t, 256> makeToUnicode() {
    std::array<char16_t, 256> table{};
    // Codes below 0x80 stand for the same code unit, as in ASCII.
    for (int code = 0; code < 0x80; ++code) table[code] = static_cast<char16_t>(code);
    for (int code = 0x80; code < 0x100; ++code) table[code] = kUpperHalf[code - 0x80];
    return table;
}

constexpr std::array<char16_t, 256> kToUnicode = makeToUnicode();

// The reverse direction as a few 256-entry pages, one per Unicode block the
// code page draws from (high byte 00, 04, 20 and 21); -1 where there is no code.
constexpr int pageOf(char16_t u) {
    // The high byte picks the page and the low byte indexes it: U+2116 has high byte 0x21, so page
    // 3, entry 0x16.
    switch (u >> 8) {
        case 0x00:
            return 0;
        case 0x04:
            return 1;
        case 0x20:
            return 2;
        case 0x21:
            return 3;
        default:
            return -1;
    }
}

using ReversePages = std::array<std::array<std::int16_t, 256>, 4>;

constexpr ReversePages makeFromUnicode() {
    ReversePages pages{};
    // Entries start at -1 so that characters the code page lacks report no code; `int16_t` holds
    // both -1 and 0..255.
    for (auto& page : pages) page.fill(-1);
    for (int code = 0; code < 256; ++code) {
        const char16_t u = kToUnicode[code];
        const int page = pageOf(u);
        // A character outside the four pages would not compile.
        if (page < 0) throw std::logic_error("code page 1251 character outside the pages");
        // Each code writes its character's entry, so the round trip relies on no two codes sharing
        // a character.
        pages[page][u & 0xFF] = static_cast<std::int16_t>(code);
    }
    return pages;
}

constexpr ReversePages kFromUnicode = makeFromUnicode();

struct Tables {
    std::array<unsigned char, 256> upper{};
    Tables() {
        for (int code = 0; code < 256; ++code) {
            // Codes whose upper case has no 1251 code, or that have no case, map to themselves;
            // 'a' (0x61) maps to 'A' (0x41).
            const QChar up = Cp1251::toUnicode(static_cast<unsigned char>(code)).toUpper();
            const int upCode = Cp1251::fromUnicode(up);
            upper[code] = static_cast<unsigned char>(upCode >= 0 ? upCode : code);
        }
    }
};

const Tables& tables() {
    // Built on the first `toUpper` call; C++ makes this static's initialisation run once even with
    // several threads.
    static const Tables t;
    return t;
}

}  // namespace

namespace Cp1251 {

QChar toUnicode(unsigned char code) { return QChar(kToUnicode[code]); }

int fromUnicode(QChar c) {
    const char16_t u = c.unicode();
    const int page = pageOf(u);
    // A character on one of the pages but absent from the code page still finds -1 there.
    return page < 0 ? -1 : kFromUnicode[page][u & 0xFF];
}

QString decode(const QByteArray& bytes) {
    // One byte gives one code unit, so the string is sized up front and filled directly; every
    // byte has an entry, so no slot stays uninitialised.
    QString text(bytes.size(), Qt::Uninitialized);
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.constData());
    auto* dst = reinterpret_cast<char16_t*>(text.data());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) dst[i] = kToUnicode[src[i]];
    return text;
}

QByteArray encode(const QString& text) {
    // Each UTF-16 code unit is encoded alone, so a surrogate pair's high byte finds no page and
    // becomes two '?'.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    const auto* src = reinterpret_cast<const char16_t*>(text.utf16());
    char* dst = bytes.data();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const int page = pageOf(src[i]);
        const int code = page < 0 ? -1 : kFromUnicode[page][src[i] & 0xFF];
        dst[i] = code >= 0 ? static_cast<char>(code) : '?';
    }
    return bytes;
}

unsigned char toUpper(unsigned char code) { return tables().upper[code]; }

}  // namespace Cp1251
