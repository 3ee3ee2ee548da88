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

// The one unscrambling rule of the results file: code - key, wrapping at 0
// and below by 255. It undoes scrambledCode for plain codes 1..255.
inline unsigned char plainCode(unsigned char scrambled, int key) {
    int v = int(scrambled) - key;
    if (v <= 0) v += 255;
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

// Does p[0, n) begin a record: of any writer's key, or one that merely starts
// like a record under the reader's own key?
bool startsRecord(const unsigned char* p, qsizetype n, const OwnKeyStart& own);

// Where the bytes of a file come from, a piece at a time.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `max` bytes into `to`: how many, 0 at the end, -1 when reading failed.
    virtual qsizetype read(char* to, qsizetype max) = 0;
};

// Bytes already in memory.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(const QByteArray& data) : m_data(data) {}
    qsizetype read(char* to, qsizetype max) override;

private:
    const QByteArray& m_data;
    qsizetype m_at = 0;
};

// What splitRecords finds, in file order: begin(), the record's scrambled
// bytes in one or more pieces, end().
class RecordSink {
public:
    virtual ~RecordSink() = default;
    // `key` is the writer's key, -1 for a record no key explains; `offset`
    // where the record starts in the file.
    virtual void begin(int key, qint64 offset) = 0;
    // Bytes of the record; a record of a known key keeps its scrambled CR at
    // the end, a record no key explains loses its line end.
    virtual void content(const unsigned char* p, qsizetype n) = 0;
    virtual void end() = 0;
    // True when the sink wants no more: the split stops.
    virtual bool halted() const { return false; }
};

// Splits a results file into records, each with its writer's key (accounts
// with different keys share one file), holding no more than `chunk` bytes of
// it at a time. A record of key k ends only at a scrambled CR of k followed by
// the line end: CR LF as written, or a lone CR or LF (a file whose line ends a
// copy or an editor changed) where a record or the end of the file follows.
// Whatever a pupil types cannot give the scrambled CR of its own record, so no
// typed text ends a record or starts one; the key of the next record is looked
// for only there. A record torn by a crash therefore runs on to the next end
// of its own key, the records in between shown inside it. A record no key
// explains runs to the next CR LF, or to a CR or LF that a record follows.
// False when the source failed.
bool splitRecords(ByteSource& source, int ownKey, RecordSink& sink, qsizetype chunk = 1 << 20);

// The records of content in memory, by the same rule.
std::vector<RecordRange> recordRanges(const QByteArray& data, int ownKey);

QByteArray encoded(const QString& text);
// "what: path (reason)", the form of every failure the results library reports.
QString describe(const QString& what, const QString& path, const QString& reason);

}  // namespace RecordScan
