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
// (cp1251 bytes, lines ended by CR LF). On failure returns what was decoded
// so far and fills *error.
QByteArray decodeElementBytes(const QByteArray& source, QString* error = nullptr);

// The exact inverse: plain text (lines separated by a single CR) to the
// encoded file content with the given shift. Fails (empty result, *error set)
// when a plain character would store as an escape letter.
QByteArray encodeElementBytes(const QByteArray& plain, int shift, QString* error = nullptr);

// Program folder's "DATA.elm" -> "DATA~".
DataFileStatus decodeElementData(const QString& programFolder);

// Program folder's "DATA~" -> names and pronunciations of the catalogue.
DataFileStatus loadElementTexts(const QString& programFolder, ElementCatalogue& catalogue);
