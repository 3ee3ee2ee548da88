/*
 * Splits scrambled results content into records and finds each record's writer key, next to the
 * byte tables that scramble and unscramble. A Splitter pulls bytes from a ByteSource into one
 * sliding buffer. At each record start it picks the key: the reader's own key if the bytes start
 * like its record, otherwise writerKey. It then feeds the sink begin, one or more content pieces
 * and end, in file order. Record ends are searched for only at the key's scrambled CR, and every
 * candidate is judged with at least 64 bytes of lookahead in the buffer unless the file has ended.
 */
#include "recordscan.h"

#include <QDir>
#include <algorithm>
#include <cstring>

#include "cp1251.h"

namespace RecordScan {

// Wraps above 255 by subtracting 255, not 256, so no code maps to 0: for key 10, code 250 gives
// 260, stored as 5.
ByteTable scrambleTable(int key) {
    ByteTable table{};
    for (int code = 0; code < 256; ++code) {
        int v = code + key;
        if (v > 255) v -= 255;
        table[code] = static_cast<char>(v);
    }
    return table;
}

ByteTable unscrambleTable(int key) {
    ByteTable table{};
    for (int code = 0; code < 256; ++code)
        table[code] = static_cast<char>(plainCode(static_cast<unsigned char>(code), key));
    return table;
}

// One lookup per byte; the output always has the input's length.
QByteArray mapBytes(const QByteArray& in, const ByteTable& table) {
    QByteArray out(in.size(), Qt::Uninitialized);
    const auto* src = reinterpret_cast<const unsigned char*>(in.constData());
    char* dst = out.data();
    for (qsizetype i = 0; i < in.size(); ++i) dst[i] = table[src[i]];
    return out;
}

// Encoded once on first use and shared by every later call from beginsRecordUnder, writerKey and
// OwnKeyStart.
const QByteArray& finalRecordStart() {
    static const QByteArray start = Cp1251::encode(QStringLiteral("Кількість завдань: "));
    return start;
}

// A header needs all 26 bytes present; once p starts with the scrambled underscore and the rest
// fails, the final-record form is not tried. A final record needs the whole encoded prefix, so
// shorter input is never one.
bool beginsRecordUnder(const unsigned char* p, qsizetype n, int key) {
    const unsigned char underline = scrambledCode('_', key);
    if (n >= 26 && p[0] == underline) {
        for (int i = 1; i < 25; ++i)
            if (p[i] != underline) return false;
        return p[25] == scrambledCode(kCr, key);
    }
    const QByteArray& start = finalRecordStart();
    if (n < start.size()) return false;
    for (qsizetype i = 0; i < start.size(); ++i)
        if (p[i] != scrambledCode(static_cast<unsigned char>(start[i]), key)) return false;
    return true;
}

// The first byte alone fixes the candidate key of each form, so at most two keys are tried, each
// confirmed against the full fixed beginning. Example: a first byte of 106 is '_' (95) plus 11, so
// key 11 is checked for 25 underscores and a scrambled CR; '_' plus 100 never wraps, so the
// subtraction is exact.
int writerKey(const unsigned char* p, qsizetype n) {
    if (n == 0) return -1;
    const int headerKey = p[0] - '_';
    if (headerKey >= 0 && headerKey <= kMaxKey && beginsRecordUnder(p, n, headerKey))
        return headerKey;
    // A negative difference means the scramble wrapped past 255, so 255 is added back, mirroring
    // scrambledCode.
    int finalKey = p[0] - static_cast<unsigned char>(finalRecordStart()[0]);
    if (finalKey < 0) finalKey += 255;
    if (finalKey <= kMaxKey && beginsRecordUnder(p, n, finalKey)) return finalKey;
    return -1;
}

// The own-key test comes first and accepts a partial start; writerKey needs the full fixed
// beginning.
bool startsRecord(const unsigned char* p, qsizetype n, const OwnKeyStart& own) {
    return own(p, n) || writerKey(p, n) >= 0;
}

// Never returns -1; once everything is copied it returns 0, which the splitter takes as the end of
// the file.
qsizetype MemorySource::read(char* to, qsizetype max) {
    const qsizetype count = std::min(max, m_data.size() - m_at);
    std::memcpy(to, m_data.constData() + m_at, size_t(count));
    m_at += count;
    return count;
}

namespace {

// Enough bytes after a line end to see whether a record begins there: 25 "_"
// and a CR, or "Кількість завдань: ".
constexpr qsizetype kLookahead = 64;

class Splitter {
public:
    // The buffer holds at least four lookaheads (256 bytes) even for a tiny chunk, so after a fill
    // there is room below the lookahead limit and record() makes progress.
    Splitter(ByteSource& source, int ownKey, RecordSink& sink, qsizetype chunk)
        : m_source(source),
          m_ownKey(ownKey),
          m_own(ownKey),
          m_sink(sink),
          m_buffer(size_t(std::max<qsizetype>(chunk, 4 * kLookahead))) {}

