#pragma once

#include <QByteArray>
#include <QString>

class ElementCatalogue;

inline constexpr const char* kDataFileName = "DATA.elm";
inline constexpr const char* kDecodedFileName = "DATA~";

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

// Program folder's "DATA.elm" -> "DATA~", written whole. On any failure to
// read, decode or write no "DATA~" is left behind (not even one from an
// earlier run), so no stale or half-written names reach a test; the status
// says what went wrong. A "DATA.elm" that decodes to fewer than 118 slot lines,
// or to lines that are no names, still gives its "DATA~" but fails with a
// description, so that the loss is told.
DataFileStatus decodeElementData(const QString& programFolder);

// Program folder's "DATA~" -> names and pronunciations of the catalogue
// (cleared first). Lines end at CR LF or CR; a lone LF stays in its line.
// Fails when "DATA~" cannot be read or a line from 118 on holds a "/"; the
// slots read before that keep their texts.
DataFileStatus loadElementTexts(const QString& programFolder, ElementCatalogue& catalogue);

// Removes the program folder's "DATA~", which only a running test needs.
void removeDecodedFile(const QString& programFolder);
