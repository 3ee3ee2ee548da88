#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class ElementCatalogue;

inline constexpr const char* kDataFileName = "DATA.elm";

// Outcome of reading or decoding a data file: ok, or a Ukrainian description
// that the main window can show to the user.
struct DataFileStatus {
    bool ok = true;
    QString error;
};

// The three letters that stand in the encoded file for the stored codes that a
// text line cannot hold.
namespace DataEscape {
inline constexpr unsigned char forLineFeed = 'Q';        // stands for 10
inline constexpr unsigned char forCarriageReturn = 'W';  // stands for 13
inline constexpr unsigned char forEndOfFile = 'Z';       // stands for 26
}  // namespace DataEscape

// Pure decoding of the whole "DATA.elm" content into the "DATA~" content
// (cp1251 bytes, lines ended by CR LF). Source lines end at CR LF, LF or CR.
// On failure (no shift line, a code outside 0..255) returns what was decoded
// so far and fills *error.
QByteArray decodeElementBytes(const QByteArray& source, QString* error = nullptr);

// The exact inverse: plain text (lines separated by a single CR) to the
// encoded file content with the given shift (0..251): the shift line, then
// the text in lines of 64 characters, each ended by CR LF. Fails (empty
// result, *error set) when a plain code is below 4, when one would store as
// an escape letter, or when a text line would equal the shift line.
QByteArray encodeElementBytes(const QByteArray& plain, int shift, QString* error = nullptr);

// The decoded element data, the content of "DATA~": one cp1251 line per slot,
// ended by CR LF. It stays in the memory of the process that decoded it, from
// the main window's load to its unload, and never goes to a file: a file in a
// shared folder could be read, swapped for a link or deleted by another
// account or another running copy. Empty (no value) when nothing was decoded.
using DecodedElementText = std::optional<QByteArray>;

// `dataFolder`'s "DATA.elm" decoded into *decoded. On any failure to read or
// decode, *decoded holds no value, so no stale or half-decoded names reach a
// test; the status says what went wrong. A "DATA.elm" that decodes to fewer
// than 118 slot lines, or to lines that are no names, still gives its text but
// fails with a description, so that the loss is told.
DataFileStatus decodeElementData(const QString& dataFolder, DecodedElementText& decoded);

// The decoded text -> names and pronunciations of the catalogue (cleared
// first). Lines end at CR LF or CR; a lone LF stays in its line. Fails when
// there is no decoded text or a line from 118 on holds a "/"; the slots read
// before that keep their texts.
DataFileStatus loadElementTexts(const DecodedElementText& decoded, ElementCatalogue& catalogue);
