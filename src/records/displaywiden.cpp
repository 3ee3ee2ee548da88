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
// After subtracting the first code of row r (16 codes from 0x80 + 16 r),
// adding 0x70 with saturation sets the top bit, a zero from the lookup, for
// every code outside the row.
__attribute__((target("ssse3"), always_inline)) inline void midRow(const __m128i& p, int r,
                                                                   const unsigned char* midLow,
                                                                   const unsigned char* midHigh,
                                                                   __m128i& low, __m128i& high) {
    const __m128i index = _mm_adds_epu8(
        _mm_sub_epi8(p, _mm_set1_epi8(static_cast<char>(0x80 + 16 * r))), _mm_set1_epi8(0x70));
    const auto* lows = reinterpret_cast<const __m128i*>(midLow + 16 * r);
    const auto* highs = reinterpret_cast<const __m128i*>(midHigh + 16 * r);
    low = _mm_or_si128(low, _mm_shuffle_epi8(_mm_load_si128(lows), index));
    high = _mm_or_si128(high, _mm_shuffle_epi8(_mm_load_si128(highs), index));
}

// Plain codes below 0x80 are ASCII and 0xC0..0xFF the Cyrillic А..я
// (U+0410..U+044F), so only 0x80..0xBF need the table rows. Whole 16-byte
// steps only; gives the offset of the first `stop` byte, or the number of
// bytes done when there was none (or `stop` is -1).
__attribute__((target("ssse3"))) qsizetype widenSsse3(const unsigned char* from, qsizetype count,
                                                      char16_t* to, int key,
                                                      const unsigned char* midLow,
                                                      const unsigned char* midHigh, int stop) {
    const __m128i stopBytes = _mm_set1_epi8(static_cast<char>(stop));
    qsizetype done = 0;
    const __m128i keyBytes = _mm_set1_epi8(static_cast<char>(key));
    const __m128i top2 = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i mid = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i cyrillicLow = _mm_set1_epi8(0x50);
    const __m128i cyrillicHigh = _mm_set1_epi8(0x04);
    for (; count - done >= 16; done += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + done));
        // x - key, and one less where it wrapped (x <= key): the 255 of the scrambler.
        const __m128i wrapped = _mm_cmpeq_epi8(_mm_min_epu8(x, keyBytes), x);
        const __m128i p = _mm_add_epi8(_mm_sub_epi8(x, keyBytes), wrapped);
        const __m128i kind = _mm_and_si128(p, top2);
        const __m128i cyrillic = _mm_cmpeq_epi8(kind, top2);
        __m128i low = _mm_add_epi8(p, _mm_and_si128(cyrillic, cyrillicLow));
        __m128i high = _mm_and_si128(cyrillic, cyrillicHigh);
        const __m128i inMid = _mm_cmpeq_epi8(kind, mid);
        // Always, not behind a test: Ukrainian text has a letter from these
        // rows (і, ї, є, ґ) in most steps, and a mispredicted test costs more.
        low = _mm_andnot_si128(inMid, low);
        high = _mm_andnot_si128(inMid, high);
        midRow(p, 0, midLow, midHigh, low, high);
        midRow(p, 1, midLow, midHigh, low, high);
        midRow(p, 2, midLow, midHigh, low, high);
        midRow(p, 3, midLow, midHigh, low, high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + done), _mm_unpacklo_epi8(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + done + 8), _mm_unpackhi_epi8(low, high));
        if (stop >= 0) {
            const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(x, stopBytes));
            if (hits) return done + __builtin_ctz(static_cast<unsigned>(hits));
        }
    }
    return done;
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
        const qsizetype done =
            widenSsse3(from, count, to, m_key, m_midLow.data(), m_midHigh.data(), -1);
        from += done;
        to += done;
        count -= done;
    }
#endif
    widenByTable(from, count, to);
}

qsizetype ScrambledWidener::widenUntil(const unsigned char* from, qsizetype count, char16_t* to,
                                       unsigned char stop) const {
    qsizetype k = 0;
#ifdef CHEMARIN_WIDEN_SSSE3
    if (m_blocks && count >= 16) {
        k = widenSsse3(from, count, to, m_key, m_midLow.data(), m_midHigh.data(), stop);
        if (k < count && from[k] == stop) return k;
    }
#endif
    const char16_t* table = m_table.data();
    for (; k < count; ++k) {
        if (from[k] == stop) return k;
        to[k] = table[from[k]];
    }
    return count;
}
