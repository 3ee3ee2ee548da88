#include <windows.h>

#include "logonname.h"

QString logonName() {
    // The name as the ANSI logon service gives it, so the key of the results
    // file matches files written on the same account by earlier versions.
    char buffer[200] = {};
    DWORD size = sizeof(buffer) - 1;
    if (!GetUserNameA(buffer, &size)) return {};
    return QString::fromLocal8Bit(buffer);
}
