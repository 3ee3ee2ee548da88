#include "readback.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cp1251.h"
#include "recordscan.h"
#include "results.h"

using namespace RecordScan;

namespace {

// Shown before a record that no key explains; the record follows as it is.
QString unreadableMark() { return QStringLiteral("[запис не розшифровано] "); }

constexpr qsizetype kPiece = 1 << 16;

// Tables from a scrambled byte to what is shown for it, built for the keys a
// file really holds, once each.
template <typename Char>
class ShownTables {
public:
    using Table = std::array<Char, 256>;
    const Table& operator()(int key) {
        auto& slot = m_tables[size_t(key)];
        if (!slot) {
            slot = std::make_unique<Table>();
            for (int code = 0; code < 256; ++code) {
                const unsigned char plain = plainCode(static_cast<unsigned char>(code), key);
                if constexpr (sizeof(Char) == 1)
                    (*slot)[code] = static_cast<Char>(plain);
                else
                    (*slot)[code] = Cp1251::toUnicode(plain).unicode();
            }
        }
        return *slot;
    }

private:
    std::array<std::unique_ptr<Table>, kMaxKey + 1> m_tables;
};

// The display text, a piece at a time: each record unscrambled with its
// writer's key; a record no key explains shown as it is after the mark, on a
// line of its own. `flush` returns false to stop.
template <typename Char>
class DisplaySink final : public RecordSink {
public:
    DisplaySink(std::basic_string<Char> mark, std::function<bool(const Char*, qsizetype)> flush)
        : m_mark(std::move(mark)), m_flush(std::move(flush)), m_buffer(size_t(kPiece)) {}

    void begin(int key, qint64) override {
        m_key = key;
        m_table = &m_tables(key < 0 ? 0 : key);
        m_marked = false;
    }
    void content(const unsigned char* p, qsizetype n) override {
        if (n == 0) return;
        if (m_key < 0 && !m_marked) {
            m_marked = true;
            for (const Char c : m_mark) put(c);
        }
        const auto& table = *m_table;
        while (n > 0) {
            const qsizetype room = std::min(n, kPiece - m_used);
            Char* to = m_buffer.data() + m_used;
            for (qsizetype k = 0; k < room; ++k) to[k] = table[p[k]];
            m_used += room;
            p += room;
            n -= room;
            if (m_used == kPiece) flush();
        }
    }
    void end() override {
        // A stray empty line between records is no record.
        if (m_marked) put(static_cast<Char>(kCr));
    }
    bool halted() const override { return m_stopped; }

    void finish() { flush(); }

private:
    void put(Char c) {
        m_buffer[size_t(m_used++)] = c;
        if (m_used == kPiece) flush();
    }
    void flush() {
        if (m_used > 0 && !m_stopped) m_stopped = !m_flush(m_buffer.data(), m_used);
        m_used = 0;
    }

    std::basic_string<Char> m_mark;
    std::function<bool(const Char*, qsizetype)> m_flush;
    ShownTables<Char> m_tables;
    const std::array<Char, 256>* m_table = nullptr;
    std::vector<Char> m_buffer;
    qsizetype m_used = 0;
    int m_key = -1;
    bool m_marked = false;
    bool m_stopped = false;
};

// A results file read a piece at a time.
class FileSource final : public ByteSource {
public:
    explicit FileSource(QFile& file) : m_file(file) {}
    qsizetype read(char* to, qsizetype max) override { return m_file.read(to, max); }

private:
    QFile& m_file;
};

QString readFailure(const QString& path, const QString& reason) {
    return describe(QStringLiteral("Не вдалося прочитати файл результатів"), path, reason);
}

// Opens a results file for reading, or describes why not: a missing,
// unreadable or empty file.
QString openResults(const QString& path, QFile& file) {
    file.setFileName(path);
    if (!file.exists())
        return QStringLiteral("Файл результатів не знайдено: ") + QDir::toNativeSeparators(path);
    if (!file.open(QIODevice::ReadOnly)) return readFailure(path, file.errorString());
    if (file.size() == 0 && file.atEnd())
        return QStringLiteral("Файл результатів порожній: ") + QDir::toNativeSeparators(path);
    return {};
}

// Splits the opened file into `sink`, or describes the read failure.
QString splitFile(const QString& path, QFile& file, int key, RecordSink& sink) {
    FileSource source(file);
    if (!splitRecords(source, key, sink)) return readFailure(path, file.errorString());
    return {};
}

// Unscrambles each record and hands its logical lines to the visitor.
class LineSink final : public RecordSink {
public:
    explicit LineSink(ResultsRecordVisitor& visitor) : m_visitor(visitor) {}

