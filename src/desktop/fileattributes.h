#pragma once

#include <QString>

// The "hidden" file attribute. Where the desktop has none (Linux file managers
// already hide a name ending in "~") both calls do nothing.
namespace FileAttributes {

// Hides an existing file; returns whether the attribute is set now.
bool setHidden(const QString& path);
// Makes an existing file plain again, so it can be replaced: Windows refuses to
// truncate a hidden file in place.
bool setNormal(const QString& path);
// Whether the file carries the hidden attribute (false where there is none).
bool isHidden(const QString& path);

}  // namespace FileAttributes
