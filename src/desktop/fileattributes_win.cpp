/*
 * Sets, clears and reads the Windows hidden attribute through the wide-character attribute calls,
 * so paths outside the ANSI code page still work.
 */
#include <windows.h>

#include <QDir>

#include "fileattributes.h"

namespace FileAttributes {
namespace {

std::wstring nativePath(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

bool replaceAttributes(const QString& path, DWORD add, DWORD remove) {
    const std::wstring name = nativePath(path);
    const DWORD now = GetFileAttributesW(name.c_str());
    if (now == INVALID_FILE_ATTRIBUTES) return false;
    DWORD wanted = (now | add) & ~remove;
    // With no bits left the file is plain, which the call takes as FILE_ATTRIBUTE_NORMAL: for
    // example, a file that was only hidden comes to 0 after setNormal.
    if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
    // Writes only when the bits change; a missing file has already returned false above.
    return wanted == now || SetFileAttributesW(name.c_str(), wanted) != 0;
}

}  // namespace

bool setHidden(const QString& path) {
    return replaceAttributes(path, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_NORMAL);
}

bool setNormal(const QString& path) {
    return replaceAttributes(path, 0, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
}

bool isHidden(const QString& path) {
    const DWORD now = GetFileAttributesW(nativePath(path).c_str());
    return now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_HIDDEN) != 0;
}

}  // namespace FileAttributes
