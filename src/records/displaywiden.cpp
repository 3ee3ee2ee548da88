#include "displaywiden.h"

#include "cp1251.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define CHEMARIN_WIDEN_SSSE3 1
#endif

namespace {

// The unscrambling of the results file: code - key, wrapping below 1 by 255.
unsigned char plainCode(int scrambled, int key) {
    int v = scrambled - key;
    if (v <= 0) v += 255;
    return static_cast<unsigned char>(v);
}

#ifdef CHEMARIN_WIDEN_SSSE3
// Plain codes below 0x80 are ASCII and 0xC0..0xFF the Cyrillic А..я
// (U+0410..U+044F), so only 0x80..0xBF need the table rows.
__attribute__((target("ssse3"))) void widenSsse3(const unsigned char* from, qsizetype count,
                                                 char16_t* to, int key, const unsigned char* midLow,
                                                 const unsigned char* midHigh) {
    const __m128i keyBytes = _mm_set1_epi8(static_cast<char>(key));
    const __m128i top2 = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i mid = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i low4 = _mm_set1_epi8(0x0F);
    const __m128i rowBits = _mm_set1_epi8(0x30);
    const __m128i cyrillicLow = _mm_set1_epi8(0x50);
    const __m128i cyrillicHigh = _mm_set1_epi8(0x04);
    __m128i rowLow[4];
    __m128i rowHigh[4];
    for (int r = 0; r < 4; ++r) {
        rowLow[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(midLow + 16 * r));
        rowHigh[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(midHigh + 16 * r));
    }
    for (; count >= 16; count -= 16, from += 16, to += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        // x - key, and one less where it wrapped (x <= key): the 255 of the scrambler.
        const __m128i wrapped = _mm_cmpeq_epi8(_mm_min_epu8(x, keyBytes), x);
        const __m128i p = _mm_add_epi8(_mm_sub_epi8(x, keyBytes), wrapped);
        const __m128i kind = _mm_and_si128(p, top2);
        const __m128i cyrillic = _mm_cmpeq_epi8(kind, top2);
        __m128i low = _mm_add_epi8(p, _mm_and_si128(cyrillic, cyrillicLow));
        __m128i high = _mm_and_si128(cyrillic, cyrillicHigh);
        const __m128i inMid = _mm_cmpeq_epi8(kind, mid);
        if (_mm_movemask_epi8(inMid)) {
            const __m128i column = _mm_and_si128(p, low4);
            const __m128i row = _mm_and_si128(p, rowBits);
            __m128i midL = _mm_setzero_si128();
            __m128i midH = _mm_setzero_si128();
            for (int r = 0; r < 4; ++r) {
                const __m128i inRow = _mm_and_si128(
                    inMid, _mm_cmpeq_epi8(row, _mm_set1_epi8(static_cast<char>(r << 4))));
                midL =
                    _mm_or_si128(midL, _mm_and_si128(inRow, _mm_shuffle_epi8(rowLow[r], column)));
                midH =
                    _mm_or_si128(midH, _mm_and_si128(inRow, _mm_shuffle_epi8(rowHigh[r], column)));
            }
            low = _mm_or_si128(_mm_andnot_si128(inMid, low), midL);
            high = _mm_or_si128(_mm_andnot_si128(inMid, high), midH);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(low, high));
    }
}
#endif

}  // namespace

ScrambledWidener::ScrambledWidener(int key) : m_key(key) {
    bool layoutHolds = key >= 0 && key <= 255;
    for (int code = 0; code < 256; ++code) {
        const unsigned char plain = plainCode(code, key);
        m_table[code] = Cp1251::toUnicode(plain).unicode();
        const char16_t c = Cp1251::toUnicode(static_cast<unsigned char>(code)).unicode();
        if (code < 0x80) layoutHolds = layoutHolds && c == code;
        if (code >= 0xC0) layoutHolds = layoutHolds && c == code + 0x350;
        if (code >= 0x80 && code < 0xC0) {
            m_midLow[code - 0x80] = static_cast<unsigned char>(c & 0xFF);
            m_midHigh[code - 0x80] = static_cast<unsigned char>(c >> 8);
        }
    }
#ifdef CHEMARIN_WIDEN_SSSE3
    m_blocks = layoutHolds && __builtin_cpu_supports("ssse3");
#else
    Q_UNUSED(layoutHolds);
#endif
}

void ScrambledWidener::widenByTable(const unsigned char* from, qsizetype count,
                                    char16_t* to) const {
    const char16_t* table = m_table.data();
    for (qsizetype k = 0; k < count; ++k) to[k] = table[from[k]];
}

void ScrambledWidener::widen(const unsigned char* from, qsizetype count, char16_t* to) const {
#ifdef CHEMARIN_WIDEN_SSSE3
    if (m_blocks && count >= 16) {
        const qsizetype blocks = count & ~qsizetype(15);
        widenSsse3(from, blocks, to, m_key, m_midLow.data(), m_midHigh.data());
        from += blocks;
        to += blocks;
        count -= blocks;
    }
#endif
    widenByTable(from, count, to);
}
