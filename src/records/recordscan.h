#pragma once

// What the writer and the reader of results files share: the scrambling
// tables, the fixed beginnings of records and how a file splits into records,
// each with its writer's key. Internal to the results library.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstring>
#include <vector>

namespace RecordScan {

inline constexpr char kCr = 13;
inline constexpr char kLf = 10;
inline constexpr int kMaxKey = 100;

using ByteTable = std::array<char, 256>;

ByteTable scrambleTable(int key);
ByteTable unscrambleTable(int key);
QByteArray mapBytes(const QByteArray& in, const ByteTable& table);

inline char scrambledCr(int key) {
    return static_cast<char>(kCr + key);  // key <= 100, so it never wraps
}

inline unsigned char scrambledCode(int code, int key) {
    int v = code + key;
    if (v > 255) v -= 255;
    return static_cast<unsigned char>(v);
}

// "Кількість завдань: " in code page 1251.
const QByteArray& finalRecordStart();

// Does the scrambled text p[0, n) begin with the fixed beginning of a record
// written under `key`: 25 "_" and their CR for a header, "Кількість
// завдань: " for a final record?
bool beginsRecordUnder(const unsigned char* p, qsizetype n, int key);

// The writer's key of the record beginning at p[0, n), or -1 when no key
// explains it.
int writerKey(const unsigned char* p, qsizetype n);

// The reader's own key reads a record that merely starts like one (a "_" or
// "Кількість завдань"), as the line rule always has; no other key can give
// either of those first bytes. The scrambled forms are built once per file.
class OwnKeyStart {
public:
    explicit OwnKeyStart(int key) : m_underline(scrambledCode('_', key)) {
        for (qsizetype i = 0; i < qsizetype(m_final.size()); ++i)
            m_final[size_t(i)] =
                scrambledCode(static_cast<unsigned char>(finalRecordStart()[i]), key);
    }
    bool operator()(const unsigned char* p, qsizetype n) const {
        if (n == 0) return false;
        if (p[0] == m_underline) return true;
        const qsizetype length = std::min<qsizetype>(n, qsizetype(m_final.size()));
        return std::memcmp(p, m_final.data(), size_t(length)) == 0;
    }

private:
    unsigned char m_underline;
    std::array<unsigned char, 17> m_final{};  // "Кількість завдань"
};

struct RecordRange {
    qsizetype begin;
    qsizetype end;  // line end excluded
    int key;        // the writer's key, -1 when none explains the record
};

// The records of a results file, each with its writer's key: accounts with
// different keys share one file. A record of key k ends with its scrambled CR
// followed by CR LF; a CR or CR LF that scrambling produced inside a record is
// record content, unless what follows it begins a record of its own (a record
// torn by a crash and not ended). A record no key explains runs to the next
// CR LF.
std::vector<RecordRange> recordRanges(const QByteArray& data, int ownKey);

QByteArray encoded(const QString& text);
// "what: path (reason)", the form of every failure the results library reports.
QString describe(const QString& what, const QString& path, const QString& reason);

}  // namespace RecordScan
