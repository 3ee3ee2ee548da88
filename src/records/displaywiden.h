#pragma once

#include <QtGlobal>
#include <array>

// Turns the scrambled cp1251 bytes of a results file into the UTF-16 text
// the viewer shows, unscrambling and decoding in one step. The viewer waits
// for files of several megabytes, so 16 bytes go at a time where the
// processor can look up 16 table entries at once; elsewhere one at a time.
class ScrambledWidener {
public:
    explicit ScrambledWidener(int key);

    // The character shown for one scrambled byte.
    char16_t at(unsigned char scrambled) const { return m_table[scrambled]; }
    // to[k] = at(from[k]) for k < count.
    void widen(const unsigned char* from, qsizetype count, char16_t* to) const;
    // Widens up to the first byte equal to `stop` and gives its offset, or
    // `count` when there is none. May also write to[offset..count).
    qsizetype widenUntil(const unsigned char* from, qsizetype count, char16_t* to,
                         unsigned char stop) const;
    // The same one byte at a time, whatever the processor.
    void widenByTable(const unsigned char* from, qsizetype count, char16_t* to) const;
    // True when widen() takes 16 bytes at a time here.
    bool widensBlocks() const { return m_blocks; }

private:
    int m_key;
    bool m_blocks = false;
    std::array<char16_t, 256> m_table{};
    // Low and high bytes of the characters of plain codes 0x80..0xBF.
    alignas(16) std::array<unsigned char, 64> m_midLow{};
    alignas(16) std::array<unsigned char, 64> m_midHigh{};
};
