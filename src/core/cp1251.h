#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// Code page 1251, the encoding of every file the program reads or writes.
// All 256 codes map to a character and back. Code 0x98 is undefined in
// windows-1251; it maps to U+0098 (the C1 control of the same number), so
// every byte survives a decode/encode round trip.
namespace Cp1251 {

QChar toUnicode(unsigned char code);
// The code of c, or -1 when code page 1251 has no such character.
int fromUnicode(QChar c);

QString decode(const QByteArray& bytes);
// Characters without a code become '?'.
QByteArray encode(const QString& text);

// Upper case of a code (Latin and Cyrillic letters; everything else unchanged).
unsigned char toUpper(unsigned char code);

}  // namespace Cp1251
