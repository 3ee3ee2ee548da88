/*
 * Returns the effective user's passwd name, or an empty string when no entry exists.
 */
#include "logonname.h"

#include <pwd.h>
#include <unistd.h>

QString logonName() {
    const passwd* entry = getpwuid(geteuid());
    if (!entry || !entry->pw_name) return {};
    return QString::fromLocal8Bit(entry->pw_name);
}