    // Records follow one another with no gap: each record() leaves m_pos on the next record's
    // first byte. Stopping for a halted sink still gives true; only a failed read gives false.
    bool run() {
        if (!fill()) return false;
        for (;;) {
            if (m_sink.halted()) return true;
            if (!m_eof && m_len - m_pos < kLookahead && !fill()) return false;
            if (m_pos >= m_len) return true;
            const unsigned char* p = data();
            const int key =
                m_own(p + m_pos, m_len - m_pos) ? m_ownKey : writerKey(p + m_pos, m_len - m_pos);
            m_sink.begin(key, m_offset + m_pos);
            if (!record(key)) return false;
            m_sink.end();
        }
    }

private:
    unsigned char* data() { return m_buffer.data(); }

    // Moves what is left to the front and reads until the buffer is full or
    // the file ends.
    bool fill() {
        // Shifting the unread tail to the front keeps m_offset equal to the file position of
        // data()[0].
        if (m_pos > 0) {
            std::memmove(data(), data() + m_pos, size_t(m_len - m_pos));
            m_len -= m_pos;
            m_offset += m_pos;
            m_pos = 0;
        }
        while (!m_eof && m_len < qsizetype(m_buffer.size())) {
            const qsizetype got =
                m_source.read(reinterpret_cast<char*>(data() + m_len), m_buffer.size() - m_len);
            if (got < 0) return false;
            if (got == 0) m_eof = true;
            m_len += got;
        }
        return true;
    }

    bool startsAt(qsizetype at) { return startsRecord(data() + at, m_len - at, m_own); }
    bool endsOrStartsAt(qsizetype at) { return at == m_len || startsAt(at); }

    // After the scrambled CR at i: where the next record starts, or -1 when
    // the record goes on.
    qsizetype endAfterScrambledCr(qsizetype i) {
        const unsigned char* p = data();
        const qsizetype a = i + 1;
        // Under the lookahead rule this happens only at the end of the file, where the scrambled
        // CR closes the last record.
        if (a == m_len) return m_len;
        if (p[a] == kCr) {
            // CR LF normally ends the record at a+2; the lone-CR reading is taken only when
            // nothing recognised follows a+2 but a record starts at a+1.
            if (a + 1 < m_len && p[a + 1] == kLf) {
                // A final record of key 63 begins with a LF: after a lone CR.
                if (!endsOrStartsAt(a + 2) && startsAt(a + 1)) return a + 1;
                return a + 2;
            }
            return endsOrStartsAt(a + 1) ? a + 1 : -1;
        }
        if (p[a] == kLf) return endsOrStartsAt(a + 1) ? a + 1 : -1;
        return -1;
    }

    // At the CR or LF at i of a record no key explains: the same.
    qsizetype endAtLineEnd(qsizetype i) {
        const unsigned char* p = data();
        if (p[i] == kCr && i + 1 < m_len && p[i + 1] == kLf) return i + 2;
        return endsOrStartsAt(i + 1) ? i + 1 : -1;
    }