    void begin(int key, qint64) override {
        m_key = key;
        m_line.clear();
        if (key >= 0) m_table = &m_tables(key);
        m_visitor.beginRecord(key);
    }
    void content(const unsigned char* p, qsizetype n) override {
        if (m_key < 0) return;
        const auto& table = *m_table;
        // Only the scrambled CR unscrambles to a CR.
        const unsigned char cr = static_cast<unsigned char>(scrambledCr(m_key));
        while (n > 0) {
            const auto* hit = static_cast<const unsigned char*>(std::memchr(p, cr, size_t(n)));
            const qsizetype span = hit ? hit - p : n;
            const qsizetype keep = std::min(span, kMaxLineLength - m_line.size());
            if (keep > 0) {
                const qsizetype at = m_line.size();
                m_line.resize(at + keep);
                char* to = m_line.data() + at;
                for (qsizetype k = 0; k < keep; ++k) to[k] = table[p[k]];
            }
            if (!hit) return;
            m_visitor.line(Cp1251::decode(m_line));
            m_line.resize(0);
            p += span + 1;
            n -= span + 1;
        }
    }
    void end() override {
        if (!m_line.isEmpty()) m_visitor.line(Cp1251::decode(m_line));
        m_line.clear();
        m_visitor.endRecord();
    }

private:
    ResultsRecordVisitor& m_visitor;
    ShownTables<char> m_tables;
    const std::array<char, 256>* m_table = nullptr;
    QByteArray m_line;
    int m_key = -1;
};

}  // namespace

QByteArray resultsDisplayBytes(const QByteArray& fileContent, int key) {
    QByteArray display;
    display.reserve(fileContent.size() + 1);
    const QByteArray mark = encoded(unreadableMark());
    DisplaySink<char> sink(std::string(mark.constData(), size_t(mark.size())),
                           [&display](const char* p, qsizetype n) {
                               display.append(p, n);
                               return true;
                           });
    MemorySource source(fileContent);
    splitRecords(source, key, sink);
    sink.finish();
    return display;
}

namespace {

// The archive: every plain CR grows into CR CR LF; a record no key explains
// is archived under the rotating account's key, as every record used to be,
// and ends its line.
class ArchiveSink final : public RecordSink {
public:
    ArchiveSink(int key, QByteArray& out) : m_rotatingKey(key), m_out(out) {}
    void begin(int key, qint64) override {
        m_key = key;
        m_table = &m_tables(key >= 0 ? key : m_rotatingKey);
        m_any = false;
    }
    void content(const unsigned char* p, qsizetype n) override {
        const auto& table = *m_table;
        for (qsizetype k = 0; k < n; ++k) {
            m_last = table[p[k]];
            m_out.append(m_last);
            if (m_last == kCr) m_out.append(kCr).append(kLf);
        }
        m_any = m_any || n > 0;
    }
    void end() override {
        if (m_key < 0 && m_any && m_last != kCr) {
            m_out.append(kCr).append(kLf);
            m_last = kCr;
        }
    }
    void finish() {
        if (m_last != kCr) m_out.append(kCr).append(kLf);
    }

private:
    int m_rotatingKey;
    QByteArray& m_out;
    ShownTables<char> m_tables;
    const std::array<char, 256>* m_table = nullptr;
    int m_key = -1;
    char m_last = kCr;
    bool m_any = false;
};

}  // namespace

QByteArray archiveBytes(const QByteArray& fileContent, int key) {
    QByteArray out;
    // Each plain CR grows into CR CR LF; most lines are some 30 bytes long.
    out.reserve(fileContent.size() + fileContent.size() / 8 + 2);
    ArchiveSink sink(key, out);
    MemorySource source(fileContent);
    splitRecords(source, key, sink);
    sink.finish();
    return out;
}

bool beginsScrambled(const QByteArray& head) {
    const auto* p = reinterpret_cast<const unsigned char*>(head.constData());
    return writerKey(p, head.size()) > 0;
}

QString readResultsDisplay(const QString& path, int key,
                           const std::function<bool(QStringView)>& piece) {
    QFile file;
    if (QString error = openResults(path, file); !error.isEmpty()) return error;
    DisplaySink<char16_t> sink(
        unreadableMark().toStdU16String(),
        [&piece](const char16_t* p, qsizetype n) { return piece(QStringView(p, n)); });
    const QString error = splitFile(path, file, key, sink);
    sink.finish();
    return error;
}

QString visitResultsRecords(const QString& path, int key, ResultsRecordVisitor& visitor) {
    QFile file;
    if (QString error = openResults(path, file); !error.isEmpty()) return error;
    LineSink sink(visitor);
    return splitFile(path, file, key, sink);
}

ReadResult readResultsText(const QString& path, int key) {
    QString text;
    // One character a byte, and a little for the marks of records no key explains.
    text.reserve(qsizetype(QFileInfo(path).size()) + 256);
    const QString error = readResultsDisplay(path, key, [&text](QStringView piece) {
        text.append(piece);
        return true;
    });
    if (!error.isEmpty()) return {false, {}, error};
    return {true, text, {}};
}

ReadResult readResultsText(const QString& path) { return readResultsText(path, currentLineKey()); }
