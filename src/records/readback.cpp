#include <QDir>
#include <QFile>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "cp1251.h"
#include "displaywiden.h"
#include "recordscan.h"
#include "results.h"

// Read-back: the display text of a results file and its unscrambled archive.

using namespace RecordScan;

namespace {

// Shown before a record that no key explains; the record follows as it is.
QString unreadableMark() { return QStringLiteral("[запис не розшифровано] "); }

// Room for the display text of `content` split into `ranges`.
qsizetype displayCapacity(const QByteArray& content, const std::vector<RecordRange>& ranges) {
    qsizetype unreadable = 0;
    for (const RecordRange& r : ranges) unreadable += r.key < 0;
    return content.size() + 1 + unreadable * (unreadableMark().size() + 1);
}

// Writes the display text of a results file's content into `out` (room for
// displayCapacity characters) and gives its length. `shownFor(key)` maps a
// scrambled byte to the character displayed for it under that key; `mark` is
// the unreadable record's mark in the same characters. Each record is shown
// unscrambled with its writer's key and the unscrambled form of a CR after
// it; that extra character goes again when the next record starts like one,
// and at the end.
template <typename Char, typename ShownFor>
qsizetype renderDisplay(const QByteArray& content, const std::vector<RecordRange>& ranges,
                        ShownFor shownFor, const std::basic_string<Char>& mark, Char* out) {
    static const QByteArray finalStart = Cp1251::encode(QStringLiteral("Кількість завдань"));
    const auto* src = reinterpret_cast<const unsigned char*>(content.constData());
    // Made when a key first shows up; most files hold one or two.
    [[maybe_unused]] std::array<std::unique_ptr<ScrambledWidener>, kMaxKey + 1> wideners;

    // Does the unscrambled record, with its extra character, begin with `prefix`?
    const auto startsWith = [&](const RecordRange& r, const QByteArray& prefix) {
        const qsizetype length = r.end - r.begin;
        if (prefix.size() > length + 1) return false;
        for (qsizetype k = 0; k < prefix.size(); ++k) {
            const unsigned char scrambled = k < length ? src[r.begin + k] : kCr;
            int v = scrambled - r.key;
            if (v <= 0) v += 255;
            if (static_cast<char>(v) != prefix[k]) return false;
        }
        return true;
    };

    Char* dst = out;
    bool extraAtEnd = false;
    for (const RecordRange& r : ranges) {
        const qsizetype length = r.end - r.begin;
        const unsigned char* from = src + r.begin;
        if (r.key < 0) {
            // Shown as it is, marked, on a line of its own.
            if (extraAtEnd) --dst;
            const auto& raw = shownFor(0);
            dst = std::copy(mark.begin(), mark.end(), dst);
            for (qsizetype k = 0; k < length; ++k) dst[k] = raw[from[k]];
            dst[length] = static_cast<Char>(kCr);
            dst += length + 1;
            extraAtEnd = false;
            continue;
        }
        if (extraAtEnd && (startsWith(r, QByteArrayLiteral("_")) || startsWith(r, finalStart)))
            --dst;
        // Plain locals let the compiler keep the copy loop in registers.
        Char* to = dst;
        const Char* table = shownFor(r.key).data();
        if constexpr (std::is_same_v<Char, char16_t>) {
            auto& widener = wideners[size_t(r.key)];
            if (!widener) widener = std::make_unique<ScrambledWidener>(r.key);
            widener->widen(from, length, to);
        } else {
            for (qsizetype k = 0; k < length; ++k) to[k] = table[from[k]];
        }
        to[length] = table[static_cast<unsigned char>(kCr)];
        dst = to + length + 1;
        extraAtEnd = true;
    }
    if (extraAtEnd) --dst;
    return dst - out;
}

// Display tables built for the keys a file really holds, once each.
template <typename Char, typename Build>
class ShownTables {
public:
    explicit ShownTables(Build build) : m_build(build) {}
    const std::array<Char, 256>& operator()(int key) {
        auto& slot = m_tables[size_t(key)];
        if (!slot) slot = std::make_unique<std::array<Char, 256>>(m_build(key));
        return *slot;
    }

private:
    Build m_build;
    std::array<std::unique_ptr<std::array<Char, 256>>, kMaxKey + 1> m_tables;
};

}  // namespace