    // For a known key only its scrambled CR can end the record, so one byte is searched for; for
    // key -1 any CR or LF is a candidate. Gives limit when none is found.
    qsizetype findCandidate(qsizetype from, qsizetype limit, int key) {
        const unsigned char* p = data();
        if (key >= 0) {
            const void* hit = std::memchr(p + from, static_cast<unsigned char>(scrambledCr(key)),
                                          size_t(limit - from));
            return hit ? static_cast<const unsigned char*>(hit) - p : limit;
        }
        for (qsizetype i = from; i < limit; ++i)
            if (p[i] == kCr || p[i] == kLf) return i;
        return limit;
    }

    bool record(int key) {
        for (;;) {
            if (m_sink.halted()) return true;
            // Every candidate is looked at with its lookahead in the buffer.
            const qsizetype limit = m_eof ? m_len : m_len - kLookahead;
            // No candidate with its lookahead is left, so refill and retry; at the end everything
            // has been handed on.
            if (m_pos >= limit) {
                if (m_eof) return true;
                if (!fill()) return false;
                continue;
            }
            const qsizetype i = findCandidate(m_pos, limit, key);
            if (i == limit) {
                qsizetype end = limit;
                if (m_eof) {
                    // The end of the file ends the last line too.
                    if (end > m_pos && data()[end - 1] == kLf) --end;
                    if (end > m_pos && data()[end - 1] == kCr) --end;
                }
                m_sink.content(data() + m_pos, end - m_pos);
                m_pos = limit;
                continue;
            }
            const qsizetype next = key >= 0 ? endAfterScrambledCr(i) : endAtLineEnd(i);
            // Not a record end: the bytes through the candidate stay in this record and the search
            // resumes after it.
            if (next < 0) {
                m_sink.content(data() + m_pos, i + 1 - m_pos);
                m_pos = i + 1;
                continue;
            }
            // The plain line-end bytes between contentEnd and next reach no sink.
            const qsizetype contentEnd = key >= 0 ? i + 1 : i;
            m_sink.content(data() + m_pos, contentEnd - m_pos);
            m_pos = next;
            return true;
        }
    }

    ByteSource& m_source;
    int m_ownKey;
    OwnKeyStart m_own;
    RecordSink& m_sink;
    std::vector<unsigned char> m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_len = 0;
    qint64 m_offset = 0;  // of the buffer's first byte in the file
    bool m_eof = false;
};

// A record's pieces arrive contiguous from its start, so summing their lengths gives an end just
// before the skipped line end.
class RangeSink final : public RecordSink {
public:
    explicit RangeSink(std::vector<RecordRange>& ranges) : m_ranges(ranges) {}
    void begin(int key, qint64 offset) override { m_ranges.push_back({offset, offset, key}); }
    void content(const unsigned char*, qsizetype n) override { m_ranges.back().end += n; }
    void end() override {}

private:
    std::vector<RecordRange>& m_ranges;
};

}  // namespace

bool splitRecords(ByteSource& source, int ownKey, RecordSink& sink, qsizetype chunk) {
    return Splitter(source, ownKey, sink, chunk).run();
}

std::vector<RecordRange> recordRanges(const QByteArray& data, int ownKey) {
    std::vector<RecordRange> ranges;
    MemorySource source(data);
    RangeSink sink(ranges);
    // A chunk of the whole size keeps the content in one buffer fill; the result is ignored
    // because MemorySource never fails.
    splitRecords(source, ownKey, sink, std::max<qsizetype>(data.size(), 1));
    return ranges;
}

QByteArray encoded(const QString& text) { return Cp1251::encode(text); }

QString describe(const QString& what, const QString& path, const QString& reason) {
    QString text = what + QStringLiteral(": ") + QDir::toNativeSeparators(path);
    // An empty reason leaves off the parentheses.
    if (!reason.isEmpty()) text += QStringLiteral(" (") + reason + QLatin1Char(')');
    return text;
}

}  // namespace RecordScan
