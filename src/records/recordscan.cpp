#include "recordscan.h"

#include <QDir>
#include <algorithm>

#include "cp1251.h"

namespace RecordScan {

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
    for (int code = 0; code < 256; ++code) {
        int v = code - key;
        if (v <= 0) v += 255;
        table[code] = static_cast<char>(v);
    }
    return table;
}

QByteArray mapBytes(const QByteArray& in, const ByteTable& table) {
    QByteArray out(in.size(), Qt::Uninitialized);
    const auto* src = reinterpret_cast<const unsigned char*>(in.constData());
    char* dst = out.data();
    for (qsizetype i = 0; i < in.size(); ++i) dst[i] = table[src[i]];
    return out;
}

const QByteArray& finalRecordStart() {
    static const QByteArray start = Cp1251::encode(QStringLiteral("Кількість завдань: "));
    return start;
}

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

int writerKey(const unsigned char* p, qsizetype n) {
    if (n == 0) return -1;
    const int headerKey = p[0] - '_';
    if (headerKey >= 0 && headerKey <= kMaxKey && beginsRecordUnder(p, n, headerKey))
        return headerKey;
    int finalKey = p[0] - static_cast<unsigned char>(finalRecordStart()[0]);
    if (finalKey < 0) finalKey += 255;
    if (finalKey <= kMaxKey && beginsRecordUnder(p, n, finalKey)) return finalKey;
    return -1;
}

std::vector<RecordRange> recordRanges(const QByteArray& data, int ownKey) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype n = data.size();
    std::vector<RecordRange> ranges;
    ranges.reserve(size_t(n / 128 + 1));
    const OwnKeyStart startsUnderOwnKey(ownKey);
    const auto beginsAny = [&](qsizetype at) {
        return at < n &&
               (beginsRecordUnder(p + at, n - at, ownKey) || writerKey(p + at, n - at) >= 0);
    };

    qsizetype start = 0;
    while (start < n) {
        const int key =
            startsUnderOwnKey(p + start, n - start) ? ownKey : writerKey(p + start, n - start);
        const unsigned char s = key >= 0 ? static_cast<unsigned char>(scrambledCr(key)) : 0;
        qsizetype end = n;
        qsizetype next = n;
        for (qsizetype i = start; i < n;) {
            const auto* hit = static_cast<const unsigned char*>(memchr(p + i, kCr, size_t(n - i)));
            if (!hit) break;
            i = hit - p;
            const bool lfFollows = i + 1 < n && p[i + 1] == kLf;
            const bool last = i + 1 == n || (lfFollows && i + 2 == n);
            bool ends = lfFollows || i + 1 == n;
            if (ends && key >= 0 && !last)
                ends = (i > start && p[i - 1] == s) || beginsAny(i + (lfFollows ? 2 : 1));
            if (ends) {
                end = i;
                next = i + (lfFollows ? 2 : 1);
                break;
            }
            ++i;
        }
        ranges.push_back({start, end, key});
        start = next;
    }
    return ranges;
}

QByteArray encoded(const QString& text) { return Cp1251::encode(text); }

QString describe(const QString& what, const QString& path, const QString& reason) {
    QString text = what + QStringLiteral(": ") + QDir::toNativeSeparators(path);
    if (!reason.isEmpty()) text += QStringLiteral(" (") + reason + QLatin1Char(')');
    return text;
}

}  // namespace RecordScan