QByteArray resultsDisplayBytes(const QByteArray& fileContent, int key) {
    const std::vector<RecordRange> ranges = recordRanges(fileContent, key);
    const auto build = [](int k) { return unscrambleTable(k); };
    ShownTables<char, decltype(build)> shown(build);
    const QByteArray markBytes = encoded(unreadableMark());
    const std::string mark(markBytes.constData(), size_t(markBytes.size()));
    QByteArray display(displayCapacity(fileContent, ranges), Qt::Uninitialized);
    display.truncate(renderDisplay(fileContent, ranges, std::ref(shown), mark, display.data()));
    return display;
}

QByteArray archiveBytes(const QByteArray& fileContent, int key) {
    std::array<std::unique_ptr<ByteTable>, kMaxKey + 1> tables;
    const auto tableFor = [&tables](int k) -> const ByteTable& {
        auto& slot = tables[size_t(k)];
        if (!slot) slot = std::make_unique<ByteTable>(unscrambleTable(k));
        return *slot;
    };
    const auto* src = reinterpret_cast<const unsigned char*>(fileContent.constData());

    // Each plain CR grows into CR CR LF, so three bytes per byte is the bound,
    // with a line end after each record that no key explains.
    QByteArray out(fileContent.size() * 3 + 2, Qt::Uninitialized);
    char* dst = out.data();
    char last = kCr;
    for (const RecordRange& r : recordRanges(fileContent, key)) {
        // A record no key explains is archived under the rotating account's
        // key, as every record used to be, and ends its line.
        const ByteTable& table = tableFor(r.key >= 0 ? r.key : key);
        for (qsizetype k = r.begin; k < r.end; ++k) {
            last = table[src[k]];
            *dst++ = last;
            if (last == kCr) {
                *dst++ = kCr;
                *dst++ = kLf;
            }
        }
        if (r.key < 0 && last != kCr && r.end > r.begin) {
            *dst++ = kCr;
            *dst++ = kLf;
            last = kCr;
        }
    }
    if (last != kCr) {
        *dst++ = kCr;
        *dst++ = kLf;
    }
    out.truncate(dst - out.constData());
    return out;
}

namespace {

// The whole content of a results file, or the description of why not: a
// missing, unreadable or empty file.
QString readContent(const QString& path, QByteArray& content) {
    QFile file(path);
    if (!file.exists())
        return QStringLiteral("Файл результатів не знайдено: ") + QDir::toNativeSeparators(path);
    if (!file.open(QIODevice::ReadOnly))
        return describe(QStringLiteral("Не вдалося прочитати файл результатів"), path,
                        file.errorString());
    content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return describe(QStringLiteral("Не вдалося прочитати файл результатів"), path,
                        file.errorString());
    if (content.isEmpty())
        return QStringLiteral("Файл результатів порожній: ") + QDir::toNativeSeparators(path);
    return {};
}

}  // namespace

ReadRecordsResult readResultsRecords(const QString& path, int key) {
    QByteArray content;
    if (const QString error = readContent(path, content); !error.isEmpty())
        return {false, {}, error};
    ReadRecordsResult result{true, {}, {}};
    const auto build = [](int k) { return unscrambleTable(k); };
    ShownTables<char, decltype(build)> tables(build);
    for (const RecordRange& r : recordRanges(content, key)) {
        const QByteArray bytes = content.mid(r.begin, r.end - r.begin);
        if (r.key < 0) {
            result.records.push_back(
                {-1, unreadableMark() + Cp1251::decode(bytes) + QLatin1Char(kCr)});
            continue;
        }
        const QByteArray plain = mapBytes(bytes, tables(r.key));
        result.records.push_back({r.key, Cp1251::decode(plain) + QLatin1Char(kCr)});
    }
    return result;
}

ReadResult readResultsText(const QString& path, int key) {
    QByteArray content;
    if (const QString error = readContent(path, content); !error.isEmpty())
        return {false, {}, error};
    // Unscrambling and decoding through one table per writer's key, in one
    // pass: the viewer waits for files of several megabytes.
    const std::vector<RecordRange> ranges = recordRanges(content, key);
    const auto build = [](int k) {
        const ByteTable plain = unscrambleTable(k);
        std::array<char16_t, 256> shown{};
        for (int code = 0; code < 256; ++code)
            shown[code] = Cp1251::toUnicode(static_cast<unsigned char>(plain[code])).unicode();
        return shown;
    };
    ShownTables<char16_t, decltype(build)> shown(build);
    const std::u16string mark = unreadableMark().toStdU16String();
    QString text(displayCapacity(content, ranges), Qt::Uninitialized);
    text.truncate(renderDisplay(content, ranges, std::ref(shown), mark,
                                reinterpret_cast<char16_t*>(text.data())));
    return {true, text, {}};
}

ReadResult readResultsText(const QString& path) { return readResultsText(path, currentLineKey()); }
